#include "db/TrackerServer.h"
#include "platform/DatabaseError.h"
#include "platform/TZConnection.h"
#include "platform/TZReadOnlyQuery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// A connection to the fixture's tracker whose events are counted.
class ConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.Configure(connection);
        connection.AfterConnect = [this](TZConnection* sender) {
            EXPECT_EQ(sender, &connection);
            ++connects;
        };
        connection.AfterDisconnect = [this](TZConnection* sender) {
            EXPECT_EQ(sender, &connection);
            ++disconnects;
        };
    }

    TrackerServer server = TrackerServer::Read();
    TZConnection connection;
    int connects = 0;
    int disconnects = 0;
};

TEST_F(ConnectionTest, EventsFireOnlyWhenTheStateChanges)
{
    connection.Disconnect();
    EXPECT_EQ(disconnects, 0);

    connection.Connect();
    connection.Connect();
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(connects, 1);

    connection.Disconnect();
    connection.Disconnect();
    EXPECT_FALSE(connection.Connected());
    EXPECT_EQ(disconnects, 1);

    connection.Connect();
    EXPECT_EQ(connects, 2);
}

struct FailedConnect
{
    const char* what;
    std::function<void(TZConnection&)> spoil;
    const char* textPart; // in the raised text
};

TEST_F(ConnectionTest, FailedConnectRaisesStaysUnconnectedAndFiresNothing)
{
    const std::vector<FailedConnect> cases = {
        {"wrong password", [](TZConnection& c) { c.SetPassword("not-the-password"); },
         "Access denied"},
        {"unknown database", [](TZConnection& c) { c.SetDatabase("no_such_tracker"); },
         "no_such_tracker"},
        {"unknown user", [](TZConnection& c) { c.SetUser("nobody_here"); }, "Access denied"},
        {"nothing listens", [](TZConnection& c) { c.SetPort(1); }, "Can't connect"},
        {"other protocol", [](TZConnection& c) { c.SetProtocol("postgresql"); }, "driver"},
    };
    for (const FailedConnect& failure : cases) {
        SCOPED_TRACE(failure.what);
        TZConnection spoilt;
        server.Configure(spoilt);
        failure.spoil(spoilt);
        int fired = 0;
        spoilt.AfterConnect = [&](TZConnection*) { ++fired; };
        try {
            spoilt.Connect();
            ADD_FAILURE() << "no error raised";
        } catch (const DatabaseError& error) {
            EXPECT_NE(std::string(error.what()).find(failure.textPart), std::string::npos)
                << error.what();
        }
        EXPECT_FALSE(spoilt.Connected());
        EXPECT_EQ(fired, 0);
    }
}

TEST_F(ConnectionTest, PortZeroMeansPort3306AndNotTheClientsDefault)
{
    // The client library would take port 0 from MYSQL_TCP_PORT; pointing that
    // at the live server shows whether port 0 really goes to 3306 instead.
    ::setenv("MYSQL_TCP_PORT", std::to_string(server.port).c_str(), 1);
    connection.SetPort(0);
    EXPECT_THROW(connection.Connect(), DatabaseError);
    ::unsetenv("MYSQL_TCP_PORT");

    connection.SetPort(server.port);
    EXPECT_NO_THROW(connection.Connect());
}

TEST_F(ConnectionTest, DisconnectClosesTheOpenQuery)
{
    TZReadOnlyQuery query(&connection);
    query.AddSQL("SELECT id FROM mantis_bug_table");
    query.Open();
    ASSERT_TRUE(query.Active());

    connection.Disconnect();
    EXPECT_FALSE(query.Active());
    EXPECT_TRUE(query.Eof());
}

TEST_F(ConnectionTest, QueryOutlivingItsConnectionRaisesInsteadOfCrashing)
{
    TZReadOnlyQuery query;
    {
        TZConnection shortLived;
        server.Configure(shortLived);
        query.SetConnection(&shortLived);
        query.AddSQL("SELECT 1 AS one");
        query.Open();
    }
    EXPECT_EQ(query.Connection(), nullptr);
    EXPECT_FALSE(query.Active());
    EXPECT_THROW(query.Open(), DatabaseError);
}

} // namespace
