// The windows in German and Brazilian Portuguese: the translations load from
// the program itself, every text of the fixed layouts fits where the layout
// puts it, and no two controls of a window share a shortcut key.

#include "platform/Translations.h"
#include "storage/Config.h"
#include "ui/RecommendationListMenu.h"
#include "ui/UnitConfigApp.h"
#include "ui/UnitPrincipal.h"
#include "ui/UnitRecommendation.h"
#include "unit/MessageCapture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// The text as drawn: a single & marks the shortcut key and is not shown.
QString Shown(QString text)
{
    // A doubled && stands for one visible ampersand, so it is parked as character 1 while the
    // single ones are removed, then put back. "Save && &Close" becomes "Save & Close"; removing
    // first would lose both kinds.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove('&');
    text.replace(QChar(1), QChar('&'));
    return text;
}

// Measures in the widget's own font and without the shortcut mark, which would otherwise add the
// width of an ampersand that is not drawn.
int TextWidth(const QWidget* widget, const QString& text)
{
    return QFontMetrics(widget->font()).horizontalAdvance(Shown(text));
}

// The shortcut letter of a text, or 0.
QChar ShortcutOf(const QString& text)
{
    // Stops one short of the end because a mark needs a letter after it; a lone & at the very end
    // gives no shortcut.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] == '&') {
                // Skips the second half of the pair as well, or it would be taken for a mark of
                // its own: "A && &B" must give b, not a space.
                ++i;
                continue;
            }
            return text[i + 1].toLower();
        }
    }
    return QChar();
}

// Every control of `window` with a shortcut key: its letter must be its own.
void ExpectOwnShortcuts(const QWidget* window, const std::string& language)
{
    // Labels and buttons share this one map, because a label's key and a button's key compete
    // within the same window.
    std::map<QChar, QString> owners;
    const auto take = [&](const QString& text) {
        const QChar key = ShortcutOf(text);
        if (key.isNull()) {
            return;
        }
        // emplace leaves an existing entry alone, so on a clash `at` still points to the first
        // owner and the message can name both texts.
        const auto [at, isNew] = owners.emplace(key, text);
        EXPECT_TRUE(isNew) << language << ": \"" << text.toStdString() << "\" and \""
                           << at->second.toStdString() << "\" share the key "
                           << QString(key).toStdString();
    };
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        take(label->text());
    }
    // Check boxes and push buttons are both abstract buttons, so this search finds them together,
    // also inside group boxes.
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        take(button->text());
    }
}

