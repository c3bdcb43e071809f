#pragma once

#include "platform/TZConnection.h"
#include "platform/TZReadOnlyQuery.h"

#include <functional>

// The data module: the one connection to the tracker and the one read-only
// query on it, through which every database access goes.
class TDataModule1
{
public:
    TDataModule1();
    TDataModule1(const TDataModule1&) = delete;
    TDataModule1& operator=(const TDataModule1&) = delete;

    // Switches the scan timer; wired to Form1's Timer1 at start-up. When empty
    // the connection events switch nothing. Declared first so that it outlives
    // the connection, whose destruction may still fire after-disconnect.
    std::function<void(bool enabled)> ScanTimerSwitch;

    TZConnection ZConnection1;
    TZReadOnlyQuery ZReadOnlyQuery1;

    void ZConnection1AfterConnect(TZConnection* Sender);
    void ZConnection1AfterDisconnect(TZConnection* Sender);
};

extern TDataModule1* DataModule1;
