/*
 * Drives the configuration dialog TForm2 through its public widgets and handlers, and checks the
 * outcome in the widgets, the captured messages and the files on disk. The fixture gives each test
 * a temporary working folder, so the relative names "mr.cfg" and the settings file resolve there,
 * and forms made by MakeForm put their autostart entry there too. A typical test makes a form,
 * fills it with valid values, disturbs one of them and presses OK, Cancel or Test, then reads the
 * files back through Stored or ProgramSettings. Tests that need a record on disk write it before
 * the dialog is shown, since showing is what loads it. Tests of exec() register their action
 * first, because exec() blocks until something closes the dialog.
 */
#include "ModalDriver.h"
#include "ServerWithoutTls.h"
#include "platform/Autostart.h"
#include "platform/ExclusiveFile.h"
#include "platform/Messages.h"
#include "platform/PasswordProtection.h"
#include "platform/gui/UpDownControl.h"
#include "storage/Config.h"
#include "storage/ProgramSettings.h"
#include "ui/UnitConfigApp.h"
#include "unit/MessageCapture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Delivers the press and the release straight to the widget and returns once both are handled, so
// no active window is needed. A line edit inserts the event's text, not its key code: a digit sent
// without `text` would type nothing.
void SendKey(QWidget* widget, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// Types `keys` into a field from its first position; '>' is the Right arrow.
void Type(QLineEdit* field, const std::string& keys)
{
    field->setFocus();
    // The start position matters for the port field, where a Right arrow leaves a place empty: the
    // keys count from the first place.
    field->setCursorPosition(0);
    for (const char c : keys) {
        if (c == '>') {
            SendKey(field, Qt::Key_Right);
        } else {
            // Relies on the digit key codes being consecutive, as the characters are: '3' gives
            // Qt::Key_0 + 3. Apart from '>', `keys` may therefore hold digits only.
            SendKey(field, Qt::Key_0 + (c - '0'), QString(QChar(c)));
        }
    }
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the bytes as they are, which the comparisons of whole files need. A file
    // that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test runs in its own folder, which holds "mr.cfg" and the autostart folder.
class ConfigDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tagwise-form2-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        previousFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        // The autostart folder is only named here, not made. Tests rely on that when they check
        // that a refused or cancelled dialog left no such folder behind.
        autostart_ = folder_ + "/autostart";
        entry_ = autostart_ + "/Tagwise.desktop";
    }
    void TearDown() override
    {
        // The working folder is left before it is deleted; otherwise the process would stay in a
        // folder that no longer exists, and later relative paths would fail.
        std::filesystem::current_path(previousFolder_);
        std::filesystem::remove_all(folder_);
    }

    std::unique_ptr<TForm2> MakeForm()
    {
        auto form = std::make_unique<TForm2>();
        // Points the dialog at the test's own autostart folder, so that OK does not write an entry
        // into the session of the user who runs the tests.
        form->SetAutostartFolder(autostart_);
        return form;
    }

    // Fills just the fields that start out blank. The percentage keeps its proposal of 60, and the
    // tracker address, link security and check boxes keep their defaults, so OK accepts the form
    // as it stands.
    static void FillValid(TForm2& form)
    {
        form.Edit1->setText("jsmith");
        form.Edit2->setText("mantis");
        form.Edit3->setText("secret");
        form.Edit4->setText("db.example.org");
        form.Edit5->setText("bugtracker");
        form.MaskEdit1->setText("3306");
    }

    static Config Stored()
    {
        Config config;
        // The result of Load is dropped on purpose of brevity only in effect: a missing file also
        // leaves a message in `messages_`, so a test that compares messages has to do so with this
        // in mind.
        config.Load("mr.cfg");
        return config;
    }

    static void Store(const Config& config)
    {
        // Saving works on a copy, which leaves the caller's record untouched. A failed ASSERT
        // returns from Store alone; the calling test is marked as failed but runs on.
        Config copy = config;
        ASSERT_TRUE(copy.Save("mr.cfg"));
    }

    std::string folder_;
    std::filesystem::path previousFolder_;
    std::string autostart_;
    std::string entry_;
    MessageCapture capture_;
    // Bound to a member of `capture_`, so it has to be declared after it: members are initialized
    // in the order of declaration. Clearing it between the cases of a test empties the capture
    // itself.
    std::vector<std::string>& messages_ = capture_.texts;
};

} // namespace

