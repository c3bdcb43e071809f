#include "platform/gui/ApplicationEnd.h"

#include "ModalDriver.h"
#include "platform/Messages.h"
#include "platform/gui/MessageBox.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Exit chosen while a message box is open over a dialog: both close at once,
// innermost first, the dialog as by its close box, and the code that opened
// them learns that the program is ending. One case per process: the end
// request cannot be taken back.
TEST(ApplicationEndTest, ClosesEveryModalWindowAndIsSeenByTheirCallers)
{
    InstallMessageBoxSink();
    StrayModalGuard guard(3000);
    QDialog dialog;
    bool endSeenAfterMessage = false;
    QPointer<QMessageBox> box;

    WhenModalOf<QDialog>([&](QDialog*) {
        QTimer::singleShot(0, [&] {
            ShowMessage("Mantis User can not be blank!");
            endSeenAfterMessage = ApplicationEndRequested();
        });
    });
    WhenModalOf<QMessageBox>([&](QMessageBox* shown) {
        box = shown;
        EXPECT_FALSE(ApplicationEndRequested());
        RequestApplicationEnd();
    });

    QElapsedTimer clock;
    clock.start();
    const int result = dialog.exec();

    EXPECT_FALSE(guard.Fired()) << "something stayed open";
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(box.isNull()) << "the message box is still there";
    EXPECT_TRUE(endSeenAfterMessage);
    EXPECT_TRUE(ApplicationEndRequested());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    SetMessageSink({});
}

} // namespace
