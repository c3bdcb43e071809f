// Every statement of the program reads only the tracker columns of the one
// list that the account test checks: an account granted exactly those
// columns, and nothing else, runs every read of the program.
#include "db/AccountTest.h"
#include "db/TrackerColumns.h"
#include "db/TrackerReads.h"
#include "db/TrackerTest.h"
#include "engine/BugRetrieval.h"
#include "engine/TaggedBugList.h"
#include "engine/TrackerCopy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// Creates a throwaway database account through the command-line client as root, gives it
// column-level SELECT rights built from the lists in TrackerColumns, and runs the reads over the
// module's connection under that account. A read that touches a column outside the lists is
// refused by the server and shows up as an exception. SetUp has to swap the credentials before the
// test connects, and the journal's rights are added only halfway through the test, after the
// copy's loads. The SQL travels inside a double-quoted shell argument, so it must hold no double
// quotes, backticks or dollar signs.
void RootSql(const TrackerServer& server, const std::string& sql)
{
    const std::string line =
        "mariadb --no-defaults --socket='" + server.socket + "' -uroot --batch -e \"" + sql + "\"";
    ASSERT_EQ(std::system(line.c_str()), 0) << sql;
}

class ListedColumnsAccount : public TrackerTest
{
protected:
    static constexpr const char* User = "tagwise_listed_columns";
    static constexpr const char* Password = "pw-listed-columns";

    void SetUp() override
    {
        TrackerTest::SetUp();
        std::map<std::string, std::string> columnsOf;
        for (const TrackerColumn& column : TrackerColumns::All) {
            // The first column of a table creates an empty entry, which is why the separator
            // depends on emptiness: columns id and status of one table end up as "id, status",
            // ready for a single GRANT.
            std::string& columns = columnsOf[column.table];
            columns += (columns.empty() ? "" : ", ") + std::string(column.name);
        }
        // Dropping first clears an account left by a run that never reached TearDown, and with it
        // any wider rights that would hide an unlisted column.
        std::string sql = "DROP USER IF EXISTS '" + std::string(User) +
                          "'@'127.0.0.1'; CREATE USER '" + User + "'@'127.0.0.1' IDENTIFIED BY '" +
                          Password + "';";
        for (const auto& [table, columns] : columnsOf) {
            sql += " GRANT SELECT (" + columns + ") ON " + server.database + "." + table + " TO '" +
                   User + "'@'127.0.0.1';";
        }
        RootSql(server, sql);
        module.ZConnection1.SetUser(User);
        module.ZConnection1.SetPassword(Password);
    }
    void TearDown() override
    {
        module.ZConnection1.Disconnect();
        RootSql(server, "DROP USER '" + std::string(User) + "'@'127.0.0.1';");
        TrackerTest::TearDown();
    }
};

TEST_F(ListedColumnsAccount, RunsEveryReadOfTheProgram)
{
    TZReadOnlyQuery& query = module.ZReadOnlyQuery1;
    module.ZConnection1.Connect();
    TaggedBugList own;
    TaggedBugList all;
    EXPECT_NO_THROW(LoadTaggedBugs(all, false, -1));
    EXPECT_GT(all.Count(), 0);
    EXPECT_NO_THROW(LoadUsersTaggedBugs(own, "alice", 90));
    EXPECT_GT(own.Count(), 0);
    EXPECT_NO_THROW(LoadAllTaggedBugs(all));
    std::string name;
    std::string email;
    std::string summary;
    EXPECT_NO_THROW(LookupHandler(4, name, email, summary));
    EXPECT_EQ(name, "alice");
    EXPECT_FALSE(summary.empty());
    // The inner check sits inside the outer one so that a refused read and a wrong row count are
    // both reported, and the reads after it still run.
    EXPECT_NO_THROW(EXPECT_EQ(ReadBugSummaries(query, {4}).size(), 1u));
    EXPECT_NO_THROW(ReadTableTimes(query));
    EXPECT_NO_THROW(EXPECT_FALSE(ReadUserIds(query, "alice").empty()));
    EXPECT_NO_THROW(ReadBugs(query, 90));
    EXPECT_NO_THROW(EXPECT_EQ(ReadBugsOf(query, 90, {4}).size(), 1u));
    EXPECT_NO_THROW(EXPECT_FALSE(ReadBugTagsOf(query, {4}).empty()));
    EXPECT_NO_THROW(ReadBugTags(query));
    EXPECT_NO_THROW(ReadTags(query));
    EXPECT_NO_THROW(ReadUsers(query));
    for (const TrackerTable table :
         {TrackerTable::Bugs, TrackerTable::BugTags, TrackerTable::Tags, TrackerTable::Users}) {
        EXPECT_NO_THROW(EXPECT_FALSE(ReadFingerprints(query, table).empty()));
    }
    // The tick's own path: the copy, filled and checked again.
    TrackerCopy copy(query);
    // Both loads come before the journal grant below, so the copy has to manage with the rights
    // from SetUp alone.
    EXPECT_NO_THROW(copy.Load(own, all, "alice"));
    EXPECT_NO_THROW(copy.Load(own, all, "alice"));
    EXPECT_GT(own.Count(), 0);

    // The journal's listed columns are all that its reads need, and the
    // account test finds it readable then.
    std::string columns;
    for (const TrackerColumn& column : TrackerColumns::Journal) {
        columns += (columns.empty() ? "" : ", ") + std::string(column.name);
    }
    RootSql(server, "GRANT SELECT (" + columns + ") ON " + server.database + "." +
                        TrackerColumns::HistoryTable + " TO '" + User + "'@'127.0.0.1';");
    module.ZConnection1.Disconnect();
    module.ZConnection1.Connect();
    EXPECT_NO_THROW(ReadJournalHead(query, 5));
    EXPECT_NO_THROW(ReadJournal(query, 1, {2, 3}));
    AccountSettings account;
    account.user = User;
    account.password = Password;
    account.server = "127.0.0.1";
    account.database = server.database;
    account.port = server.port;
    const AccountTestReport report = TestAccount(account);
    // Stops here on an empty report, since back() on an empty list is undefined.
    ASSERT_FALSE(report.steps.empty());
    EXPECT_TRUE(report.steps.back().passed) << report.Text();
    EXPECT_TRUE(report.steps.back().optional) << report.Text();
}

} // namespace
