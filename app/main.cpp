// Tagwise: the four long-lived objects in their order, the message loop, and
// the shutdown in reverse order.

#include "db/UnitData.h"
#include "platform/gui/ApplicationEnd.h"
#include "platform/gui/Artwork.h"
#include "platform/gui/ErrorDisplay.h"
#include "platform/gui/MessageBox.h"
#include "ui/UnitConfigApp.h"
#include "ui/UnitPrincipal.h"
#include "ui/UnitRecommendation.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Closing a window only hides it; the program ends through its tray menu.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ProgramIcon());
    InstallMessageBoxSink();

    RunHandler([] {
        Form2 = new TForm2;
        DataModule1 = new TDataModule1;
        DataModule1->ScanTimerSwitch = [](bool enabled) {
            if (Form1 != nullptr) {
                Form1->SwitchScanTimer(enabled);
            }
        };
        Form1 = new TForm1;
        RunHandler([] { Form1->FormCreate(); });
        Recommendation = new TRecommendation;
        // Asked to end during start-up (a cancelled first run, a failed
        // connection, Exit chosen while a start-up message was open): a nested
        // loop may already have taken the queued quit, and exec() would wait.
        if (!ApplicationEndRequested()) {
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