TEST_F(ConfigDialog, TheFirstBlankFieldIsReportedAloneFocusedAndNothingIsSaved)
{
    const struct
    {
        const char* name;
        std::function<QLineEdit*(TForm2&)> blank; // empties one field, returns it
        const char* message;
    } cases[] = {
        {"all empty", [](TForm2& f) { return f.Edit1; }, "Mantis User can not be blank!"},
        {"user",
         [](TForm2& f) {
             f.Edit1->clear();
             return f.Edit1;
         },
         "Mantis User can not be blank!"},
        {"db user",
         [](TForm2& f) {
             f.Edit2->clear();
             return f.Edit2;
         },
         "Mantis Database User can not be blank!"},
        {"password",
         [](TForm2& f) {
             f.Edit3->clear();
             return f.Edit3;
         },
         "Mantis Database Password can not be blank!"},
        {"server",
         [](TForm2& f) {
             f.Edit4->clear();
             return f.Edit4;
         },
         "Mantis Database Server can not be blank!"},
        {"db name",
         [](TForm2& f) {
             f.Edit5->clear();
             return f.Edit5;
         },
         "Mantis Database Name can not be blank!"},
        {"percentage",
         [](TForm2& f) {
             f.Edit6->clear();
             return f.Edit6;
         },
         "Mantis Percentual of Similarity can not be blank!"},
        {"port emptied",
         [](TForm2& f) {
             f.MaskEdit1->clear();
             return f.MaskEdit1;
         },
         "Mantis Database Port can not be blank!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        auto form = MakeForm();
        // The case is recognized by its name, so renaming it would fill the form and change what
        // is tested. With only the percentage proposed, the user field is the first blank one.
        if (std::string(c.name) != "all empty") {
            FillValid(*form);
        }
        form->show();
        // Focus starts on another control, so finding it on the blank field afterwards shows that
        // OK moved it there.
        form->BitBtn2->setFocus();
        QLineEdit* expected = c.blank(*form);
        // Read after the field was blanked: for the "db user" case the text to be kept is the
        // empty one.
        const QString typed = form->Edit2->text();

        form->BitBtn1Click();

        // Comparing the whole list also proves that there was one message only, even when several
        // fields are blank.
        EXPECT_EQ(messages_, std::vector<std::string>{c.message});
        // focusWidget() is the dialog's own record of its focused child, which holds even when the
        // window system has not made the window active.
        EXPECT_EQ(form->focusWidget(), expected);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->Edit2->text(), typed) << "what the user typed stays";
        EXPECT_FALSE(FileExists("mr.cfg"));
        EXPECT_FALSE(FileExists(autostart_));
    }
}

TEST_F(ConfigDialog, AnUntouchedPortIsBlank)
{
    auto form = MakeForm();
    FillValid(*form);
    auto untouched = MakeForm();
    // Copies the port text of a form nobody typed into over the 3306 from FillValid. All other
    // fields stay valid, so the port is the only reason left for OK to refuse.
    form->MaskEdit1->setText(untouched->MaskEdit1->text());

    // PortFieldText gives the field with its empty places as spaces, five characters in all; a
    // port of 8080 reads "8080 ".
    EXPECT_EQ(untouched->PortFieldText(), "     ");
    form->BitBtn1Click();
    EXPECT_EQ(messages_, std::vector<std::string>{"Mantis Database Port can not be blank!"});
}

TEST_F(ConfigDialog, ThePortIsTheFirstRunOfDigits)
{
    // "80>80" types 80, skips one place and types 80 again, so the field holds "80 80" and the
    // port is 80, not 8080. ">>43" leaves two leading gaps and still gives 43. "99999" is stored
    // as it is, although it is above the highest TCP port, 65535.
    const struct
    {
        const char* keys;
        int32_t port;
    } cases[] = {
        {"3306", 3306}, {"80>80", 80}, {">>43", 43}, {"99999", 99999}, {"007", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        auto form = MakeForm();
        FillValid(*form);
        form->MaskEdit1->clear();
        Type(form->MaskEdit1, c.keys);

        form->BitBtn1Click();

        EXPECT_EQ(form->result(), QDialog::Accepted);
        EXPECT_EQ(Stored().DbPort(), c.port);
    }
    // Also covers the loads made by Stored(): each case really wrote a file, or a message about it
    // would be here.
    EXPECT_TRUE(messages_.empty());
}

// Keys typed into the percentage field, from what it showed before; '^' and
// 'v' are the arrow keys, '+' and '-' Page Up and Page Down, '<' Backspace.
TEST_F(ConfigDialog, ThePercentageIsTypedOrSteppedWithinOneToAHundred)
{
    const struct
    {
        const char* before;
        const char* keys;
        const char* after;
    } cases[] = {
        {"60", "", "60"},      // a first start proposes 60
        {"60", "<<50", "50"},  // typed
        {"60", "<<150", "15"}, // above 100 is refused as it is typed
        {"60", "<<x7", "7"},   // so is what is no digit
        {"60", "<<50^", "51"}, // the arrows step from what was typed
        {"60", "+", "70"},     // Page Up and Page Down by 10
        {"95", "+", "100"},    // ... and stop at the ends
        {"5", "--", "1"},      //
        {"100", "^", "100"},   //
        {"1", "v", "1"},       //
        {"75.5", "^", "76"},   // a stored fraction steps to its neighbours
        {"75.5", "v", "75"},   //
        {"75.5", "<<", "75"},  // and is edited as typed text
        {"60", "<<", ""},      // emptied: OK names it blank
    };
    // Some cases traced: "<<150" empties the field, then takes 1 and 5, and the 0 that would make
    // 150 is dropped, leaving 15. "--" from 5 would reach -5, stops at 1, and stays there on the
    // second key. "<<" on 75.5 takes off the 5 and then the point.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " " + c.keys);
        auto form = MakeForm();
        QLineEdit* percent = form->Edit6;
        EXPECT_EQ(percent->text(), "60");
        // For "60" the field is left alone, so those cases start from the dialog's own proposal
        // and not from a text set by the test.
        if (std::string(c.before) != "60") {
            percent->setText(c.before);
        }
        percent->setFocus();
        // Moves the cursor to the end without selecting. With a selection the first Backspace
        // would delete all of it, and the cases that count Backspaces would no longer hold.
        percent->end(false);
        for (const char key : std::string(c.keys)) {
            switch (key) {
            case '^':
                SendKey(percent, Qt::Key_Up);
                break;
            case 'v':
                SendKey(percent, Qt::Key_Down);
                break;
            case '+':
                SendKey(percent, Qt::Key_PageUp);
                break;
            case '-':
                SendKey(percent, Qt::Key_PageDown);
                break;
            case '<':
                SendKey(percent, Qt::Key_Backspace);
                break;
            default:
                // 'x' needs its own key code because the digit arithmetic does not apply to it;
                // what arrives as text is the character itself in both cases.
                SendKey(percent, key == 'x' ? Qt::Key_X : Qt::Key_0 + (key - '0'),
                        QString(QChar(key)));
            }
        }
        EXPECT_EQ(percent->text(), c.after);
    }
    // The arrow buttons step as the keys do.
    auto form = MakeForm();
    // Goes from the proposed 60 to 61, then twice down by way of 60 to 59.
    form->UpDown1->UpButton()->click();
    EXPECT_EQ(form->Edit6->text(), "61");
    form->UpDown1->DownButton()->click();
    form->UpDown1->DownButton()->click();
    EXPECT_EQ(form->Edit6->text(), "59");
}

