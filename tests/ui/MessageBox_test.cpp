/*
 * Checks what the user sees when the message sink or RunHandler opens a modal box. A test that
 * expects a box arms ReadAndConfirm first, because the call that opens the box blocks in an event
 * loop of its own. A timer in that loop copies the box into a SeenBox and clicks OK, and the
 * assertions run once the call has returned. The StrayModalGuard is made before that, so a box
 * left unanswered is closed and reported by Fired() instead of hanging the run.
 */
#include "platform/gui/ErrorDisplay.h"
#include "platform/gui/MessageBox.h"

#include "ModalDriver.h"
#include "platform/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// What a modal message box showed, read while it was open.
struct SeenBox
{
    bool shown = false;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QList<QAbstractButton*> buttons;
    QMessageBox::StandardButton only = QMessageBox::NoButton;
};

// Reads the next message box and presses its OK button.
void ReadAndConfirm(SeenBox& seen)
{
    // Holds a reference, so the caller's SeenBox must stay alive until the box has been read.
    WhenModalOf<QMessageBox>([&seen](QMessageBox* box) {
        seen.shown = true;
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.format = box->textFormat();
        seen.buttons = box->buttons();
        // value(0) yields a null pointer when the box has no buttons, and standardButton then
        // answers NoButton.
        seen.only = box->standardButton(seen.buttons.value(0));
        // Comes last: the click ends the box, and after that only the size of the copied button
        // list may be used.
        box->button(QMessageBox::Ok)->click();
    });
}

TEST(MessageBoxTest, CaptionIsTheExecutablesTitle)
{
    // This program is "ui_MessageBox_test": no dot, first letter kept.
    EXPECT_EQ(ApplicationCaption(), QStringLiteral("ui_messagebox_test"));
}

TEST(MessageBoxTest, MessagesShowAModalBoxWithOneOk)
{
    InstallMessageBoxSink();
    StrayModalGuard guard;
    SeenBox seen;
    ReadAndConfirm(seen);
    ShowMessage("Configuration file <b>not</b> found");
    // Done before the assertions, as a failing ASSERT_TRUE returns at once and would leave the box
    // sink installed for later tests.
    SetMessageSink({});

    ASSERT_TRUE(seen.shown);
    EXPECT_FALSE(guard.Fired());
    EXPECT_EQ(seen.caption, ApplicationCaption());
    EXPECT_EQ(seen.text, QStringLiteral("Configuration file <b>not</b> found"));
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.buttons.size(), 1);
    EXPECT_EQ(seen.only, QMessageBox::Ok);
}

TEST(ErrorDisplayTest, AnEscapingExceptionIsShownAndGoesNoFurther)
{
    StrayModalGuard guard;
    SeenBox seen;
    ReadAndConfirm(seen);
    bool rest = false;
    EXPECT_NO_THROW(RunHandler([&rest] {
        throw std::runtime_error("Can't connect to server on '127.0.0.1'");
        rest = true;
    }));

    ASSERT_TRUE(seen.shown);
    EXPECT_FALSE(guard.Fired());
    EXPECT_FALSE(rest);
    EXPECT_EQ(seen.caption, ApplicationCaption());
    EXPECT_EQ(seen.text, QStringLiteral("Can't connect to server on '127.0.0.1'"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.buttons.size(), 1);
    EXPECT_EQ(seen.only, QMessageBox::Ok);
}

TEST(ErrorDisplayTest, FullStopRuleAndForeignExceptions)
{
    StrayModalGuard guard;
    SeenBox seen;
    ReadAndConfirm(seen);
    // This text gains a full stop, while the one ending in a quote in the test above is expected
    // unchanged.
    RunHandler([] { throw std::logic_error("Lost connection"); });
    EXPECT_EQ(seen.text, QStringLiteral("Lost connection."));

    SeenBox other;
    // One arming answers one box, so the second box needs its own.
    ReadAndConfirm(other);
    RunHandler([] { throw 42; });
    EXPECT_TRUE(other.shown);
    EXPECT_FALSE(other.text.isEmpty());
    EXPECT_FALSE(guard.Fired());
}

TEST(ErrorDisplayTest, AHandlerThatSucceedsShowsNothing)
{
    bool ran = false;
    RunHandler([&ran] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
