#pragma once

#include "db/TrackerServer.h"
#include "db/UnitData.h"
#include "unit/MessageCapture.h"
#include "unit/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A data module on the fixture's tracker, installed as DataModule1, in a
// fresh current folder, with every message to the user collected.
class TrackerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.Configure(module.ZConnection1);
        DataModule1 = &module;
    }
    void TearDown() override { DataModule1 = nullptr; }

    TempFolder folder{true};
    TrackerServer server = TrackerServer::Read();
    TDataModule1 module;
    MessageCapture capture;
    std::vector<std::string>& messages = capture.texts;
};
