// Tagwise: one program per working folder; the four long-lived objects in
// their order, the message loop, and the shutdown in reverse order.

#include "db/UnitData.h"
#include "platform/FolderInstance.h"
#include "platform/HeapMemory.h"
#include "platform/Messages.h"
#include "platform/gui/ApplicationEnd.h"
#include "platform/gui/Artwork.h"
#include "platform/gui/ErrorDisplay.h"
#include "platform/gui/MessageBox.h"
#include "ui/UnitConfigApp.h"
#include "ui/UnitPrincipal.h"
#include "ui/UnitRecommendation.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTimer>

namespace {

// A second start hands its request over and ends within 2 s of its start;
// this leaves room for the process's own start and end around the wait.
constexpr int HandOverMs = 1600;

} // namespace

int main(int argc, char* argv[])
{
    UseOneHeapArena();
    const QDeadlineTimer handOverDeadline(HandOverMs);
    QApplication app(argc, argv);
    // Closing a window only hides it; the program ends through its tray menu.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ProgramIcon());
    InstallMessageBoxSink();

    // Decided before any window or tray icon is made: a second start in this
    // folder shows nothing of its own.
    FolderInstance instance;
    switch (
        instance.Claim(QDir::currentPath(), InstanceRequest::FromEnvironment(), handOverDeadline)) {
    case FolderInstance::Outcome::HandedOver:
        return 0;
    case FolderInstance::Outcome::Unanswered:
        ShowMessage("Tagwise is already running in this folder (" +
                    instance.HolderText().toStdString() +
                    ") but does not answer.\nEnd it, or start Tagwise in another folder.");
        return 1;
    case FolderInstance::Outcome::NoLock:
        // Two programs sharing "mr.cfg" and the log would spoil both.
        ShowMessage("Tagwise cannot lock this folder (" + instance.LockProblem().toStdString() +
                    ").\nStart Tagwise in a folder you can write to.");
        return 1;
    case FolderInstance::Outcome::First:
        break;
    }

    RunHandler([&instance] {
        Form2 = new TForm2;
        DataModule1 = new TDataModule1;
        DataModule1->ScanTimerSwitch = [](bool enabled) {
            if (Form1 != nullptr) {
                Form1->SwitchScanTimer(enabled);
            }
        };
        Form1 = new TForm1;
        QObject::connect(&instance, &FolderInstance::RequestReceived, Form1,
                         [](const InstanceRequest& request) {
                             RunHandler([&request] {
                                 if (Form1 != nullptr && !ApplicationEndRequested()) {
                                     Form1->ShowListOnRequest(request);
                                 }
                             });
                         });
        RunHandler([] { Form1->FormCreate(); });
        Recommendation = new TRecommendation;
        // Asked to end during start-up (a cancelled first run, a failed
        // connection, Exit chosen while a start-up message was open): a nested
        // loop may already have taken the queued quit, and exec() would wait.
        if (!ApplicationEndRequested()) {
            // Started up: a tray that is still missing a while from now
            // brings the list up as an ordinary window.
            Form1->WatchTray();
            QApplication::exec();
        }
    });

    delete Recommendation;
    Recommendation = nullptr;
    delete Form1; // disconnects, which stops the scan timer
    Form1 = nullptr;
    delete DataModule1;
    DataModule1 = nullptr;
    delete Form2;
    Form2 = nullptr;
    return 0;
}
