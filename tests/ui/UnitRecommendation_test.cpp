#include "ModalDriver.h"
#include "ShownToolTip.h"
#include "UrlCapture.h"
#include "ui/UnitRecommendation.h"
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <memory>

namespace {

// The texts of one line of the notice, left to right, as the user reads them.
QString LineText(const TRecommendation& notice, int top)
{
    std::vector<std::pair<int, QString>> parts;
    for (const QLabel* label : notice.findChildren<QLabel*>()) {
        if (label->y() == top && !label->isHidden() && !label->text().isEmpty()) {
            parts.emplace_back(label->x(), label->text());
        }
    }
    for (const QLineEdit* field : notice.findChildren<QLineEdit*>()) {
        if (field->y() == top && !field->isHidden()) {
            parts.emplace_back(field->x(), field->text());
        }
    }
    std::sort(parts.begin(), parts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList words;
    for (const auto& part : parts) {
        if (!part.second.isEmpty()) {
            words << part.second;
        }
    }
    return words.join(' ');
}

// The own id comes before the recommended one, the reverse of the sentence: "12", "34" ends up as
// 34 in Edit1 and 12 in Edit5. The summary and the tracker address are not touched, so a test that
// needs them sets them itself.
void Fill(TRecommendation& notice, const char* name, const char* email, const char* own,
          const char* other, const char* percent)
{
    notice.SetHandlerName(name);
    notice.SetHandlerEmail(email);
    notice.SetOwnBugId(own);
    notice.SetRecommendedBugId(other);
    notice.SetPercentText(percent);
}

// Both halves are needed: a push button acts on Space when the key is released, while a dialog
// handles Return on the press. The widget must outlive the call, as the release is sent even if
// the press has closed the window.
void SendKey(QWidget* widget, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

} // namespace

TEST(TRecommendation, ReadsAsOneSentence)
{
    TRecommendation notice;
    Fill(notice, "jsmith", "jsmith@example.org", "12", "34", "50%");

    EXPECT_EQ(LineText(notice, 8), "Bug 34 is being recommended to you because");
    EXPECT_EQ(LineText(notice, 32), "it is 50% similar to bug 12 assigned to you.");
    EXPECT_EQ(LineText(notice, 56), "Be in touch with jsmith ( jsmith@example.org )");
    EXPECT_EQ(LineText(notice, 80), "in order to have your bug solved faster!");
}

TEST(TRecommendation, EachNoticeShowsOnlyItsOwnTexts)
{
    TRecommendation notice;
    Fill(notice, "jsmith", "jsmith@example.org", "12", "34", "50%");
    // Nothing is reset in between, so each setter has to replace the old text even when the new
    // one is empty. The negative id checks that the sign survives.
    Fill(notice, "", "", "7", "-8", "100%");

    EXPECT_EQ(notice.Edit2->text(), "");
    EXPECT_EQ(notice.Edit3->text(), "");
    EXPECT_EQ(LineText(notice, 56), "Be in touch with ( )") << "the parentheses stay";
    EXPECT_EQ(LineText(notice, 8), "Bug -8 is being recommended to you because");
    EXPECT_EQ(LineText(notice, 32), "it is 100% similar to bug 7 assigned to you.");
}

// OK gives the same result as the close box, so a caller of exec() cannot tell from it how the
// notice was left. One notice serves all four cases, which also proves that it can be opened again
// after each way out.
TEST(TRecommendation, OpensWithOkFocusedAndEveryWayOutEndsWithCancel)
{
    const struct
    {
        const char* way;
        std::function<void(TRecommendation&)> close;
    } cases[] = {
        {"Enter", [](TRecommendation& n) { SendKey(n.focusWidget(), Qt::Key_Return, "\r"); }},
        {"Space", [](TRecommendation& n) { SendKey(n.focusWidget(), Qt::Key_Space, " "); }},
        {"OK click", [](TRecommendation& n) { n.BitBtn1->click(); }},
        {"close box", [](TRecommendation& n) { n.close(); }},
    };
    TRecommendation notice;
    for (const auto& c : cases) {
        StrayModalGuard guard(3000);
        QWidget* focused = nullptr;
        WhenModal([&](QWidget*) {
            // Read before closing, while the notice is still open and no way out has been tried.
            focused = notice.focusWidget();
            c.close(notice);
        });
        // Puts the focus somewhere else, so that finding it on BitBtn1 proves that opening the
        // notice moves it there.
        notice.Edit3->setFocus(); // as a user might have left the notice before
        EXPECT_EQ(notice.exec(), QDialog::Rejected) << c.way;
        EXPECT_FALSE(guard.Fired()) << c.way << " did not close the notice";
        EXPECT_EQ(focused, notice.BitBtn1) << c.way;
    }
}

// A plain QDialog rejects itself on Escape, so this behaviour has to come from the notice and
// would be lost if its key handling were removed.
TEST(TRecommendation, EscapeLeavesItOpen)
{
    TRecommendation notice;
    StrayModalGuard guard(3000);
    bool openAfterEscape = false;
    WhenModal([&](QWidget*) {
        SendKey(notice.focusWidget(), Qt::Key_Escape);
        // Lets a close that was only queued take effect before visibility is read.
        QApplication::processEvents();
        openAfterEscape = notice.isVisible();
        // Escape is expected to leave exec() running, so the test has to end it by another way.
        notice.BitBtn1->click();
    });
    notice.exec();
    EXPECT_TRUE(openAfterEscape);
    EXPECT_FALSE(guard.Fired());
}

TEST(TRecommendation, EachFieldHasItsWholeTextAsTooltip)
{
    TRecommendation notice;
    const std::string longEmail = "a.very.long.handler.name@department.example.org";
    Fill(notice, "handler-with-a-long-name", longEmail.c_str(), "2147483647", "-2147483648",
         "30.0000011920929%");
    EXPECT_EQ(ShownToolTip(notice.Edit2->toolTip()), "handler-with-a-long-name");
    EXPECT_EQ(ShownToolTip(notice.Edit3->toolTip()), QString::fromStdString(longEmail));
    EXPECT_EQ(ShownToolTip(notice.Edit5->toolTip()), "2147483647");
    EXPECT_EQ(ShownToolTip(notice.Edit1->toolTip()), "-2147483648");
    EXPECT_EQ(ShownToolTip(notice.Edit4->toolTip()), "30.0000011920929%");
    // Where the window's width allows, the field shows the whole address (on
    // a line of its own, if need be), within the window.
    const auto needed = [&] {
        return notice.Edit3->fontMetrics().horizontalAdvance(notice.Edit3->text());
    };
    EXPECT_LE(needed(), notice.Edit3->width());
    EXPECT_LE(notice.Edit3->geometry().right(), notice.width());
    // Wider than the window: cut at its edge, and the tooltip shows it whole.
    const std::string longer = "a.very.long.handler.name.of.the.quality.assurance.group@" +
                               std::string("department.example.org");
    notice.SetHandlerEmail(longer);
    EXPECT_GT(needed(), notice.Edit3->width());
    EXPECT_LE(notice.Edit3->geometry().right(), notice.width());
    EXPECT_EQ(ShownToolTip(notice.Edit3->toolTip()), QString::fromStdString(longer));

    Fill(notice, "", "", "7", "8", "50%");
    EXPECT_EQ(notice.Edit2->toolTip(), "") << "no tooltip left from the notice before";
    EXPECT_EQ(notice.Edit3->toolTip(), "");
}

// What the other bug is about shows without changing the window's lines: as
// the window's tooltip and the bug id's, and as what a screen reader reads
// after the sentence the window makes. Markup in it is shown as it is.
TEST(TRecommendation, TheSummaryIsTheTooltipAndTheDescriptionAndTheLinesStay)
{
    TRecommendation notice;
    Fill(notice, "jsmith", "jsmith@example.org", "12", "34", "50%");
    // The last three bytes are the UTF-8 form of one character, U+FFFD, so the text must be
    // decoded as UTF-8 as well as kept from being read as markup.
    const std::string summary = "<b>Crash</b> & \"burn\" \xEF\xBF\xBD";
    notice.SetSummary(summary);

    const QString expected = QString::fromStdString(summary);
    EXPECT_EQ(ShownToolTip(notice.toolTip()), expected);
    EXPECT_EQ(ShownToolTip(notice.Edit1->toolTip()), expected);
    EXPECT_EQ(notice.accessibleDescription(), expected);
    // The parentheses close up around the e-mail here, whereas LineText puts spaces there because
    // it joins separate widgets.
    EXPECT_EQ(notice.accessibleName(),
              "Bug 34 is being recommended to you because it is 50% similar to bug 12 assigned "
              "to you. Be in touch with jsmith (jsmith@example.org) in order to have your bug "
              "solved faster!");
    EXPECT_EQ(LineText(notice, 8), "Bug 34 is being recommended to you because");
    EXPECT_EQ(notice.Edit1->text(), "34");

    // The next notice, of a bug that is gone: nothing extra, nothing left over.
    Fill(notice, "ann", "", "7", "8", "60%");
    // With an empty summary the id's tooltip falls back to the id itself, "8", while the window's
    // tooltip and description become empty.
    notice.SetSummary("");
    EXPECT_EQ(notice.toolTip(), "");
    EXPECT_EQ(notice.accessibleDescription(), "");
    EXPECT_EQ(ShownToolTip(notice.Edit1->toolTip()), "8");
    EXPECT_TRUE(notice.accessibleName().startsWith("Bug 8 is being recommended"));
}

// The offscreen platform's one screen is 800 x 800: the designed place,
// (975, 558), lies partly outside it, so the notice moves left just enough,
// and keeps its designed top, where it fits.
TEST(TRecommendation, OpensInsideTheScreenThatHoldsIt)
{
    TRecommendation notice;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is x + width - 1, so a free area 800 wide starting at 0 gives 799, well below
    // 1280. On a wider screen the notice would not have to move and the test would prove nothing,
    // hence the assertion.
    ASSERT_LT(area.right(), 975 + 305) << "this test needs a screen narrower than the design";
    ASSERT_GT(area.bottom(), 558 + 180) << "and tall enough for it";
    StrayModalGuard guard(3000);
    QRect frame;
    QSize client;
    WhenModal([&](QWidget*) {
        // frameGeometry() includes the window frame and size() does not: the first decides whether
        // all of the notice is on screen, the second whether it kept its size.
        frame = notice.frameGeometry();
        client = notice.size();
        notice.BitBtn1->click();
    });
    notice.exec();
    EXPECT_FALSE(guard.Fired());
    EXPECT_TRUE(area.contains(frame)) << "the notice lies partly off screen";
    EXPECT_EQ(frame.right(), area.right()) << "moved further left than needed";
    EXPECT_EQ(frame.top(), 558) << "moved up, though it fits there";
    EXPECT_EQ(client, QSize(297, 155)) << "moved, not resized";
}

namespace {

void Click(QWidget* widget)
{
    // Press and release share one point, so no text gets selected and the field can take the pair
    // as a click.
    const QPoint middle = widget->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, middle, widget->mapToGlobal(middle), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, middle, widget->mapToGlobal(middle),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Presses at the field's left end, moves to its right end and releases: a selection.
void Drag(QWidget* widget)
{
    const QPoint from(2, widget->height() / 2);
    const QPoint to(widget->width() - 2, widget->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, from, widget->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // A move is caused by no button, so the left one appears only in the set of buttons held down.
    // Without it there the field would not extend the selection.
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, widget->mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

} // namespace

TEST(TRecommendation, IdsLinkToTheirPagesOnlyWithAnAddressAndTheEmailToTheMailProgram)
{
    UrlCapture urls;
    TRecommendation notice;
    // The address ends in a slash, yet the links expected below have just one before view.php.
    notice.SetTrackerAddress("https://tracker.example.com/mantis/");
    Fill(notice, "R&D Bob", "bob@example.com", "12", "34", "50%");
    notice.show();

    EXPECT_TRUE(notice.Edit1->font().underline());
    Click(notice.Edit1);
    Click(notice.Edit5);
    Click(notice.Edit3);
    Click(notice.Edit2); // the name is no link
    Click(notice.Edit4);
    // The whole list is compared, in click order, so an opening caused by the name or the
    // percentage would fail here too.
    EXPECT_EQ(urls.opened,
              (std::vector<QString>{"https://tracker.example.com/mantis/view.php?id=34",
                                    "https://tracker.example.com/mantis/view.php?id=12",
                                    "mailto:bob@example.com"}));
    EXPECT_EQ(LineText(notice, 8), "Bug 34 is being recommended to you because")
        << "texts unchanged";

    // A selection made by dragging is for copying, not a click on the link.
    urls.opened.clear();
    Drag(notice.Edit1);
    EXPECT_TRUE(notice.Edit1->hasSelectedText());
    EXPECT_TRUE(urls.opened.empty());

    // Without an address, and for an e-mail that could add recipients, plain text.
    notice.SetTrackerAddress("");
    // The line break would start a second mail header if it reached the mail program, so the
    // entire e-mail loses its link rather than being cut at the break.
    notice.SetHandlerEmail("bob@example.com\nBcc: eve@example.com");
    urls.opened.clear();
    Click(notice.Edit1);
    Click(notice.Edit5);
    Click(notice.Edit3);
    EXPECT_TRUE(urls.opened.empty());
    EXPECT_FALSE(notice.Edit1->font().underline());
    EXPECT_TRUE(notice.LinkOf(notice.Edit3).isEmpty());

    // An address that does not check links nothing; an id that is not a number neither.
    notice.SetTrackerAddress("javascript:alert(1)//");
    EXPECT_TRUE(notice.LinkOf(notice.Edit1).isEmpty());
    notice.SetTrackerAddress("https://tracker.example.com/");
    // Only the recommended id is malformed, so Edit1 loses its link while Edit5 keeps the one for
    // 12: each id is checked separately.
    notice.SetRecommendedBugId("34/../../admin");
    EXPECT_TRUE(notice.LinkOf(notice.Edit1).isEmpty());
    EXPECT_EQ(notice.LinkOf(notice.Edit5).toString(), "https://tracker.example.com/view.php?id=12");
}

// The figure at a glance, whole in its field, and exact in its tooltip; a
// pair of two own bugs says so instead of naming whom to be in touch with;
// a fold says how many more there are, and its OK (only) accepts.
TEST(TRecommendation, RoundedFigureAlsoYoursAndTheFold)
{
    TRecommendation notice;
    Fill(notice, "alice", "alice@example.org", "12", "23", "");
    notice.SetPercentText("89.66 %", "89.6551728248596%");
    EXPECT_EQ(notice.Edit4->text(), "89.66 %");
    EXPECT_LE(notice.Edit4->fontMetrics().horizontalAdvance(notice.Edit4->text()),
              notice.Edit4->width());
    EXPECT_EQ(ShownToolTip(notice.Edit4->toolTip()), "89.6551728248596%");
    EXPECT_EQ(LineText(notice, 32), "it is 89.66 % similar to bug 12 assigned to you.");

    notice.SetAlsoYours(true);
    EXPECT_EQ(LineText(notice, 56), "It is also assigned to you.");
    EXPECT_EQ(LineText(notice, 80), "");
    notice.SetAlsoYours(false);
    EXPECT_EQ(LineText(notice, 56), "Be in touch with alice ( alice@example.org )");

    notice.SetFolded(497);
    EXPECT_EQ(LineText(notice, 8), "497 more similar bugs");
    EXPECT_EQ(LineText(notice, 32), "Open the list of recommendations to see them all.");
    const struct
    {
        const char* way;
        std::function<void(TRecommendation&)> close;
        int result;
    } cases[] = {{"OK", [](TRecommendation& n) { n.BitBtn1->click(); }, QDialog::Accepted},
                 {"close box", [](TRecommendation& n) { n.close(); }, QDialog::Rejected}};
    for (const auto& c : cases) {
        StrayModalGuard guard(3000);
        WhenModal([&](QWidget*) { c.close(notice); });
        EXPECT_EQ(notice.exec(), c.result) << c.way;
    }
    notice.SetFolded(0);
    EXPECT_EQ(LineText(notice, 8), "Bug 23 is being recommended to you because");
}
