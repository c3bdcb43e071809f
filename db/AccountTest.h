#pragma once

#include "platform/LinkSecurity.h"

#include <cstdint>
#include <string>
#include <vector>

// The database account as typed in the configuration dialog.
struct AccountSettings
{
    std::string user;
    std::string password;
    std::string server;
    std::string database;
    int32_t port = 0; // 0: the MySQL default
    TlsMode tls = TlsMode::Preferred;
    std::string tlsCaFile; // empty: the system's authorities
    // The Mantis user whose bugs are scanned; empty: not looked up.
    std::string mantisUser;
};

// What a test of the account found, one step per line, in the order they ran.
// A step that fails ends the test; the steps after it are not run.
struct AccountTestReport
{
    struct Step
    {
        std::string what; // "Connect to db.example.com:3306 as mantis_ro"
        bool passed = false;
        std::string detail; // the server's error when it failed
        // The program works without it, only at more cost to the server.
        bool optional = false;
    };
    std::vector<Step> steps;
    // The account works, but no tracker user has the Mantis user name.
    bool userMissing = false;

    bool Passed() const;
    // The report for a message box: a line per step, then the verdict.
    std::string Text() const;
};

// Connects with `settings` on a connection of its own, with the program's
// timeouts and link security, tells how the link is protected, and reads each
// of the four tracker tables that the program reads, and the bug history,
// which it reads when it may (edits made through Mantis are then found from
// it rather than by checking the tables); then looks up the Mantis user as
// the scan does and counts the user's open tagged bugs. Blocking: run it off the
// thread that owns the windows. Saves and changes nothing, and leaves the
// program's own connection alone.
AccountTestReport TestAccount(const AccountSettings& settings);
