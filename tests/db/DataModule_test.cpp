/*
 * Checks against a live server that a connection's events switch the scan timer once per real
 * change of state, and that the module's query opens over the module's own connection without an
 * explicit Connect.
 */
#include "db/TrackerServer.h"
#include "db/UnitData.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DataModuleTest, ConnectionEventsSwitchTheScanTimer)
{
    TDataModule1 module;
    TrackerServer::Read().Configure(module.ZConnection1);

    // Before the list window exists nothing is wired: the events switch nothing.
    module.ZConnection1.Connect();
    module.ZConnection1.Disconnect();

    std::vector<bool> switched;
    module.ScanTimerSwitch = [&](bool enabled) { switched.push_back(enabled); };
    module.ZConnection1.Connect();
    // Already connected, so this must report nothing: a second event would give {true, true}
    // below. The repeated Disconnect is held to the same rule.
    module.ZConnection1.Connect();
    EXPECT_EQ(switched, std::vector<bool>{true});
    module.ZConnection1.Disconnect();
    module.ZConnection1.Disconnect();
    EXPECT_EQ(switched, (std::vector<bool>{true, false}));
}

TEST(DataModuleTest, QueryUsesTheModulesConnection)
{
    TDataModule1 module;
    TrackerServer::Read().Configure(module.ZConnection1);
    module.ZReadOnlyQuery1.AddSQL("SELECT DATABASE() AS db");
    module.ZReadOnlyQuery1.Open();
    EXPECT_TRUE(module.ZConnection1.Connected());
    EXPECT_EQ(module.ZReadOnlyQuery1.FieldAsString("db"), "mantis");
}

} // namespace
