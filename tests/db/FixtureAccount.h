#pragma once

#include "db/AccountTest.h"
#include "db/TrackerServer.h"

// The account of a fixture's tracker, as the dialog would hold it.
inline AccountSettings FixtureAccount(const TrackerServer& server)
{
    AccountSettings account;
    account.user = server.user;
    account.password = server.password;
    account.server = "127.0.0.1";
    account.database = server.database;
    account.port = server.port;
    return account;
}
