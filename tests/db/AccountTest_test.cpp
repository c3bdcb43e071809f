/*
 * Runs TestAccount against a live tracker server and compares the steps, error details and text of
 * its report. A test reads the server's data, gets a working account from FixtureAccount, may
 * change one part of it, and then checks how far the report goes and what it says. The tests about
 * missing rights first create a database user through RootSql and drop it once the report is in
 * hand, so they need the mariadb client and the server's local socket.
 */
#include "db/AccountTest.h"
#include "db/FixtureAccount.h"
#include "db/TrackerServer.h"
#include "unit/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The statement travels inside double quotes in a shell command, so it may hold single quotes but
// no double quotes, dollar signs or backticks. A failed assertion here leaves only this helper;
// the calling test goes on.
void RootSql(const TrackerServer& server, const std::string& sql)
{
    // The client accepts --no-defaults only as its first option; it keeps option files on the
    // machine from changing the login.
    const std::string line =
        "mariadb --no-defaults --socket='" + server.socket + "' -uroot --batch -e \"" + sql + "\"";
    ASSERT_EQ(std::system(line.c_str()), 0) << sql;
}

// Flattens the report so that one vector comparison checks the outcome, order and number of steps.
// The detail is left out because it carries server error text, which the tests search separately.
std::vector<std::string> StepsOf(const AccountTestReport& report)
{
    std::vector<std::string> steps;
    for (const auto& step : report.steps) {
        steps.push_back((step.passed ? "ok " : "failed ") + step.what);
    }
    return steps;
}

std::string Connect(const TrackerServer& server, const std::string& user)
{
    return "Connect to 127.0.0.1:" + std::to_string(server.port) + ", database " + server.database +
           ", as " + user;
}

