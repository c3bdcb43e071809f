// Tagwise: one program per working folder; the four long-lived objects in
// their order, the message loop, and the shutdown in reverse order.

#include "app/CommandLine.h"
#include "app/DesktopSession.h"
#include "db/UnitData.h"
#include "engine/ProgramStatus.h"
#include "platform/FolderInstance.h"
#include "platform/HeapMemory.h"
#include "platform/Messages.h"
#include "platform/Translations.h"
#include "platform/gui/ApplicationEnd.h"
#include "platform/gui/Artwork.h"
#include "platform/gui/ErrorDisplay.h"
#include "platform/gui/MessageBox.h"
#include "platform/keyring/PasswordKeyring.h"
#include "ui/UnitConfigApp.h"
#include "ui/UnitPrincipal.h"
#include "ui/UnitRecommendation.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

// A second start hands its request over and ends within 2 s of its start;
// this leaves room for the process's own start and end around the wait.
constexpr int HandOverMs = 1600;

// Nothing reads or writes the stored password before its key is known, and
// the keyring may first ask the user to unlock it, for as long as the user
// takes. Meanwhile the tray icon is there and says why nothing happens yet,
// the list opens, Options waits (it would show and save the password), and
// Exit ends the wait and the program.
void WaitForPasswordKey(PasswordKeyring& keyring)
{
    if (keyring.Answered() || ApplicationEndRequested()) {
        return;
    }
    Form1->Status().WaitForKeyring();
    Form1->Options1->setEnabled(false);
    QEventLoop wait;
    QObject::connect(&keyring, &PasswordKeyring::KeyKnown, &wait, &QEventLoop::quit);
    wait.exec(); // the end of the program ends it too
    Form1->Options1->setEnabled(true);
}

} // namespace

int main(int argc, char* argv[])
{
    if (const std::optional<int> status = AnswerCommandLine(argc, argv)) {
        return *status;
    }
    // The launcher's name (Wayland's app id), so the desktop ties the
    // program's windows to its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral(TAGWISE_APP_ID));
    UseOneHeapArena();
    const QDeadlineTimer handOverDeadline(HandOverMs);
    auto startMessages = std::make_unique<HeldStartMessages>();
    QApplication app(argc, argv);
    startMessages.reset();
    // The user's language, from the first message on.
    ProgramTranslations translations;
    translations.Install(QLocale::system());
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
        ShowMessage(QCoreApplication::translate("main",
                                                "Tagwise is already running in this folder (%1) "
                                                "but does not answer.\nEnd it, or start "
                                                "Tagwise in another folder.")
                        .arg(instance.HolderText())
                        .toStdString());
        return 1;
    case FolderInstance::Outcome::NoLock:
        // Two programs sharing "mr.cfg" and the log would spoil both.
        ShowMessage(QCoreApplication::translate("main",
                                                "Tagwise cannot lock this folder (%1).\n"
                                                "Start Tagwise in a folder you can write to.")
                        .arg(instance.LockProblem())
                        .toStdString());
        return 1;
    case FolderInstance::Outcome::CannotListen:
        // A first start that later starts cannot reach would leave each of
        // them waiting and then reporting one that does not answer.
        ShowMessage(QCoreApplication::translate("main",
                                                "Tagwise cannot listen for later starts in this "
                                                "folder (%1).\nMake room in the runtime folder "
                                                "or free that name, then start Tagwise again.")
                        .arg(instance.ListenProblem())
                        .toStdString());
        return 1;
    case FolderInstance::Outcome::First:
        break;
    }

    // Asked at once, on a thread of its own; the key is kept for the run and
    // wiped at its end.
    PasswordKeyring keyring;
    keyring.Start();

    RunHandler([&instance, &keyring] {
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
        WaitForPasswordKey(keyring);
        if (!ApplicationEndRequested()) {
            RunHandler([] { Form1->FormCreate(); });
        }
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