// A percentage outside 1 to 100 is refused as a blank one is: its message,
// the focus on it, nothing saved.
TEST_F(ConfigDialog, OkRefusesAPercentageOutsideOneToAHundred)
{
    for (const char* text : {"0", "0.5", "100.5", "1e3"}) {
        SCOPED_TRACE(text);
        messages_.clear();
        auto form = MakeForm();
        FillValid(*form);
        form->show();
        // setText puts in texts that the typing filter would not let through, such as 100.5, so it
        // is OK's own check that is tested here. 0.5 and 100.5 lie just outside the two ends.
        form->Edit6->setText(text);
        form->BitBtn2->setFocus();
        form->BitBtn1Click();
        EXPECT_EQ(messages_, std::vector<std::string>{
                                 "Mantis Percentual of Similarity must be from 1 to 100!"});
        EXPECT_EQ(form->focusWidget(), form->Edit6);
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(FileExists("mr.cfg"));
    }
}

// Test with empty fields names them, with OK's messages for them, and tests nothing.
TEST_F(ConfigDialog, TestNamesTheEmptyFieldsInsteadOfTesting)
{
    const struct
    {
        const char* name;
        std::function<void(TForm2&)> empty;
        std::vector<std::string> lines;
        std::function<QWidget*(TForm2&)> focused;
    } cases[] = {
        {"all empty",
         [](TForm2&) {},
         {"Mantis User can not be blank!", "Mantis Database User can not be blank!",
          "Mantis Database Password can not be blank!", "Mantis Database Server can not be blank!",
          "Mantis Database Name can not be blank!", "Mantis Database Port can not be blank!"},
         [](TForm2& f) { return f.Edit1; }},
        {"server and port",
         [](TForm2& f) {
             FillValid(f);
             f.Edit4->clear();
             f.MaskEdit1->clear();
         },
         {"Mantis Database Server can not be blank!", "Mantis Database Port can not be blank!"},
         [](TForm2& f) { return f.Edit4; }},
        {"Mantis user",
         [](TForm2& f) {
             FillValid(f);
             f.Edit1->clear();
         },
         {"Mantis User can not be blank!"},
         [](TForm2& f) { return f.Edit1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        auto form = MakeForm();
        form->show();
        c.empty(*form);
        form->BitBtn2->setFocus();
        form->BitBtn3Click();
        // All lines come in a single message, separated by line breaks and with none at the end,
        // so the list of messages has one element however many fields are empty.
        std::string joined;
        for (const std::string& line : c.lines) {
            joined += (joined.empty() ? "" : "\n") + line;
        }
        EXPECT_EQ(messages_, std::vector<std::string>{joined});
        EXPECT_EQ(form->focusWidget(), c.focused(*form));
        // With an account test started, this would be true right after the handler returned, as
        // the tests of the Test button below show.
        EXPECT_FALSE(form->AccountTestRunning());
    }
}

TEST_F(ConfigDialog, APercentageIsStoredAsTheNearestFractionAndShowsAgainUnchanged)
{
    for (const int n : {1, 35, 57, 70, 99, 100}) {
        SCOPED_TRACE(n);
        auto form = MakeForm();
        FillValid(*form);
        form->UpDown1->SetPosition(n);
        form->BitBtn1Click();
        ASSERT_EQ(form->result(), QDialog::Accepted);
        // Compared exactly, without a tolerance: the stored value has to be the very double that n
        // / 100.0 gives.
        EXPECT_EQ(Stored().Threshold(), n / 100.0);

        auto again = MakeForm();
        again->FormShow();
        // The way back has to round: 0.57 * 100 is 56.99999999999999 in doubles, so cutting off
        // the fraction would show 56 for a stored 57.
        EXPECT_EQ(again->Edit6->text(), QString::number(n));
        EXPECT_EQ(again->UpDown1->Position(), n);
    }
}

TEST_F(ConfigDialog, ShowsTheStoredRecordAndWritesBackWhatItShows)
{
    Config stored;
    stored.SetMantisUser("jsmith");
    stored.SetDbUser("mantis");
    stored.SetDbPassword("pa ss");
    stored.SetDbServer("db.example.org");
    stored.SetDbName("bugtracker");
    stored.SetDbPort(8080);
    stored.SetThreshold(0.755);
    // These two flags belong to the check boxes that are disabled in the dialog. The user cannot
    // change them, so saving has to carry them over from the stored record.
    stored.SetFlags(Config::AutomaticUpdate | Config::DeactivateFeedback);
    Store(stored);
    auto form = MakeForm();

    form->FormShow();

    EXPECT_EQ(form->Edit1->text(), "jsmith");
    EXPECT_EQ(form->Edit3->text(), "pa ss");
    EXPECT_EQ(form->Edit3->displayText(), "*****");
    EXPECT_EQ(form->PortFieldText(), "8080 ");
    EXPECT_EQ(form->Edit6->text(), "75.5");
    // The up-down control holds whole numbers only, so its position is rounded to 76 while the
    // field keeps 75.5. Saving has to use the field's text, or 0.755 would come back as 0.76.
    EXPECT_EQ(form->UpDown1->Position(), 76);
    EXPECT_TRUE(form->CheckBox1->isChecked());
    EXPECT_FALSE(form->CheckBox2->isChecked());
    EXPECT_TRUE(form->CheckBox3->isChecked());
    EXPECT_FALSE(form->CheckBox1->isEnabled());
    EXPECT_FALSE(form->CheckBox3->isEnabled());

    form->Edit1->setText(" "); // spaces are not blank and are kept
    // Spaces at both ends, a star and a letter outside ASCII: the password must be stored
    // unchanged, neither trimmed nor mistaken for the stars on display. The literal is decoded as
    // UTF-8 explicitly.
    form->Edit3->setText(QString::fromUtf8(" p*ss wörd "));
    form->BitBtn1Click();

    ASSERT_EQ(form->result(), QDialog::Accepted);
    const Config saved = Stored();
    EXPECT_EQ(saved.MantisUser(), " ");
    EXPECT_EQ(saved.DbUser(), "mantis");
    EXPECT_EQ(saved.DbPassword(), " p*ss wörd ");
    EXPECT_EQ(saved.DbServer(), "db.example.org");
    EXPECT_EQ(saved.DbName(), "bugtracker");
    EXPECT_EQ(saved.DbPort(), 8080);
    EXPECT_EQ(saved.Threshold(), 0.755);
    EXPECT_EQ(saved.Flags(), Config::AutomaticUpdate | Config::DeactivateFeedback);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(ConfigDialog, CancelSavesNothingAndTheNextShowingHasTheStoredValues)
{
    auto form = MakeForm();
    StrayModalGuard guard(5000);
    // The action is registered before exec(), which then blocks and runs it from its event loop.
    // `look` checks what the dialog shows before the fields are overwritten, and the click on
    // Cancel is what lets exec() return.
    const auto cancelAfter = [&](std::function<void()> look) {
        WhenModal([&, look](QWidget*) {
            look();
            form->Edit1->setText("typed, then abandoned");
            form->CheckBox2->setChecked(true);
            form->BitBtn2->click();
        });
        return form->exec();
    };

    // The first start: empty fields, a blank port, the percentage 60, no boxes.
    EXPECT_EQ(cancelAfter([&] {
                  EXPECT_EQ(form->Edit1->text(), "");
                  EXPECT_EQ(form->PortFieldText(), "     ");
                  EXPECT_EQ(form->Edit6->text(), "60");
                  EXPECT_FALSE(form->CheckBox2->isChecked());
              }),
              QDialog::Rejected);
    EXPECT_FALSE(FileExists("mr.cfg"));
    EXPECT_FALSE(FileExists(autostart_));

    Config stored;
    stored.SetMantisUser("jsmith");
    stored.SetThreshold(0.7);
    Store(stored);
    // Keeps the raw bytes rather than the loaded values. The password block differs from save to
    // save, so even a rewrite with equal values would be noticed.
    const std::string bytes = ReadFile("mr.cfg");
    // The same form is shown again, its widgets still holding the abandoned text and the ticked
    // box. The expected values can only appear if each showing loads the record anew.
    for (int showing = 0; showing < 2; ++showing) {
        EXPECT_EQ(cancelAfter([&] {
                      EXPECT_EQ(form->Edit1->text(), "jsmith");
                      EXPECT_EQ(form->Edit6->text(), "70");
                      EXPECT_FALSE(form->CheckBox2->isChecked());
                  }),
                  QDialog::Rejected);
    }
    EXPECT_EQ(ReadFile("mr.cfg"), bytes);
    EXPECT_FALSE(guard.Fired());
    EXPECT_TRUE(messages_.empty());
}

TEST_F(ConfigDialog, EnterAndEscapePressNeitherButtonAndTheCloseBoxCancels)
{
    auto form = MakeForm();
    // With valid fields OK would succeed, so an Enter that did press it would close the dialog and
    // leave a "mr.cfg". With blank fields it would be refused and the dialog would stay open
    // anyway.
    FillValid(*form);
    StrayModalGuard guard(5000);
    bool openAfterKeys = false;
    WhenModal([&](QWidget*) {
        // By default a QDialog presses its default button on Enter and rejects on Escape. The keys
        // go to a field as well as to the dialog itself, so both ways in are covered.
        for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            SendKey(form->Edit1, key);
            SendKey(form.get(), key);
        }
        // Lets anything the keys may have queued take effect before the visibility is noted;
        // close() follows after that, since it hides the dialog in any event.
        QApplication::processEvents();
        openAfterKeys = form->isVisible();
        form->close();
    });

    EXPECT_EQ(form->exec(), QDialog::Rejected);
    EXPECT_TRUE(openAfterKeys);
    EXPECT_FALSE(guard.Fired());
    EXPECT_FALSE(FileExists("mr.cfg"));
}

TEST_F(ConfigDialog, OkSavesAndUpdatesTheAutostartEntry)
{
    // The entry must start the program that is running, which here is the test executable, so the
    // expected line is computed and not written out.
    const std::string exec = "Exec=" + DesktopExecValue(RunningExecutablePath()) + "\n";
    const struct
    {
        const char* name;
        bool startup;
        std::function<void(const std::string& folder)> before;
        bool accepted;
        std::vector<std::string> messages;
        bool entry; // an entry file afterwards
    } cases[] = {
        {"on writes the entry", true, [](const std::string&) {}, true, {}, true},
        {"off removes it",
         false,
         [](const std::string& f) {
             ASSERT_EQ(UpdateAutostart(true, f, "/x"), AutostartResult::Written);
         },
         true,
         {},
         false},
        {"off without an entry is quiet", false, [](const std::string&) {}, true, {}, false},
        {"a folder that cannot be made is skipped quietly",
         true,
         [](const std::string& f) {
             // A regular file takes the place of the autostart folder, so the folder cannot be
             // created. This counts as no autostart being available: OK goes through without a
             // message.
             std::filesystem::create_directories(std::filesystem::path(f).parent_path());
             std::ofstream(f) << "a regular file in the folder's place";
         },
         true,
         {},
         false},
        {"an entry that cannot be written keeps the dialog open",
         true,
         [](const std::string& f) { std::filesystem::create_directories(f + "/Tagwise.desktop"); },
         false,
         {"Failed to set data for 'Tagwise'"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        // One fixture serves all cases, so the leavings of the case before are cleared first.
        // remove_all copes with a folder as well as with the regular file put in its place.
        std::filesystem::remove_all(autostart_);
        std::filesystem::remove("mr.cfg");
        c.before(autostart_);
        auto form = MakeForm();
        FillValid(*form);
        form->CheckBox2->setChecked(c.startup);
        form->show();

        form->BitBtn1Click();

        EXPECT_EQ(form->isVisible(), !c.accepted);
        EXPECT_EQ(form->result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(messages_, c.messages);
        // Holds for the refused case too: "mr.cfg" is written before the autostart entry, so the
        // flag is stored even when the entry fails and the dialog stays open.
        EXPECT_EQ(Stored().Flags(), c.startup ? Config::StartWithWindows : 0) << "saved first";
        struct stat info
        {
        };
        // A plain existence check would not do: in the last case a directory stands under the
        // entry's name, and it must not count as an entry.
        const bool isFile = ::stat(entry_.c_str(), &info) == 0 && S_ISREG(info.st_mode);
        EXPECT_EQ(isFile, c.entry);
        if (c.entry) {
            EXPECT_NE(ReadFile(entry_).find(exec), std::string::npos) << ReadFile(entry_);
        }
    }
}

TEST_F(ConfigDialog, AStoredFileThatCannotBeReadShowsTheDefaults)
{
    Config stored;
    stored.SetMantisUser("jsmith");
    stored.SetDbPort(3306);
    stored.SetThreshold(0.7);
    Store(stored);
    auto form = MakeForm();
    form->FormShow();
    // Shows that the record had reached the widgets, so the empty values expected below are a
    // reset and not just the state of a new form.
    ASSERT_EQ(form->Edit1->text(), "jsmith");

    ExclusiveFile holder;
    // While this holder has the file open, even for reading only, the dialog's own load of it
    // fails.
    ASSERT_TRUE(holder.Open("mr.cfg", ExclusiveFile::Mode::ReadOnly));
    form->FormShow();

    EXPECT_EQ(messages_, std::vector<std::string>{"Could not open config file!"});
    EXPECT_EQ(form->Edit1->text(), "");
    // A file that cannot be opened differs from a first start: the port shows 0 and the percentage
    // 0, where a missing file gives a blank port and the proposal of 60.
    EXPECT_EQ(form->PortFieldText(), "0    ");
    EXPECT_EQ(form->Edit6->text(), "0");
}

// The option stored as StartWithWindows speaks of this platform, and every
// box shows its whole caption.
TEST_F(ConfigDialog, TheChecksReadWholeAndStartupSpeaksOfTheDesktopSession)
{
    auto form = MakeForm();
    EXPECT_EQ(form->CheckBox2->text(), "Start &with the desktop session");
    for (const QCheckBox* box : {form->CheckBox1, form->CheckBox2, form->CheckBox3}) {
        EXPECT_LE(box->sizeHint().width(), box->width()) << box->text().toStdString() << " is cut";
    }
}

TEST_F(ConfigDialog, TheTrackerAddressIsCheckedAfterTheDesignedFieldsAndStoredWithASlash)
{
    const struct
    {
        const char* typed;
        const char* stored; // null: refused, the dialog stays open
    } cases[] = {
        {"https://tracker.example.com/mantis", "https://tracker.example.com/mantis/"},
        {"http://tracker.example.com/mantis/", "http://tracker.example.com/mantis/"},
        {"", ""},
        {"tracker.example.com/mantis", nullptr},
        {"ftp://tracker.example.com/mantis/", nullptr},
        {"https://tracker.example.com/my mantis/", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        messages_.clear();
        std::filesystem::remove("mr.cfg");
        std::filesystem::remove(ProgramSettings::FileName);
        auto form = MakeForm();
        FillValid(*form);
        form->Edit7->setText(c.typed);
        form->CheckBox4->setChecked(true);
        form->show();

        form->BitBtn1Click();

        // A null `stored` marks a refused address. Neither file may exist then, so the address has
        // to be checked before the first of them is saved.
        if (c.stored == nullptr) {
            ASSERT_EQ(messages_.size(), 1u);
            EXPECT_NE(messages_[0].find("http:// or https://"), std::string::npos);
            EXPECT_EQ(form->focusWidget(), form->Edit7);
            EXPECT_TRUE(form->isVisible());
            EXPECT_FALSE(FileExists("mr.cfg"));
            EXPECT_FALSE(FileExists(ProgramSettings::FileName));
            continue;
        }
        EXPECT_EQ(messages_, std::vector<std::string>{});
        EXPECT_FALSE(form->isVisible());
        // The slash is added to the field as well as to the stored address, so the two agree after
        // OK.
        EXPECT_EQ(form->Edit7->text().toStdString(), c.stored);
        ProgramSettings settings;
        EXPECT_TRUE(settings.Load());
        EXPECT_EQ(settings.TrackerAddress(), c.stored);
        EXPECT_TRUE(settings.DesktopNotifications());
        EXPECT_EQ(Stored().MantisUser(), "jsmith");
    }

    // A blank designed field is still reported first, a bad address or not.
    messages_.clear();
    auto form = MakeForm();
    FillValid(*form);
    form->Edit5->clear();
    form->Edit7->setText("ftp://x/");
    form->show();
    form->BitBtn1Click();
    EXPECT_EQ(messages_, std::vector<std::string>{"Mantis Database Name can not be blank!"});
}

TEST_F(ConfigDialog, TheWebGroupSitsBelowTheDesignedOnesAndShowsTheStoredSettings)
{
    auto form = MakeForm();
    EXPECT_EQ(form->size(), QSize(665, 297 + 89 + 89));
    const QRect group = form->GroupBox5->geometry();
    for (const QGroupBox* designed :
         {form->GroupBox1, form->GroupBox2, form->GroupBox3, form->GroupBox4}) {
        EXPECT_GE(group.top(), designed->geometry().bottom());
    }
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so a greater y means
    // that the button starts wholly below the group.
    EXPECT_GT(form->BitBtn1->y(), group.bottom());
    EXPECT_TRUE(form->rect().contains(form->BitBtn1->geometry()));
    EXPECT_FALSE(form->CheckBox4->isChecked()) << "off by default";

    // Saved after the form was built and before it is shown, so the values can only get into the
    // widgets through the showing.
    ProgramSettings settings;
    ASSERT_TRUE(settings.SetTrackerAddress("https://t.example/m/"));
    settings.SetDesktopNotifications(true);
    ASSERT_TRUE(settings.Save());
    form->show();
    EXPECT_EQ(form->Edit7->text(), "https://t.example/m/");
    EXPECT_TRUE(form->CheckBox4->isChecked());
    // And "mr.cfg", missing here, is not made by showing.
    EXPECT_FALSE(FileExists("mr.cfg"));
}

TEST_F(ConfigDialog, MrCfgKeepsItsLayoutWhenTheNewSettingsAreSaved)
{
    auto form = MakeForm();
    FillValid(*form);
    form->show();
    form->BitBtn1Click();
    const std::string withoutAddress = ReadFile("mr.cfg");
    // Removes the first result, so the second save starts without a file just as the first one
    // did.
    std::filesystem::remove("mr.cfg");

    auto again = MakeForm();
    FillValid(*again);
    again->Edit7->setText("https://tracker.example.com/");
    again->CheckBox4->setChecked(true);
    again->show();
    again->BitBtn1Click();
    // The password block differs per save; everything around it is the same.
    const std::string withAddress = ReadFile("mr.cfg");
    EXPECT_EQ(withAddress.size(), withoutAddress.size());
    // Compares the last 40 bytes, so both files need at least that many: with fewer, the unsigned
    // subtraction wraps around and substr throws.
    EXPECT_EQ(withAddress.substr(withAddress.size() - 40),
              withoutAddress.substr(withoutAddress.size() - 40));
}

TEST_F(ConfigDialog, MrCfgSavedButTheSettingsFileNotIsTold)
{
    ProgramSettings old;
    ASSERT_TRUE(old.Save());
    // Read-only, so the dialog can still load the settings but not write them. These mode bits do
    // not bind a process running as root, so the test needs an ordinary user.
    ASSERT_EQ(::chmod(ProgramSettings::FileName, 0444), 0);
    auto form = MakeForm();
    FillValid(*form);
    form->Edit7->setText("https://tracker.example.com/");
    form->show();
    form->BitBtn1Click();
    EXPECT_EQ(messages_, std::vector<std::string>{"Could not open settings file!"});
    // "mr.cfg" is saved before the settings file, so the account is kept although the second save
    // fails.
    EXPECT_EQ(Stored().MantisUser(), "jsmith");
    EXPECT_FALSE(form->isVisible()) << "closes with OK, as after a failed save of mr.cfg";
}

TEST_F(ConfigDialog, TheTestButtonWorksOffTheWindowsThreadAndSavesNothing)
{
    // Nothing listens on port 1 of this machine: the connection is refused.
    auto form = MakeForm();
    FillValid(*form);
    form->Edit4->setText("127.0.0.1");
    form->MaskEdit1->setText("1");
    form->show();
    StrayModalGuard guard(20000);

    form->BitBtn3->click();
    EXPECT_TRUE(form->AccountTestRunning());
    EXPECT_FALSE(form->BitBtn3->isEnabled()) << "one test at a time";
    QElapsedTimer clock;
    clock.start();
    // Events have to be processed while waiting, because the end of the test reaches the dialog
    // through them. The limit of 15 seconds lies below the guard's 20, so a test that hangs fails
    // on the checks that follow.
    while (form->AccountTestRunning() && clock.elapsed() < 15000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_FALSE(form->AccountTestRunning());
    EXPECT_TRUE(form->BitBtn3->isEnabled());
    ASSERT_EQ(messages_.size(), 1u);
    // rfind with position 0 can match only at the very start, so this means "begins with" without
    // searching the rest of the report.
    EXPECT_EQ(
        messages_[0].rfind("Failed: Connect to 127.0.0.1:1, database bugtracker, as mantis", 0), 0u)
        << messages_[0];
    EXPECT_NE(messages_[0].find("does not work"), std::string::npos);
    // "secret" is the password set by FillValid; the report names the server, the database and the
    // user, but must not show the password.
    EXPECT_EQ(messages_[0].find("secret"), std::string::npos);
    EXPECT_FALSE(FileExists("mr.cfg"));
    EXPECT_FALSE(FileExists(ProgramSettings::FileName));
    EXPECT_TRUE(form->isVisible());
}

// Exit while a test waits for a server that takes the connection and never
// greets (the connect timeout, then the read timeouts: minutes): the dialog
// goes at once, and the test is left to end on its own.
TEST_F(ConfigDialog, ExitDuringAnAccountTestDoesNotWaitForIt)
{
    uint16_t port = 0;
    // The kernel completes connections to a listening socket by itself, up to its backlog. The
    // client therefore gets through and then waits for a greeting that does not come.
    const int silent = ListenOnLoopback(1, port); // never accepts
    auto form = MakeForm();
    FillValid(*form);
    form->Edit4->setText("127.0.0.1");
    form->MaskEdit1->setText(QString::number(port));
    form->show();
    form->BitBtn3->click();
    ASSERT_TRUE(form->AccountTestRunning());
    QThread::msleep(200); // well into the connect
    // Checked again after the pause: if the test had already ended, destroying the form would
    // prove nothing about waiting.
    ASSERT_TRUE(form->AccountTestRunning());

    QElapsedTimer clock;
    clock.start();
    // Destroys the dialog while its test is still running; the time measured is that of the
    // destructor.
    form.reset();
    EXPECT_LT(clock.elapsed(), 3000) << "the dialog waited for the test";
    // The server goes: the abandoned test ends, and nobody is told.
    ::close(silent);
    // Gives the abandoned test time to notice the closed connection and end. Processing events
    // then delivers anything it may have posted, and that must not produce a message once the
    // dialog is gone.
    QThread::msleep(300);
    QApplication::processEvents();
    EXPECT_EQ(messages_, std::vector<std::string>{});
}

TEST_F(ConfigDialog, TheLinkSecurityRoundTripsThroughTheSettingsFile)
{
    auto fresh = MakeForm();
    fresh->show();
    EXPECT_EQ(fresh->ComboBox1->currentIndex(), 0) << "preferred by default";
    EXPECT_FALSE(fresh->Edit8->isEnabled());
    EXPECT_GE(fresh->GroupBox6->y(), fresh->GroupBox5->geometry().bottom());
    EXPECT_GT(fresh->BitBtn1->y(), fresh->GroupBox6->geometry().bottom());
    fresh->hide();

    const struct
    {
        int index;
        TlsMode mode;
        const char* caFile;
    } cases[] = {
        {0, TlsMode::Preferred, ""},
        {1, TlsMode::Required, ""},
        {2, TlsMode::Verified, ""},
        {2, TlsMode::Verified, "/home/me/our ca.pem"},
        // Kept while unused, so choosing verified again brings it back.
        {1, TlsMode::Required, "/home/me/our ca.pem"},
    };
    // The settings file stays from one case to the next, so each OK also has to replace the
    // earlier mode and path, as in the step from an empty path to a set one.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(TlsModeName(c.mode)) + " " + c.caFile);
        auto form = MakeForm();
        FillValid(*form);
        form->show();
        form->ComboBox1->setCurrentIndex(c.index);
        EXPECT_EQ(form->Edit8->isEnabled(), c.mode == TlsMode::Verified);
        // In the last case the field is disabled at this point. setText still fills it, and the
        // path has to be saved although the chosen mode does not use it.
        form->Edit8->setText(c.caFile);
        form->BitBtn1Click();
        EXPECT_EQ(messages_, std::vector<std::string>{});
        ProgramSettings settings;
        EXPECT_TRUE(settings.Load());
        EXPECT_EQ(settings.Tls(), c.mode);
        EXPECT_EQ(settings.TlsCaFile(), c.caFile);
        // The link mode belongs in the settings file alone, so its key must not turn up in
        // "mr.cfg".
        EXPECT_EQ(ReadFile("mr.cfg").find("db_tls"), std::string::npos);

        auto again = MakeForm();
        again->show();
        EXPECT_EQ(again->ComboBox1->currentIndex(), c.index);
        EXPECT_EQ(again->Edit8->text().toStdString(), c.caFile);
        EXPECT_EQ(again->Edit8->isEnabled(), c.mode == TlsMode::Verified);
    }
}

TEST_F(ConfigDialog, TheTestButtonUsesTheLinkSecurityAsChosen)
{
    const struct
    {
        int index;
        const char* start; // of the report
    } cases[] = {
        // The fake server offers no TLS: preferred goes on in plain ...
        {0, "OK: Connect to 127.0.0.1:"},
        // ... and the modes that insist are refused with the reason.
        {1, "Failed: Connect to 127.0.0.1:"},
        {2, "Failed: Connect to 127.0.0.1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        messages_.clear();
        // Each case gets its own server, whose port is entered in the dialog below, so no case
        // meets a connection left over from the one before.
        ServerWithoutTls server;
        auto form = MakeForm();
        FillValid(*form);
        form->show();
        form->Edit4->setText("127.0.0.1");
        form->MaskEdit1->setText(QString::number(server.port));
        form->ComboBox1->setCurrentIndex(c.index);
        StrayModalGuard guard(20000);
        form->BitBtn3->click();
        QElapsedTimer clock;
        clock.start();
        while (form->AccountTestRunning() && clock.elapsed() < 15000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].rfind(c.start, 0), 0u) << messages_[0];
        // Compares two truth values: the reason has to be in the report for both strict modes and
        // has to be absent for the preferred one.
        EXPECT_EQ(messages_[0].find("the server does not offer TLS") != std::string::npos,
                  c.index != 0)
            << messages_[0];
        EXPECT_FALSE(FileExists(ProgramSettings::FileName)) << "the test saves nothing";
    }
}

TEST_F(ConfigDialog, TheDatabaseGroupSaysWhereThePasswordsKeyIsKept)
{
    const std::string keys = DefaultKeyFolder();
    unsigned char key[PasswordKeySize] = {};
    ASSERT_TRUE(MakePasswordKey(key));
    const struct
    {
        std::function<void()> place;
        // The expected text is the full one. The label itself may show it shortened, so the loop
        // compares it with the tooltip.
        QString text;
    } cases[] = {
        {[&] { UseKeyFile(keys); }, "Password key: in a file in " + QString::fromStdString(keys)},
        {[&] { AwaitKeyringKey(keys); }, "Password key: waiting for the desktop's keyring"},
        {[&] { UseKeyringKey(keys, key); }, "Password key: in the desktop's keyring"},
    };
    auto form = MakeForm();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        c.place();
        // The same form is used throughout, so each showing has to ask anew where the key is kept.
        form->FormShow(); // also at the first start, before "mr.cfg" exists
        EXPECT_EQ(form->Label12->toolTip(), c.text);
        // Within the group's frame, under the port, cut to fit when long.
        EXPECT_EQ(form->Label12->parentWidget(), form->GroupBox1);
        // The label's geometry is relative to the group, its parent, whose last row is height - 1;
        // the comparison keeps the label inside it.
        EXPECT_LE(form->Label12->geometry().bottom(), form->GroupBox1->height() - 1);
        EXPECT_GE(form->Label12->y(), form->MaskEdit1->geometry().bottom());
        EXPECT_LE(form->Label12->fontMetrics().horizontalAdvance(form->Label12->text()),
                  form->Label12->width());
    }
    // The place of the key is set through free functions and outlives the form, so the keyring key
    // is dropped again for the tests that follow.
    ForgetKeyringKey();
}

// A settings file that cannot say how the link is protected shows the mode
// that OK will write, "verified", the strictest; only OK writes it.
TEST_F(ConfigDialog, ADamagedLinkSettingShowsAndWritesVerifiedOnlyOnOk)
{
    const struct
    {
        const char* name;
        std::string content;
        int index; // in the choice
    } cases[] = {
        {"missing", "", 0},
        {"an unknown mode", "version=1\ndb_tls=none\n", 2},
        {"no version line", "db_tls=preferred\n", 2},
        {"too big", "version=1\ndb_tls=preferred\n" + std::string(70000, '#'), 2},
        {"a known stronger mode, damaged elsewhere", "version=1\ndb_tls=verified\njunk\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(ProgramSettings::FileName);
        if (!c.content.empty()) {
            std::ofstream(ProgramSettings::FileName, std::ios::binary) << c.content;
        }
        auto form = MakeForm();
        FillValid(*form);
        form->show();
        EXPECT_EQ(form->ComboBox1->currentIndex(), c.index);
        form->BitBtn2Click();
        // After Cancel the file exists exactly if the case had written it, so a missing one is not
        // created either.
        EXPECT_EQ(FileExists(ProgramSettings::FileName), !c.content.empty());
        if (!c.content.empty()) {
            EXPECT_EQ(ReadFile(ProgramSettings::FileName), c.content) << "Cancel writes nothing";
        }
        form->show();
        form->BitBtn1Click();
        ProgramSettings stored;
        // OK has replaced the damaged content with a file that loads without an error.
        EXPECT_TRUE(stored.Load());
        // Relies on the TlsMode values having the same order as the entries of the choice:
        // Preferred 0, Required 1, Verified 2.
        EXPECT_EQ(static_cast<int>(stored.Tls()), c.index);
        EXPECT_EQ(messages_, std::vector<std::string>{}) << "the dialog shows the mode; no message";
    }
}

// The link's settings, like the account, are read when the program connects:
// the link group says so, inside the dialog's fixed size.
TEST_F(ConfigDialog, TheLinkGroupSaysItsSettingsApplyAtTheNextStart)
{
    auto form = MakeForm();
    form->show();
    EXPECT_EQ(form->size(), QSize(665, 297 + 89 + 89));
    const QLabel* note = nullptr;
    // Finds the note by its English wording, so no translation may be installed while this test
    // runs.
    for (const QLabel* label : form->GroupBox6->findChildren<QLabel*>()) {
        if (label->text().contains("next start")) {
            note = label;
        }
    }
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(form->GroupBox6->rect().contains(note->geometry()));
    // Its text fits its place, and it covers no control of the group.
    EXPECT_LE(note->heightForWidth(note->width()), note->height());
    for (const QWidget* control : std::initializer_list<const QWidget*>{
             form->Label9, form->ComboBox1, form->Label11, form->Edit8}) {
        EXPECT_FALSE(note->geometry().intersects(control->geometry()));
    }
    // The longest choice still shows whole.
    EXPECT_GE(form->ComboBox1->width(), form->ComboBox1->sizeHint().width());
}