TEST(AccountTest, AGoodAccountReadsAllFourTablesAndTheHistory)
{
    // Made before the account is tested, so that a file written during the test would show up in
    // the check at the end.
    TempFolder folder(true);
    const TrackerServer server = TrackerServer::Read();
    const AccountTestReport report = TestAccount(FixtureAccount(server));
    EXPECT_TRUE(report.Passed()) << report.Text();
    // FixtureAccount sets no Mantis user, so the list ends after seven steps: connection, link,
    // four required tables and the optional history.
    EXPECT_EQ(StepsOf(report), (std::vector<std::string>{
                                   "ok " + Connect(server, server.user), "ok Link: Not encrypted",
                                   "ok Read mantis_bug_table", "ok Read mantis_user_table",
                                   "ok Read mantis_bug_tag_table", "ok Read mantis_tag_table",
                                   "ok Read mantis_bug_history_table (optional)"}));
    EXPECT_NE(report.Text().find("The account works."), std::string::npos);
    // Nothing is written where the program keeps its files.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(AccountTest, AWrongPasswordStopsAtTheConnectionWithTheServersError)
{
    const TrackerServer server = TrackerServer::Read();
    AccountSettings account = FixtureAccount(server);
    account.password += "x";
    const AccountTestReport report = TestAccount(account);
    EXPECT_FALSE(report.Passed());
    // Exactly one step shows that neither the link nor a table was tried after the refused login.
    // It is an assertion because the next lines index that step.
    ASSERT_EQ(report.steps.size(), 1u);
    EXPECT_NE(report.steps[0].detail.find("Access denied"), std::string::npos)
        << report.steps[0].detail;
    // 1045 is the server's code for a refused login.
    EXPECT_NE(report.steps[0].detail.find("1045"), std::string::npos);
    // The report never repeats the password.
    EXPECT_EQ(report.Text().find(account.password), std::string::npos);
}

TEST(AccountTest, AServerThatDoesNotAnswerIsReportedAsTheConnectionStep)
{
    // A port that was free a moment ago: nothing listens there.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the kernel to pick a free one at bind; getsockname then tells which it
    // was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);

    const TrackerServer server = TrackerServer::Read();
    AccountSettings account = FixtureAccount(server);
    // The socket address holds the port in network byte order. Without the conversion, port 40000
    // (0x9C40) would read as 16540 (0x409C) on a little-endian machine.
    account.port = ntohs(address.sin_port);
    const AccountTestReport report = TestAccount(account);
    EXPECT_FALSE(report.Passed());
    ASSERT_EQ(report.steps.size(), 1u);
    EXPECT_FALSE(report.steps[0].passed);
    // 2002 comes from the client library, not from a server, since none was reached.
    EXPECT_NE(report.steps[0].detail.find("2002"), std::string::npos) << report.steps[0].detail;
    EXPECT_NE(report.Text().find("does not work"), std::string::npos);
}

TEST(AccountTest, AnAccountWithoutRightsOnOneTableNamesThatTable)
{
    const TrackerServer server = TrackerServer::Read();
    const std::string user = "tagwise_no_tags";
    // Dropping first clears a user left by an interrupted run, on which CREATE USER would fail. Of
    // the four required tables only mantis_bug_tag_table gets no grant.
    RootSql(server, "DROP USER IF EXISTS '" + user + "'@'127.0.0.1'; CREATE USER '" + user +
                        "'@'127.0.0.1' IDENTIFIED BY 'pw-no-tags'; GRANT SELECT ON " +
                        server.database + ".mantis_bug_table TO '" + user +
                        "'@'127.0.0.1'; GRANT SELECT ON " + server.database +
                        ".mantis_user_table TO '" + user + "'@'127.0.0.1'; GRANT SELECT ON " +
                        server.database + ".mantis_tag_table TO '" + user + "'@'127.0.0.1';");
    AccountSettings account = FixtureAccount(server);
    account.user = user;
    account.password = "pw-no-tags";
    const AccountTestReport report = TestAccount(account);
    RootSql(server, "DROP USER '" + user + "'@'127.0.0.1';");

    EXPECT_FALSE(report.Passed());
    // The first required table that fails ends the test: mantis_tag_table is granted, yet has no
    // step here.
    EXPECT_EQ(StepsOf(report),
              (std::vector<std::string>{"ok " + Connect(server, user), "ok Link: Not encrypted",
                                        "ok Read mantis_bug_table", "ok Read mantis_user_table",
                                        "failed Read mantis_bug_tag_table"}));
    // 1142 is the server's code for a command denied on a table.
    EXPECT_NE(report.steps.back().detail.find("1142"), std::string::npos)
        << report.steps.back().detail;
}

// Without the history the account still works: the report says what it
// costs, and the program checks the tables instead.
TEST(AccountTest, AnAccountWithoutTheHistoryWorksAndSaysSo)
{
    const TrackerServer server = TrackerServer::Read();
    const std::string user = "tagwise_no_history";
    std::string grants;
    for (const char* table :
         {"mantis_bug_table", "mantis_user_table", "mantis_bug_tag_table", "mantis_tag_table"}) {
        // Each grant ends with a semicolon, so the four can be joined and appended to CREATE USER
        // as they are.
        grants +=
            "GRANT SELECT ON " + server.database + "." + table + " TO '" + user + "'@'127.0.0.1'; ";
    }
    RootSql(server, "DROP USER IF EXISTS '" + user + "'@'127.0.0.1'; CREATE USER '" + user +
                        "'@'127.0.0.1' IDENTIFIED BY 'pw-no-history'; " + grants);
    AccountSettings account = FixtureAccount(server);
    account.user = user;
    account.password = "pw-no-history";
    const AccountTestReport report = TestAccount(account);
    // Dropped before the checks, so that a failing assertion below cannot leave the user on the
    // server.
    RootSql(server, "DROP USER '" + user + "'@'127.0.0.1';");

    // A failed optional step does not count against Passed(), although the step itself is marked
    // failed.
    EXPECT_TRUE(report.Passed()) << report.Text();
    ASSERT_EQ(report.steps.size(), 7u);
    EXPECT_EQ(StepsOf(report).back(), "failed Read mantis_bug_history_table (optional)");
    EXPECT_NE(report.steps.back().detail.find("1142"), std::string::npos);
    EXPECT_NE(report.Text().find("Not available: Read mantis_bug_history_table (optional)\n    "),
              std::string::npos)
        << report.Text();
    EXPECT_NE(report.Text().find("checking the tables"), std::string::npos);
    EXPECT_NE(report.Text().find("The account works."), std::string::npos);
}

// Rights on every column but the summary, which the handler's lookup reads:
// the account could never tell a recommendation, and the test says so at the
// bug table.
TEST(AccountTest, AnAccountWithoutRightsOnOneColumnFailsAtItsTable)
{
    const TrackerServer server = TrackerServer::Read();
    const std::string user = "tagwise_no_summary";
    // With its counterpart below, this wraps a table name into the rest of a grant; the closing
    // semicolon is part of it, so each use completes a statement.
    const std::string to = " TO '" + user + "'@'127.0.0.1';";
    const std::string on = " ON " + server.database + ".";
    RootSql(server, "DROP USER IF EXISTS '" + user + "'@'127.0.0.1'; CREATE USER '" + user +
                        "'@'127.0.0.1' IDENTIFIED BY 'pw-no-summary';"
                        " GRANT SELECT (id, handler_id, status, project_id, reporter_id)" +
                        on + "mantis_bug_table" + to + " GRANT SELECT" + on + "mantis_user_table" +
                        to + " GRANT SELECT" + on + "mantis_bug_tag_table" + to + " GRANT SELECT" +
                        on + "mantis_tag_table" + to);
    AccountSettings account = FixtureAccount(server);
    account.user = user;
    account.password = "pw-no-summary";
    const AccountTestReport report = TestAccount(account);
    RootSql(server, "DROP USER '" + user + "'@'127.0.0.1';");

    EXPECT_FALSE(report.Passed()) << report.Text();
    // The other three tables are granted whole, so only the column list on mantis_bug_table can
    // cause the stop.
    EXPECT_EQ(StepsOf(report),
              (std::vector<std::string>{"ok " + Connect(server, user), "ok Link: Not encrypted",
                                        "failed Read mantis_bug_table"}));
    EXPECT_NE(report.steps.back().detail.find("summary"), std::string::npos)
        << report.steps.back().detail;
}

// The Mantis user is looked up as the scan compares names (the server's
// collation: case and accents do not count), and the report says whom it found.
TEST(AccountTest, TheMantisUserIsLookedUpAsTheScanComparesNames)
{
    // One name as typed into the account, the step expected last, and whether the name should be
    // unknown.
    struct Case
    {
        const char* typed;
        const char* lastStep;
        bool userMissing;
    };
    // "ALICE" is reported as "alice", the stored spelling, while the unknown "alcie" is quoted as
    // typed. The counts 5, 1 and none cover the three wordings, and the apostrophe in "o'neil"
    // would end an SQL string if it were not escaped.
    const Case cases[] = {
        {"alice", "ok Mantis user \"alice\": 5 open bugs with tags", false},
        {"ALICE", "ok Mantis user \"alice\": 5 open bugs with tags", false},
        {"carol", "ok Mantis user \"carol\": 1 open bug with tags", false},
        {"erin@example.com", "ok Mantis user \"erin@example.com\": no open bug with tags", false},
        {"alcie", "failed No Mantis user named \"alcie\"", true},
        {"o'neil", "ok Mantis user \"o'neil\": 1 open bug with tags", false},
    };
    const TrackerServer server = TrackerServer::Read();
    for (const Case& c : cases) {
        AccountSettings account = FixtureAccount(server);
        account.mantisUser = c.typed;
        const AccountTestReport report = TestAccount(account);
        const std::vector<std::string> steps = StepsOf(report);
        // The seven steps of a good account plus the user step, which is present even when no user
        // is found.
        ASSERT_EQ(steps.size(), 8u) << c.typed << "\n" << report.Text();
        EXPECT_EQ(steps.back(), c.lastStep);
        EXPECT_EQ(report.userMissing, c.userMissing) << c.typed;
        // Unlike the missing history, an unknown user fails the whole report; a known user without
        // tagged bugs still passes.
        EXPECT_EQ(report.Passed(), !c.userMissing) << c.typed;
        const bool saysNoUser =
            report.Text().find("no Mantis user has that name") != std::string::npos;
        // Comparing the two flags also checks that the sentence is absent when the user exists.
        EXPECT_EQ(saysNoUser, c.userMissing) << report.Text();
    }
}

} // namespace