class TranslatedWindows : public ::testing::TestWithParam<const char*>
{
protected:
    // Each test works in an empty folder of its own, so relative file names such as mr.cfg find
    // nothing left by others. The translation is installed here, before a test builds its window,
    // because tr() looks a text up at the moment it is called.
    void SetUp() override
    {
        char pattern[] = "/tmp/translations-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        ASSERT_TRUE(translations_.Install(QLocale(QString::fromLatin1(GetParam()))))
            << "no translation for " << GetParam();
    }
    // Leaves the folder before deleting it, so the process is not left in a directory that no
    // longer exists. The translation is removed so that it does not carry over into the next test.
    void TearDown() override
    {
        translations_.Remove();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

    // The label's text ends before `limit` (the next control on its line, or
    // the window's edge), in the window's own font.
    void ExpectFits(const QLabel* label, int limit)
    {
        // x() and the limit must be in the same parent's coordinates. Touching is allowed: a text
        // of 120 px starting at x 8 passes with a limit of 128 and fails with 127.
        EXPECT_LE(label->x() + TextWidth(label, label->text()), limit)
            << GetParam() << ": \"" << label->text().toStdString() << "\" is "
            << TextWidth(label, label->text()) << " px wide from x " << label->x();
    }

    ProgramTranslations translations_;
    std::filesystem::path folder_;
    std::filesystem::path previous_;
};

TEST_P(TranslatedWindows, NoticeSentenceFitsItsFixedPlaces)
{
    TRecommendation notice;
    EXPECT_NE(notice.windowTitle(), QStringLiteral("Recommendation"));
    EXPECT_NE(notice.Label9->text(), QStringLiteral("in order to have your bug solved faster!"));
    // Line by line: each fixed text ends where the next value field starts.
    ExpectFits(notice.Label1, notice.Edit1->x());
    ExpectFits(notice.Label2, notice.width());
    ExpectFits(notice.Label7, notice.Edit4->x());
    ExpectFits(notice.Label4, notice.Edit5->x());
    ExpectFits(notice.Label6, notice.width());
    ExpectFits(notice.Label5, notice.Edit2->x());
    ExpectFits(notice.Label9, notice.Image1->x());
    EXPECT_LE(TextWidth(notice.BitBtn1, notice.BitBtn1->text()) + 8, notice.BitBtn1->width());
    // Filled, it reads as one sentence: each part right after the one
    // before it on its line, with no more room between them than a space.
    notice.SetRecommendedBugId("34");
    notice.SetPercentText("89.66 %", "89.6551728248596%");
    notice.SetOwnBugId("4");
    notice.SetHandlerName("alice");
    notice.SetHandlerEmail("alice@example.org");
    const int space = notice.fontMetrics().horizontalAdvance(QLatin1Char(' '));
    const std::vector<std::vector<QWidget*>> lines = {
        {notice.Label1, notice.Edit1, notice.Label2},
        {notice.Label7, notice.Edit4, notice.Label4, notice.Edit5, notice.Label6},
        {notice.Label5, notice.Edit2, notice.Label3, notice.Edit3, notice.Label8}};
    for (const auto& line : lines) {
        for (std::size_t part = 1; part < line.size(); ++part) {
            const QWidget* before = line[part - 1];
            const QWidget* next = line[part];
            if (next->y() != before->y()) {
                EXPECT_EQ(next->x(), 8) << GetParam() << ": a wrapped part starts the line";
                continue;
            }
            const int gap = next->x() - (before->x() + before->width());
            EXPECT_GE(gap, 0) << GetParam();
            EXPECT_LE(gap, space) << GetParam() << ": a gap before part " << part;
        }
    }
    for (const QLineEdit* field : {notice.Edit1, notice.Edit4, notice.Edit5, notice.Edit3}) {
        EXPECT_LE(TextWidth(field, field->text()), field->width()) << GetParam();
        EXPECT_LE(field->geometry().right(), notice.width()) << GetParam();
    }
    notice.show();
    EXPECT_TRUE(notice.isVisible());
    EXPECT_EQ(notice.size(), QSize(297, 155));
    notice.hide();
}

TEST_P(TranslatedWindows, ConfigurationDialogTextsFitTheirPlaces)
{
    TForm2 dialog;
    EXPECT_NE(dialog.windowTitle(), QStringLiteral("Config"));
    EXPECT_NE(dialog.Label5->text(), QStringLiteral("Database name:"));
    // Each caption ends before its field.
    ExpectFits(dialog.Label1, dialog.Edit1->x());
    ExpectFits(dialog.Label6, dialog.Edit6->x());
    for (QLabel* label :
         {dialog.Label2, dialog.Label3, dialog.Label4, dialog.Label5, dialog.Label7}) {
        ExpectFits(label, dialog.Edit2->x());
    }
    ExpectFits(dialog.Label8, dialog.Edit7->x());
    ExpectFits(dialog.Label9, dialog.ComboBox1->x());
    ExpectFits(dialog.Label11, dialog.Edit8->x());
    ExpectFits(dialog.Label14, dialog.ComboBox2->x());
    ExpectFits(dialog.Label15, dialog.Edit9->x());
    // Where the password's key is: whole words in the label's width (only a
    // folder may be cut, in its middle).
    for (const char* place :
         {"Password key: in the desktop's keyring",
          "Password key: waiting for the desktop's keyring", "Password key: in a file in %1"}) {
        QString text = QCoreApplication::translate("TForm2", place);
        if (text.contains(QStringLiteral("%1"))) {
            text = text.arg(QString());
        }
        EXPECT_LE(TextWidth(dialog.Label12, text), dialog.Label12->width())
            << GetParam() << ": \"" << text.toStdString() << "\"";
    }
    // The check boxes within their group, the titles on their frames.
    for (QCheckBox* box : {dialog.CheckBox1, dialog.CheckBox2, dialog.CheckBox3}) {
        EXPECT_LE(box->x() + box->sizeHint().width(), dialog.GroupBox2->width())
            << GetParam() << ": \"" << box->text().toStdString() << "\"";
    }
    EXPECT_LE(dialog.CheckBox4->x() + dialog.CheckBox4->sizeHint().width(),
              dialog.GroupBox5->width());
    for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
        EXPECT_LE(TextWidth(group, group->title()) + 16, group->width())
            << GetParam() << ": \"" << group->title().toStdString() << "\"";
    }
    for (QPushButton* button : {dialog.BitBtn1, dialog.BitBtn2, dialog.BitBtn3}) {
        EXPECT_LE(TextWidth(button, button->text()) + 8, button->width())
            << GetParam() << ": \"" << button->text().toStdString() << "\"";
    }
    // The notes on when settings apply: within their boxes, wrapped, the
    // longest one of the way in too (a plain http:// address).
    dialog.ComboBox2->setCurrentIndex(1);
    dialog.Edit7->setText("http://tracker.example.com/");
    for (QLabel* note : {dialog.Label10, dialog.Label13, dialog.Label16}) {
        const QRect needed =
            QFontMetrics(note->font())
                .boundingRect(QRect(0, 0, note->width(), 1000), Qt::TextWordWrap, note->text());
        EXPECT_LE(needed.height(), note->height()) << note->text().toStdString();
    }
    for (QComboBox* choice : {dialog.ComboBox1, dialog.ComboBox2}) {
        for (int item = 0; item < choice->count(); ++item) {
            EXPECT_LE(TextWidth(choice, choice->itemText(item)) + 24, choice->width())
                << choice->itemText(item).toStdString();
        }
    }
    ExpectOwnShortcuts(&dialog, GetParam());
    dialog.show();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.width(), 665);
    dialog.hide();
}

