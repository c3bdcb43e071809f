/*
 * Sets up the MySQL connection, binds the read-only query to it, and passes connects and
 * disconnects on to ScanTimerSwitch as true and false; while that function is empty, the events do
 * nothing.
 */
#include "db/UnitData.h"

TDataModule1* DataModule1 = nullptr;

TDataModule1::TDataModule1()
{
    ZConnection1.SetProtocol("mysql-5");
    ZConnection1.SetPort(3306);
    ZConnection1.SetDatabase("mantis");
    ZConnection1.AfterConnect = [this](TZConnection* sender) { ZConnection1AfterConnect(sender); };
    ZConnection1.AfterDisconnect = [this](TZConnection* sender) {
        ZConnection1AfterDisconnect(sender);
    };
    ZReadOnlyQuery1.SetConnection(&ZConnection1);
}

void TDataModule1::ZConnection1AfterConnect(TZConnection* /*Sender*/)
{
    if (ScanTimerSwitch) {
        ScanTimerSwitch(true);
    }
}

void TDataModule1::ZConnection1AfterDisconnect(TZConnection* /*Sender*/)
{
    if (ScanTimerSwitch) {
        ScanTimerSwitch(false);
    }
}
