#include "db/TrackerServer.h"
#include "platform/DatabaseError.h"
#include "platform/TZConnection.h"
#include "platform/TZReadOnlyQuery.h"
#include "ui/ServerWithoutTls.h"
#include "unit/LoopbackSocket.h"

#include <gtest/gtest.h>
#include <mysqld_error.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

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

// Streamed rows are the rows Select fetches, NULL kept apart from ''; a
// reader that gives up midway leaves the link in step for the next statement.
TEST_F(ConnectionTest, StreamedRowsMatchTheFetchedOnesAndAnAbandonedStreamLeavesTheLinkUsable)
{
    connection.Connect();
    const std::string statement =
        "SELECT id, handler_id, NULLIF(status, status) AS none, '' AS empty FROM mantis_bug_table"
        " ORDER BY id";
    const ResultTable fetched = connection.Select([&] { return statement; });
    ASSERT_GT(fetched.rows.size(), 3u);
    std::vector<std::vector<std::optional<std::string>>> streamed;
    connection.SelectEach(statement, [&](const char* const* values, const unsigned long* lengths) {
        auto& row = streamed.emplace_back();
        for (int column = 0; column < 4; ++column) {
            row.push_back(values[column] == nullptr ? std::nullopt
                                                    : std::optional<std::string>(std::string(
                                                          values[column], lengths[column])));
        }
    });
    EXPECT_EQ(streamed, fetched.rows);

    int seen = 0;
    EXPECT_THROW(connection.SelectEach(statement,
                                       [&](const char* const*, const unsigned long*) {
                                           if (++seen == 2) {
                                               throw DatabaseError("reader gave up");
                                           }
                                       }),
                 DatabaseError);
    const ResultTable after = connection.Select([] { return "SELECT 7 AS seven"; });
    ASSERT_EQ(after.rows.size(), 1u);
    EXPECT_EQ(after.rows[0][0], std::optional<std::string>("7"));
    EXPECT_EQ(connects, 1);
}

// Interrupt comes from another thread than the one running the statement.
class InterruptTest : public ConnectionTest
{
protected:
    using Clock = std::chrono::steady_clock;

    ResultTable SelectText(const std::string& statement)
    {
        return connection.Select([&] { return statement; });
    }

    // Runs the statement on a worker thread, interrupts it after a moment and
    // tells how long the statement ran and what it raised (code 0: nothing).
    std::pair<Clock::duration, unsigned> InterruptSlowStatement()
    {
        Clock::duration took{};
        unsigned code = 0;
        std::thread worker([&] {
            const auto start = Clock::now();
            try {
                SelectText("SELECT SLEEP(5) AS slept");
            } catch (const DatabaseError& error) {
                code = error.Code();
            }
            took = Clock::now() - start;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        connection.Interrupt();
        worker.join();
        return {took, code};
    }
};

TEST_F(InterruptTest, EndsTheRunningStatementAtOnceWithoutRetryingIt)
{
    connection.Connect();
    const auto [took, code] = InterruptSlowStatement();
    EXPECT_EQ(code, unsigned(ER_QUERY_INTERRUPTED));
    // A retry on a fresh link would sleep the full 5 s again.
    EXPECT_LT(took, std::chrono::seconds(2));

    // The statement after it runs normally on a fresh link, with no event.
    const ResultTable table = SelectText("SELECT 7 AS seven");
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0][0], std::optional<std::string>("7"));
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(disconnects, 0);
}

TEST_F(InterruptTest, WhenNothingRunsItEndsTheNextStatementOnly)
{
    connection.Connect();
    connection.Interrupt();
    try {
        SelectText("SELECT 1 AS one");
        ADD_FAILURE() << "the next statement ran";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.Code(), unsigned(ER_QUERY_INTERRUPTED));
    }
    EXPECT_NO_THROW(SelectText("SELECT 1 AS one"));
    // Harmless without a link, and forgotten by the next connection.
    connection.Disconnect();
    connection.Interrupt();
    connection.Connect();
    EXPECT_NO_THROW(SelectText("SELECT 1 AS one"));
}

TEST_F(InterruptTest, RepeatedInterruptsEachEndTheirStatement)
{
    connection.Connect();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const auto [took, code] = InterruptSlowStatement();
        EXPECT_EQ(code, unsigned(ER_QUERY_INTERRUPTED));
        EXPECT_LT(took, std::chrono::seconds(2));
    }
    EXPECT_NO_THROW(SelectText("SELECT 1 AS one"));
}

// A TCP port on the loopback where the kernel takes connections that nobody
// ever answers: a server behind a firewall that swallows its packets.
class SilentListener
{
public:
    SilentListener()
    {
        uint16_t listening = 0;
        fd_ = ListenOnLoopback(8, listening);
        port = listening;
    }
    ~SilentListener() { ::close(fd_); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int32_t port = 0;

private:
    int fd_ = -1;
};

TEST(ConnectionTimeouts, DefaultToTenSecondsToConnectAndAMinuteToReadOrWrite)
{
    const TZConnection connection;
    EXPECT_EQ(connection.ConnectTimeout(), 10u);
    EXPECT_EQ(connection.ReadTimeout(), 60u);
    EXPECT_EQ(connection.WriteTimeout(), 60u);
}

TEST(ConnectionTimeouts, ServerThatNeverAnswersFailsTheConnectInTime)
{
    SilentListener silent;
    TZConnection connection;
    connection.SetProtocol("mysql-5");
    connection.SetHostName("127.0.0.1");
    connection.SetPort(silent.port);
    connection.SetConnectTimeout(1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(connection.Connect(), DatabaseError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_FALSE(connection.Connected());
}

TEST_F(ConnectionTest, StatementTheServerDoesNotAnswerInTimeFails)
{
    connection.SetReadTimeout(1);
    connection.Connect();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(connection.Select([] { return std::string("SELECT SLEEP(8) AS slept"); }),
                 DatabaseError);
    // Not retried on a fresh link: that would wait as long again.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1800));
}

// MySQL 8 answers the tables' update times, which the tick's cheap check
// reads, from a cache that lives for a day unless the session turns it off.
// Each link to such a server turns it off once; older MySQL and MariaDB have
// no such variable and are asked nothing.
TEST(TableUpdateTimes, EachLinkToMySql8TurnsTheirCacheOffAndOtherServersAreAskedNothing)
{
    const std::string turnOff = "SET SESSION information_schema_stats_expiry = 0";
    const struct
    {
        const char* version;
        int asked;
    } cases[] = {
        {"8.0.36", 1},         {"8.4.2-commercial", 1},
        {"9.1.0", 1},          {"8.0.2-dmr", 0}, // before the cache
        {"5.7.44-log", 0},     {"5.5.5-10.11.6-MariaDB-0+deb12u1", 0},
        {"11.4.2-MariaDB", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ServerWithoutTls::Behaviour behaviour;
        behaviour.version = c.version;
        ServerWithoutTls server(behaviour);
        TZConnection connection;
        connection.SetProtocol("mysql-5");
        connection.SetHostName("127.0.0.1");
        connection.SetPort(server.port);
        connection.SetUser("tracker");
        connection.SetPassword("secret");
        ASSERT_NO_THROW(connection.Connect());
        connection.Disconnect();
        server.Finish();
        int asked = 0;
        for (const std::string& statement : server.Statements()) {
            asked += statement == turnOff ? 1 : 0;
        }
        EXPECT_EQ(asked, c.asked);
    }
}

} // namespace
