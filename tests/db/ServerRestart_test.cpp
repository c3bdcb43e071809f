#include "db/ListingCheck.h"
#include "db/TickHarness.h"
#include "db/TrackerServer.h"
#include "db/UnitData.h"
#include "engine/BugRetrieval.h"
#include "engine/TaggedBugList.h"
#include "engine/TrackerCopy.h"
#include "platform/DatabaseError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These tests stop and start their own fixture server by its process id.
class ServerRestartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.Configure(module.ZConnection1);
        module.ScanTimerSwitch = [this](bool enabled) { switched.push_back(enabled); };
        DataModule1 = &module;
    }
    void TearDown() override
    {
        DataModule1 = nullptr;
        // Leave the server up for the next test, whatever happened here.
        server.Sandbox("resume");
    }

    std::vector<std::string> AllBugKeys()
    {
        TaggedBugList list;
        LoadTaggedBugs(list, false, -1);
        std::vector<std::string> keys;
        for (int row = 1; row <= list.Count(); ++row) {
            keys.push_back(list.Key(row));
        }
        return keys;
    }

    TrackerServer server = TrackerServer::Read(TAGWISE_TRACKER_DIR);
    // Before the module: its connection still reports the disconnect when it
    // is destroyed.
    std::vector<bool> switched;
    TDataModule1 module;
};

TEST_F(ServerRestartTest, RestartBetweenTwoQueriesIsSurvived)
{
    module.ZConnection1.Connect();
    const std::vector<std::string> before = AllBugKeys();
    ASSERT_FALSE(before.empty());

    server.Sandbox("halt");
    server.Sandbox("resume");

    EXPECT_EQ(AllBugKeys(), before);
    std::string name;
    std::string email;
    std::string summary;
    LookupHandler(4, name, email, summary);
    EXPECT_EQ(name, "alice");
    EXPECT_TRUE(module.ZConnection1.Connected());
    // The silent reconnect is no new connection: the scan timer is not re-armed.
    EXPECT_EQ(switched, std::vector<bool>{true});
}

TEST_F(ServerRestartTest, ServerStillDownRaisesAndLaterQueriesRecover)
{
    module.ZConnection1.Connect();
    ASSERT_FALSE(AllBugKeys().empty());

    server.Sandbox("halt");
    EXPECT_THROW(AllBugKeys(), DatabaseError);
    EXPECT_THROW(AllBugKeys(), DatabaseError);
    EXPECT_TRUE(module.ZConnection1.Connected());

    server.Sandbox("resume");
    EXPECT_FALSE(AllBugKeys().empty());
    EXPECT_EQ(switched, std::vector<bool>{true});

    module.ZConnection1.Disconnect();
    EXPECT_EQ(switched, (std::vector<bool>{true, false}));
}

// A write just before a restart leaves no update time behind (the server
// keeps them in memory only); the copy still sees it at the next tick, by the
// exact check that every new link brings, without reading everything again.
TEST_F(ServerRestartTest, KeptCopySeesWhatChangedAcrossARestart)
{
    const std::string database = "copy_restart";
    {
        RootSession root(server);
        root.CopyTracker(database);
    }
    module.ZConnection1.SetDatabase(database);
    TrackerCopy copy(module.ZReadOnlyQuery1);
    TaggedBugList own;
    TaggedBugList all;
    const std::string user = "alice";
    copy.Load(own, all, user);
    {
        RootSession root(server);
        root.Exec("UPDATE " + database + ".mantis_bug_table SET handler_id = 3 WHERE id = 4");
        root.Exec("DELETE FROM " + database + ".mantis_bug_tag_table WHERE bug_id = 6");
    }
    server.Sandbox("halt");
    server.Sandbox("resume");

    copy.Load(own, all, user);
    EXPECT_FALSE(copy.LastWork().fullLoad);
    EXPECT_EQ(copy.LastWork().tablesChecked, 4);
    EXPECT_EQ(Difference(all, JoinedLoad(module.ZReadOnlyQuery1, nullptr, -1)), "");
    EXPECT_EQ(Difference(own, JoinedLoad(module.ZReadOnlyQuery1, &user, 90)), "");
    // One exact check, not one every tick.
    copy.Load(own, all, user);
    EXPECT_EQ(copy.LastWork().tablesChecked, 0);

    RootSession root(server);
    root.Exec("DROP DATABASE " + database);
}

} // namespace