TEST_P(TranslatedWindows, ListTitlesFitTheirColumnsAndTheTrayMenuIsTranslated)
{
    TForm1 form;
    // The titles have to be in the model before the loop below reads them.
    form.SetGridHeaders();
    EXPECT_NE(form.windowTitle(), QStringLiteral("View Recommended Bugs"));
    QHeaderView* titles = form.StringGrid1->horizontalHeader();
    for (int column = 0; column < titles->count(); ++column) {
        const QString title =
            form.StringGrid1->model()->headerData(column, Qt::Horizontal).toString();
        // Measured as it stands, without Shown, so an ampersand in a title counts towards its
        // width.
        EXPECT_LE(QFontMetrics(titles->font()).horizontalAdvance(title) + 6,
                  titles->sectionSize(column))
            << GetParam() << ": \"" << title.toStdString() << "\"";
    }
    EXPECT_NE(form.View1->text(), QStringLiteral("&View"));
    // The tray menu has its own set of keys, apart from the window's controls. An item without a
    // shortcut is filed under the null character, so two such items would fail as well.
    std::map<QChar, QString> keys;
    for (QAction* item : {form.View1, form.Options1, form.Exit1}) {
        EXPECT_TRUE(keys.emplace(ShortcutOf(item->text()), item->text()).second)
            << GetParam() << ": " << item->text().toStdString();
    }
    form.View1Click();
    EXPECT_TRUE(form.isVisible());
    form.hide();
}

TEST_P(TranslatedWindows, MessagesOfTheCoreAndOfHelpersAreTranslatedToo)
{
    // The core has no widgets and no tr() of its own class; its texts must
    // still reach the translation under the context it was filed in.
    MessageCapture capture;
    // The capture above has to exist before Load runs, since Load reports the missing file as a
    // message.
    Config config;
    EXPECT_FALSE(config.Load("mr.cfg"));
    // Stops here when there is no message, because the next check reads the first one.
    ASSERT_EQ(capture.texts.size(), 1u);
    EXPECT_NE(capture.texts[0], "Could not find config file!");
    // The sentence must be translated while the name put into it survives, so both halves are
    // checked.
    EXPECT_FALSE(WriteToText(QStringLiteral("ana")).startsWith(QStringLiteral("Write to")));
    EXPECT_TRUE(WriteToText(QStringLiteral("ana")).contains(QStringLiteral("ana")));
}

// The language code is also used as the test's name, which works because it holds only letters and
// an underscore.
INSTANTIATE_TEST_SUITE_P(Languages, TranslatedWindows, ::testing::Values("de_DE", "pt_BR"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

TEST(Translations, EnglishNeedsNoneAndRemovingGoesBackToEnglish)
{
    ProgramTranslations translations;
    // English is the language of the source texts, so Install reports false and nothing is loaded.
    EXPECT_FALSE(translations.Install(QLocale(QLocale::English, QLocale::UnitedStates)));
    ASSERT_TRUE(translations.Install(QLocale(QStringLiteral("de_DE"))));
    // translate returns the source text when it finds no translation, so equality with "Config"
    // means untranslated, both here and after Remove.
    EXPECT_NE(QCoreApplication::translate("TForm2", "Config"), QStringLiteral("Config"));
    translations.Remove();
    EXPECT_EQ(QCoreApplication::translate("TForm2", "Config"), QStringLiteral("Config"));
}

TEST(Translations, QtsOwnButtonsFollowTheLanguage)
{
    ProgramTranslations translations;
    ASSERT_TRUE(translations.Install(QLocale(QStringLiteral("de_DE"))));
    // Qt's own texts come from Qt's translation files, which a machine may lack; that is no
    // failure of the program, so the test is skipped.
    if (QCoreApplication::translate("QPlatformTheme", "Cancel") == QStringLiteral("Cancel")) {
        GTEST_SKIP() << "Qt's own German translation is not installed";
    }
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

// Run once more per language with LANG set (see tests/CMakeLists.txt): the
// program takes the language from the user's locale.
TEST(Translations, FollowTheUsersLocale)
{
    const QString expected = qEnvironmentVariable("TAGWISE_EXPECTED_TRANSLATION");
    if (expected.isEmpty()) {
        GTEST_SKIP() << "run with LANG and TAGWISE_EXPECTED_TRANSLATION set";
    }
    ProgramTranslations translations;
    // Installed before the dialog is built, because its texts are looked up during construction.
    const bool installed = translations.Install(QLocale::system());
    TForm2 dialog;
    // Confirms that LANG took effect; with another locale the checks below would say nothing about
    // the expected language.
    ASSERT_EQ(QLocale::system().name(), expected);
    EXPECT_TRUE(installed);
    EXPECT_NE(dialog.windowTitle(), QStringLiteral("Config"));
}

} // namespace
