#include "ui/UnitPrincipal.h"

#include "ModalDriver.h"
#include "ServerWithoutTls.h"
#include "ShownToolTip.h"
#include "UrlCapture.h"
#include "db/UnitData.h"
#include "engine/BugSummaries.h"
#include "engine/ProgramStatus.h"
#include "engine/ScanTick.h"
#include "platform/FolderInstance.h"
#include "platform/LinkSecurity.h"
#include "platform/gui/Artwork.h"
#include "platform/gui/TrayIcon.h"
#include "storage/Config.h"
#include "storage/ProgramSettings.h"
#include "ui/RecommendationListFilter.h"
#include "ui/RecommendationListMenu.h"
#include "ui/UnitConfigApp.h"
#include "ui/UnitRecommendation.h"
#include "unit/FakeMantisServer.h"
#include "unit/MessageCapture.h"
#include "unit/TempFolder.h"
#include "unit/WaitFor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A fresh window in a fresh working folder, so each test has its own log.
class Form1Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/form1-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        Form1 = new TForm1;
        Form1->SetGridHeaders();
    }
    void TearDown() override
    {
        delete Form1;
        Form1 = nullptr;
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

    static std::string DecimalPoint() { return QLocale::system().decimalPoint().toStdString(); }

    std::filesystem::path folder_;
    std::filesystem::path previous_;
};

bool SameImage(const QIcon& a, const QIcon& b)
{
    return a.pixmap(16, 16).toImage() == b.pixmap(16, 16).toImage();
}

TEST_F(Form1Test, IsBuiltHiddenAsASmallSizeableToolWindow)
{
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_EQ(Form1->windowTitle(), QStringLiteral("View Recommended Bugs"));
    EXPECT_EQ(Form1->size(), QSize(575, 244));
    // It starts at the designed size and can be made bigger or smaller.
    EXPECT_LT(Form1->minimumSize().width(), 575);
    EXPECT_LT(Form1->minimumSize().height(), 244);
    EXPECT_GT(Form1->maximumSize().width(), 575);
    const Qt::WindowFlags flags = Form1->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(Form1->testAttribute(Qt::WA_QuitOnClose));

    EXPECT_EQ(Form1->Timer1->interval(), 60000);
    EXPECT_FALSE(Form1->Timer1->isActive());
    EXPECT_EQ(Form1->lista1.Count(), 0);
    EXPECT_EQ(Form1->lista2.Count(), 0);
}

TEST_F(Form1Test, GridHasItsTitledColumnsAndOneEmptyCurrentRow)
{
    QTableView* grid = Form1->StringGrid1;
    EXPECT_EQ(grid->geometry(), QRect(0, 0, 577, 241));
    ASSERT_EQ(grid->model()->columnCount(), 7);
    const int widths[] = {70, 70, 48, 134, 148, 80, 240};
    const char* titles[] = {"Your Bug", "Bug Recomm", "%", "Username", "E-Mail", "Date", "Summary"};
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(grid->columnWidth(column), widths[column]);
        EXPECT_EQ(Form1->Cell(column, 0), QString::fromUtf8(titles[column]));
    }
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 17);
    // The designed widths fit; a column the user widens by dragging its
    // title's edge brings the horizontal bar.
    EXPECT_EQ(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(Form1->RowCount(), 2);
    EXPECT_EQ(Form1->Row(), 1);
    EXPECT_EQ(Form1->Col(), 0);
}

TEST_F(Form1Test, TrayIconAndMenuAreSetUp)
{
    TTrayIcon* tray = Form1->TrayIcon1;
    // The menu's name first, then what the program is doing.
    EXPECT_EQ(tray->Hint(), QStringLiteral("Tagwise Menu\nStarting"));
    EXPECT_EQ(tray->IconIndex(), 0);
    EXPECT_EQ(tray->AnimateInterval(), 200);
    EXPECT_FALSE(tray->Animate());
    EXPECT_TRUE(tray->Visible());
    EXPECT_EQ(tray->Icons().size(), 8);
    EXPECT_EQ(tray->PopupMenu(), Form1->PopupMenu1);

    const QList<QAction*> items = Form1->PopupMenu1->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], Form1->View1);
    EXPECT_EQ(items[1], Form1->Options1);
    EXPECT_EQ(items[2], Form1->Exit1);
    EXPECT_EQ(Form1->View1->text(), QStringLiteral("&View"));
    EXPECT_EQ(Form1->Options1->text(), QStringLiteral("&Options"));
    EXPECT_EQ(Form1->Exit1->text(), QStringLiteral("&Exit"));
    const QList<QIcon> images = MenuImages();
    EXPECT_TRUE(SameImage(Form1->View1->icon(), images[4]));
    EXPECT_TRUE(SameImage(Form1->Options1->icon(), images[2]));
    EXPECT_TRUE(SameImage(Form1->Exit1->icon(), images[0]));
}

TEST_F(Form1Test, RefreshWithoutLogKeepsTheRowsAndSelectsTheLast)
{
    Form1->RefreshRecommendedList();
    EXPECT_EQ(Form1->RowCount(), 2);
    EXPECT_EQ(Form1->Row(), 1);
    for (int column = 0; column < 6; ++column) {
        EXPECT_TRUE(Form1->Cell(column, 1).isEmpty());
    }
}

TEST_F(Form1Test, RefreshWritesOneRowPerRecordInFileOrderAndSelectsTheNewest)
{
    Form1->AppendRecommendation(12, 34, 0.5, "alice", "alice@example.org");
    Form1->AppendRecommendation(-5, 2147483647, static_cast<double>(0.3f), "", "");
    Form1->AppendRecommendation(12, 34, 1.0, "b\xc3\xb6rje", "b@example.org");
    Form1->StringGrid1->setCurrentIndex(Form1->StringGrid1->model()->index(0, 3));

    Form1->RefreshRecommendedList();

    EXPECT_EQ(Form1->RowCount(), 4);
    EXPECT_EQ(Form1->Row(), 3);
    EXPECT_EQ(Form1->Col(), 3); // the current column stays
    const std::string point = DecimalPoint();
    // The similarity at a glance; exact in the cell's tooltip.
    const std::string rows[3][5] = {{"12", "34", "50 %", "alice", "alice@example.org"},
                                    {"-5", "2147483647", "30 %", "", ""},
                                    {"12", "34", "100 %", "b\xc3\xb6rje", "b@example.org"}};
    for (int row = 1; row <= 3; ++row) {
        for (int column = 0; column < 5; ++column) {
            EXPECT_EQ(Form1->Cell(column, row).toStdString(), rows[row - 1][column])
                << "row " << row << " column " << column;
        }
        EXPECT_FALSE(Form1->Cell(5, row).isEmpty()); // the date
    }
    EXPECT_EQ(
        ShownToolTip(Form1->StringGrid1->model()->index(1, 2).data(Qt::ToolTipRole).toString())
            .toStdString(),
        "30" + point + "0000011920929%");
    // A cell too narrow for its text still tells it whole.
    const QModelIndex email = Form1->StringGrid1->model()->index(0, 4);
    EXPECT_EQ(ShownToolTip(email.data(Qt::ToolTipRole).toString()),
              QStringLiteral("alice@example.org"));
}

// Handler names and e-mails come from the tracker: Qt would render one that
// looks like HTML, so the list's and the notice's tooltips show them as they are.
TEST_F(Form1Test, TooltipsShowTheTrackersTextsAsTheyAre)
{
    const struct
    {
        const char* name;
        const char* email;
    } cases[] = {
        {"<b>carol</b>", "carol@example.org"},
        {"R&D <i>team</i>", "<u>rd</u>@example.org"},
        {"dave", "<img src=\"x\">dave@example.org"},
        {"  spaced  out  ", "a&amp;b@example.org"},
    };
    TRecommendation notice;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form1->AppendRecommendation(12, 34, 0.5, c.name, c.email);
        Form1->RefreshRecommendedList();
        const QAbstractItemModel* list = Form1->StringGrid1->model();
        const int newest = Form1->Row() - 1;
        EXPECT_EQ(ShownToolTip(list->index(newest, 3).data(Qt::ToolTipRole).toString()),
                  QString::fromUtf8(c.name));
        EXPECT_EQ(ShownToolTip(list->index(newest, 4).data(Qt::ToolTipRole).toString()),
                  QString::fromUtf8(c.email));
        notice.SetHandlerName(c.name);
        notice.SetHandlerEmail(c.email);
        EXPECT_EQ(ShownToolTip(notice.Edit2->toolTip()), QString::fromUtf8(c.name));
        EXPECT_EQ(ShownToolTip(notice.Edit3->toolTip()), QString::fromUtf8(c.email));
    }
}

// The row's bug id tells what that bug is about: read for the rows on screen
// (not the whole log), once for the run, and shown as it is.
TEST_F(Form1Test, TheBugIdsTooltipIsItsSummaryReadForTheRowsShown)
{
    // Ids 101 to 200, newest at the bottom; 150 is gone from the tracker.
    for (int32_t id = 101; id <= 200; ++id) {
        Form1->AppendRecommendation(1, id, 0.5, "carol", "carol@example.org");
    }
    std::vector<std::vector<int32_t>> statements;
    Form1->Summaries()->mayRead = [] { return true; }; // as on a connected link
    Form1->Summaries()->SetThreadStarter([](std::function<void()> body) {
        body(); // the read ends before the thread would have started
        return std::thread();
    });
    Form1->Summaries()->SetReader([&](const std::vector<int32_t>& ids) {
        statements.push_back(ids);
        std::map<int32_t, std::string> found;
        for (const int32_t id : ids) {
            if (id != 150) {
                found[id] = "<b>Bug</b> " + std::to_string(id) + " & co";
            }
        }
        return found;
    });
    const QAbstractItemModel* list = Form1->StringGrid1->model();
    const auto tip = [&](int row) {
        return ShownToolTip(list->index(row - 1, 1).data(Qt::ToolTipRole).toString());
    };

    Form1->View1Click();
    ASSERT_TRUE(WaitFor([&] { return !statements.empty() && tip(100) != "200"; }));
    EXPECT_EQ(tip(100), "<b>Bug</b> 200 & co");
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_LT(statements[0].size(), 20u) << "only the rows on screen";
    EXPECT_EQ(statements[0].back(), 200);
    EXPECT_EQ(tip(1), "101") << "not read: the id itself, as before";

    // Scrolled to the top: those rows are read; back at the bottom, nothing again.
    Form1->SetRow(1);
    ASSERT_TRUE(WaitFor([&] { return tip(1) != "101"; }));
    EXPECT_EQ(tip(1), "<b>Bug</b> 101 & co");
    Form1->SetRow(50);
    ASSERT_TRUE(WaitFor([&] { return tip(50) != "150" || statements.size() == 3; }));
    EXPECT_EQ(tip(50), "150") << "a bug that is gone shows nothing extra";
    const std::size_t reads = statements.size();
    Form1->SetRow(100);
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(statements.size(), reads) << "kept for the run";
}

TEST_F(Form1Test, ViewShowsTheListAndAddsNewRecordsAtTheBottom)
{
    Form1->View1->trigger();
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(Form1->RowCount(), 2);
    EXPECT_EQ(Form1->Row(), 1);

    // A recommendation made while the list is open, then View again: the
    // same window, refreshed, the new row selected.
    Form1->AppendRecommendation(7, 8, 0.75, "carol", "carol@example.org");
    Form1->View1->trigger();
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(Form1->RowCount(), 2);
    EXPECT_EQ(Form1->Row(), 1);
    EXPECT_EQ(Form1->Cell(3, 1), QStringLiteral("carol"));
    int listWindows = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        listWindows += qobject_cast<TForm1*>(window) != nullptr && window->isVisible();
    }
    EXPECT_EQ(listWindows, 1);

    Form1->AppendRecommendation(9, 10, 0.8, "dave", "dave@example.org");
    Form1->RefreshRecommendedList();
    EXPECT_EQ(Form1->RowCount(), 3);
    EXPECT_EQ(Form1->Row(), 2);
}

TEST_F(Form1Test, CloseBoxHidesAndKeepsTheRows)
{
    Form1->AppendRecommendation(1, 2, 0.9, "erin", "erin@example.org");
    Form1->View1->trigger();
    ASSERT_TRUE(Form1->isVisible());
    Form1->close();
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_EQ(Form1->Cell(3, 1), QStringLiteral("erin"));
}

TEST_F(Form1Test, OptionsShowsTheConfigurationDialogModally)
{
    TForm2 dialog;
    Form2 = &dialog;
    StrayModalGuard guard;
    bool shown = false;
    WhenModalOf<TForm2>([&](TForm2* modal) {
        shown = modal == &dialog;
        modal->reject();
    });
    Form1->Options1->trigger();
    Form2 = nullptr;
    EXPECT_TRUE(shown);
    EXPECT_FALSE(guard.Fired());
}

TEST_F(Form1Test, ExitEndsTheMessageLoop)
{
    QTimer::singleShot(0, Form1, [] { Form1->Exit1->trigger(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

// Without a tray the list stands in for it: an ordinary window with a menu
// of its own that a close box minimises; once a tray comes, it is the small
// tool window again.
TEST_F(Form1Test, WithoutATrayTheListIsAnOrdinaryWindowUntilATrayComes)
{
    Form1->WatchTray(1);
    QDeadlineTimer deadline(5000);
    while (!Form1->isVisible() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(Form1->isVisible());
    EXPECT_TRUE(Form1->WithoutTray());
    EXPECT_EQ(Form1->windowFlags() & Qt::WindowType_Mask, Qt::Window);
    EXPECT_TRUE(Form1->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(Form1->MenuBar1->isVisible());
    ASSERT_EQ(Form1->MenuBar1->actions().size(), 1);
    const QMenu* programMenu = Form1->MenuBar1->actions().constFirst()->menu();
    ASSERT_NE(programMenu, nullptr);
    EXPECT_EQ(programMenu->actions(),
              (QList<QAction*>{Form1->View1, Form1->Options1, Form1->Exit1}));
    const int bar = Form1->MenuBar1->height();
    EXPECT_GT(bar, 0);
    EXPECT_EQ(Form1->size(), QSize(575, 244 + bar));
    EXPECT_EQ(Form1->StringGrid1->pos(), QPoint(0, bar));

    Form1->close();
    EXPECT_TRUE(Form1->isVisible()) << "hidden with no tray to bring it back";
    EXPECT_TRUE(Form1->isMinimized());
    Form1->View1->trigger();
    EXPECT_FALSE(Form1->isMinimized());

    emit Form1->TrayIcon1->TrayPresenceChanged(true);
    EXPECT_FALSE(Form1->WithoutTray());
    EXPECT_TRUE(Form1->isVisible()) << "the window the user looks at stays";
    EXPECT_EQ(Form1->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_FALSE(Form1->MenuBar1->isVisible());
    EXPECT_EQ(Form1->size(), QSize(575, 244));
    EXPECT_EQ(Form1->StringGrid1->pos(), QPoint(0, 0));
    Form1->close();
    EXPECT_FALSE(Form1->isVisible());
}

// Qt closes every window when the program ends; the window that stands in
// for the tray must not turn that close down as it does the user's.
TEST_F(Form1Test, ExitEndsTheMessageLoopWithoutATray)
{
    Form1->WatchTray(1);
    QTimer::singleShot(200, Form1, [] { Form1->Exit1->trigger(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(Form1->WithoutTray());
}

// A second start asks for the list while a message box is open: the list
// shows, and the box stays the modal window, open.
TEST_F(Form1Test, SecondStartShowsTheListBelowAnOpenModalWindow)
{
    StrayModalGuard guard;
    bool listShown = false;
    bool boxStillModal = false;
    WhenModalOf<QMessageBox>([&](QMessageBox* box) {
        Form1->ShowListOnRequest({});
        listShown = Form1->isVisible();
        boxStillModal = QApplication::activeModalWidget() == box && box->isVisible();
        box->accept();
    });
    QMessageBox::information(nullptr, QStringLiteral("tagwise"), QStringLiteral("busy"));
    EXPECT_TRUE(listShown);
    EXPECT_TRUE(boxStillModal);
    EXPECT_FALSE(guard.Fired());
}

TEST_F(Form1Test, ScanIsShownThroughTheTrayIconTheNoticeAndTheGrid)
{
    TRecommendation notice;
    Recommendation = &notice;
    TTrayIcon* tray = Form1->TrayIcon1;

    Form1->StartAnimation();
    EXPECT_TRUE(tray->Animate());
    tray->SetIconIndex(5); // wherever the animation had got to

    StrayModalGuard guard;
    QStringList fields;
    WhenModalOf<TRecommendation>([&](TRecommendation* modal) {
        for (QLineEdit* edit :
             {modal->Edit1, modal->Edit2, modal->Edit3, modal->Edit4, modal->Edit5}) {
            fields << edit->text();
        }
        modal->BitBtn1Click();
    });
    Form1->ShowNotice("carol", "carol@example.net", "12", "34", "50%");
    Recommendation = nullptr;
    EXPECT_FALSE(guard.Fired());
    EXPECT_EQ(fields, QStringList({"34", "carol", "carol@example.net", "50%", "12"}));
    EXPECT_TRUE(tray->Animate()); // until the notice has been closed

    Form1->StopAnimation();
    EXPECT_FALSE(tray->Animate());
    EXPECT_EQ(tray->IconIndex(), 0);

    Form1->AppendRecommendation(12, 34, 0.5, "carol", "carol@example.net");
    Form1->RefreshList();
    EXPECT_EQ(Form1->RowCount(), 2);
    EXPECT_EQ(Form1->Cell(3, 1), QStringLiteral("carol"));
}

// A data module whose server refuses every connection, so each tick fails at
// its first query.
class FailingTickTest : public Form1Test
{
protected:
    void SetUp() override
    {
        Form1Test::SetUp();
        Config config;
        config.SetMantisUser("alice");
        config.SetThreshold(0.5);
        ASSERT_TRUE(config.Save("mr.cfg"));
        module_.ZConnection1.SetHostName("127.0.0.1");
        module_.ZConnection1.SetPort(1);
        DataModule1 = &module_;
    }
    void TearDown() override
    {
        DataModule1 = nullptr;
        Form1Test::TearDown();
    }

    TDataModule1 module_;
};

// The failure is shown while the timer rests, and the timer is armed again
// once the error box is closed: a server that stays down gives one box at a
// time, never a pile of them.
TEST_F(FailingTickTest, FailedTickIsShownThenTheTimerIsArmedAgain)
{
    StrayModalGuard guard;
    bool shown = false;
    bool timerOnWhileShown = true;
    WhenModalOf<QMessageBox>([&](QMessageBox* box) {
        shown = box->icon() == QMessageBox::Critical && !box->text().isEmpty();
        timerOnWhileShown = Form1->Timer1->isActive();
        box->done(QMessageBox::Ok);
    });
    Form1->Timer1->start();
    Form1->Timer1Timer();
    EXPECT_FALSE(Form1->Timer1->isActive());
    // The loads run on a worker; the tick ends back here.
    QElapsedTimer waited;
    waited.start();
    while (Form1->ScanRunning() && waited.elapsed() < 8000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_FALSE(Form1->ScanRunning());
    EXPECT_TRUE(shown);
    EXPECT_FALSE(timerOnWhileShown);
    EXPECT_TRUE(Form1->Timer1->isActive());
    EXPECT_EQ(Form1->Timer1->interval(), 60000);
    EXPECT_FALSE(guard.Fired());
}

TEST_F(FailingTickTest, RealTickFailureReachesTheErrorDisplay)
{
    StrayModalGuard guard;
    QEventLoop loop;
    bool shown = false;
    WhenModalOf<QMessageBox>([&](QMessageBox* box) {
        shown = box->icon() == QMessageBox::Critical && !box->text().isEmpty();
        box->done(QMessageBox::Ok);
        QTimer::singleShot(0, &loop, [&loop] {
            Form1->Timer1->stop(); // no second tick while the test ends
            loop.quit();
        });
    });
    QTimer::singleShot(8000, &loop, &QEventLoop::quit);
    Form1->Timer1->start(50);
    loop.exec();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(guard.Fired());
}

// A link that cannot have the protection asked for ends the start with the
// reason; other connection failures keep their plain message.
const std::string NotCompleted =
    "Configuration was not completed!                         \nApplication will be finished!";

TEST_F(Form1Test, StartUpRefusedForWantOfTlsSaysWhy)
{
    struct Case
    {
        TlsMode mode;
        const char* shown;
    };
    const Case cases[] = {
        {TlsMode::Required,
         "Connection error!\nTLS is required, but the server does not offer TLS"},
        {TlsMode::Verified,
         "Connection error!\nTLS is required, but the server does not offer TLS"},
        // Preferred goes on in plain: the fake server then lets it in.
        {TlsMode::Preferred, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(TlsModeName(c.mode)));
        ServerWithoutTls server;
        Config config;
        config.SetMantisUser("alice");
        config.SetDbServer("127.0.0.1");
        config.SetDbPort(server.port);
        config.SetDbUser("reader");
        config.SetDbName("mantis");
        ASSERT_TRUE(config.Save("mr.cfg"));
        ProgramSettings settings;
        settings.SetTls(c.mode);
        ASSERT_TRUE(settings.Save());
        TDataModule1 module;
        DataModule1 = &module;
        MessageCapture capture;
        Form1->ConnectDatabase();
        const bool refused = c.shown[0] != '\0';
        // Without a dialog to mend the settings in, it ends (as an unfinished
        // first run, the first time).
        if (refused) {
            ASSERT_FALSE(capture.texts.empty());
            EXPECT_EQ(capture.texts.front(), c.shown);
        } else {
            EXPECT_TRUE(capture.texts.empty());
        }
        EXPECT_EQ(module.ZConnection1.Connected(), !refused);
        module.ZConnection1.Disconnect();
        DataModule1 = nullptr;
    }
}

// Out of resources when the timer fires: no thread can be made for the tick.
// The failure reaches the error display like any handler's, the program goes
// on, and the timer is armed again so that the next tick comes.
TEST_F(FailingTickTest, ATickThatCannotStartIsShownAndTheNextTickComes)
{
    bool fail = true;
    Form1->ScanTicker().SetThreadStarter([&fail](std::function<void()> body) {
        if (fail) {
            throw std::system_error(EAGAIN, std::generic_category(), "no thread for the tick");
        }
        return StartThread(std::move(body));
    });
    StrayModalGuard guard;
    QString shown;
    WhenModalOf<QMessageBox>([&](QMessageBox* box) {
        if (box->icon() == QMessageBox::Critical) {
            shown = box->text();
        }
        box->done(QMessageBox::Ok);
    });
    Form1->Timer1->start();
    Form1->Timer1Timer();
    EXPECT_TRUE(shown.contains(QStringLiteral("no thread for the tick"))) << shown.toStdString();
    EXPECT_FALSE(Form1->ScanRunning());
    EXPECT_TRUE(Form1->Timer1->isActive());

    // The next tick starts its worker (and fails at the refusing server).
    fail = false;
    WhenModalOf<QMessageBox>([](QMessageBox* box) { box->done(QMessageBox::Ok); });
    Form1->Timer1Timer();
    EXPECT_TRUE(Form1->ScanRunning());
    QElapsedTimer waited;
    waited.start();
    while (Form1->ScanRunning() && waited.elapsed() < 8000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_FALSE(Form1->ScanRunning());
    EXPECT_TRUE(Form1->Timer1->isActive());
    EXPECT_FALSE(guard.Fired());
}

// A connection refused at start-up opens the dialog with the stored values:
// OK there saves and connects again, Cancel ends as a cancelled first run.
TEST_F(Form1Test, AConnectionErrorOpensTheDialogToMendTheSettings)
{
    for (const bool mend : {true, false}) {
        SCOPED_TRACE(mend ? "mended" : "cancelled");
        ServerWithoutTls server;
        ServerWithoutTls second; // each serves one client
        Config config;
        config.SetMantisUser("alice");
        config.SetDbServer("127.0.0.1");
        config.SetDbPort(server.port);
        config.SetDbUser("reader");
        config.SetDbPassword("secret-pw");
        config.SetDbName("mantis");
        config.SetThreshold(0.6);
        ASSERT_TRUE(config.Save("mr.cfg"));
        ProgramSettings settings;
        settings.SetTls(TlsMode::Required); // refused: the server offers no TLS
        ASSERT_TRUE(settings.Save());
        TDataModule1 module;
        DataModule1 = &module;
        TForm2 dialog;
        Form2 = &dialog;
        MessageCapture capture;
        StrayModalGuard guard(5000);
        std::vector<std::string> seenInDialog;
        QString statusWhileOpen;
        WhenModalOf<TForm2>([&](TForm2* modal) {
            seenInDialog = {modal->Edit1->text().toStdString(), modal->Edit3->text().toStdString(),
                            modal->Edit5->text().toStdString()};
            statusWhileOpen = Form1->TrayIcon1->Hint();
            if (mend) {
                modal->ComboBox1->setCurrentIndex(0); // when the server offers it
                modal->MaskEdit1->setText(QString::number(second.port));
                modal->BitBtn1->click();
            } else {
                modal->BitBtn2->click();
            }
        });
        Form1->ConnectDatabase();

        EXPECT_FALSE(guard.Fired());
        EXPECT_EQ(seenInDialog, (std::vector<std::string>{"alice", "secret-pw", "mantis"}));
        EXPECT_EQ(statusWhileOpen, "Tagwise Menu\nWaiting for the configuration");
        const std::string refused =
            "Connection error!\nTLS is required, but the server does not offer TLS";
        const std::vector<std::string> expected =
            mend ? std::vector<std::string>{refused}
                 : std::vector<std::string>{refused, NotCompleted};
        EXPECT_EQ(capture.texts, expected);
        EXPECT_EQ(module.ZConnection1.Connected(), mend);
        if (mend) {
            EXPECT_EQ(Form1->Status().Current(), ProgramStatus::State::Connected);
            EXPECT_TRUE(Form1->TrayIcon1->Hint().startsWith(
                "Tagwise Menu\nConnected; the first scan comes at "))
                << Form1->TrayIcon1->Hint().toStdString();
        }
        module.ZConnection1.Disconnect();
        Form2 = nullptr;
        DataModule1 = nullptr;
    }
}

// The list says what the program is doing until its first record, instead
// of one blank row; the tooltip says the same.
TEST_F(Form1Test, TheEmptyListAndTheTooltipSayWhatTheProgramIsDoing)
{
    Form1->View1Click();
    QLabel* empty = Form1->EmptyListLabel();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    Form1->Status().UserNotFound("alcie");
    const QString line = "No Mantis user named \"alcie\": Options sets the user name";
    EXPECT_EQ(empty->text(), line);
    EXPECT_EQ(Form1->TrayIcon1->Hint(), "Tagwise Menu\n" + line);
    // It fills the rows' room: no blank row shows beside it.
    QApplication::processEvents();
    EXPECT_EQ(empty->geometry(), Form1->StringGrid1->viewport()->rect());

    Form1->Status().WaitForKeyring();
    EXPECT_EQ(Form1->windowTitle(), "View Recommended Bugs (waiting for the desktop's keyring)");
    Form1->Status().Connecting();
    EXPECT_EQ(Form1->windowTitle(), "View Recommended Bugs");

    Form1->AppendRecommendation(1, 2, 0.5, "bob", "bob@example.com");
    Form1->RefreshRecommendedList();
    EXPECT_FALSE(empty->isVisible());
}

} // namespace

TEST_F(Form1Test, TheListSortsByEveryColumnAndKeepsTheNewestSelected)
{
    Form1->AppendRecommendation(300, 9, 0.5, "carol", "c@example.org");
    Form1->AppendRecommendation(20, 100, 0.75, "alice", "a@example.org");
    Form1->AppendRecommendation(1000, 5, static_cast<double>(0.3f), "Bob", "b@example.org");
    Form1->RefreshRecommendedList();

    // Which records the rows show, by their own ids, for each sorting.
    const auto shownOwnIds = [] {
        QStringList ids;
        for (int row = 1; row < Form1->RowCount(); ++row) {
            ids << Form1->Cell(0, row);
        }
        return ids.join(',');
    };
    const struct
    {
        int column;
        Qt::SortOrder order;
        const char* ownIds;
    } cases[] = {
        {0, Qt::AscendingOrder, "20,300,1000"}, // as numbers, not as texts
        {0, Qt::DescendingOrder, "1000,300,20"},
        {1, Qt::AscendingOrder, "1000,300,20"},  // 5, 9, 100
        {2, Qt::AscendingOrder, "1000,300,20"},  // 30 %, 50 %, 75 %
        {3, Qt::AscendingOrder, "20,1000,300"},  // alice, Bob, carol
        {5, Qt::DescendingOrder, "1000,20,300"}, // dates by their place in the log
        {5, Qt::AscendingOrder, "300,20,1000"},
    };
    for (const auto& c : cases) {
        Form1->StringGrid1->sortByColumn(c.column, c.order);
        EXPECT_EQ(shownOwnIds().toStdString(), c.ownIds) << "column " << c.column;
    }

    // Sorted by similarity, descending: a new record lands where it sorts,
    // and is the one selected.
    Form1->StringGrid1->sortByColumn(2, Qt::DescendingOrder);
    Form1->AppendRecommendation(7, 8, 0.6, "dave", "d@example.org");
    Form1->RefreshRecommendedList();
    EXPECT_EQ(shownOwnIds().toStdString(), "20,7,300,1000");
    EXPECT_EQ(Form1->Row(), 2);
    EXPECT_EQ(Form1->Cell(0, Form1->Row()).toStdString(), "7");

    // Back to log order through the header.
    Form1->StringGrid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    EXPECT_EQ(shownOwnIds().toStdString(), "300,20,1000,7");
}

TEST_F(Form1Test, ARowLeadsToBothBugsAndTheHandler)
{
    UrlCapture urls;
    Form1->AppendRecommendation(12, 34, 0.5, "R&D Bob", "bob@example.org");
    Form1->AppendRecommendation(56, 78, 0.5, "eve", "eve@example.org?cc=all@example.org");
    Form1->RefreshRecommendedList();
    QAbstractItemModel* shown = Form1->StringGrid1->model();

    // Without an address: the bug entries say where to set one.
    std::unique_ptr<QMenu> menu(Form1->ListMenu()->MenuFor(shown->index(0, 3)));
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            texts << action->text() + (action->isEnabled() ? "" : " (off)");
        }
    }
    EXPECT_EQ(texts.join(" | ").toStdString(),
              "&Open bug 34 | Open &your bug 12 | Write to R&&D Bob | &Copy | Copy &link | "
              "Mark as &done | &Hide done rows");
    {
        MessageCapture capture;
        emit Form1->StringGrid1->doubleClicked(shown->index(0, 0));
        menu->actions()[0]->trigger();
        EXPECT_TRUE(urls.opened.empty());
        ASSERT_EQ(capture.texts.size(), 2u);
        EXPECT_NE(capture.texts[0].find("Options"), std::string::npos) << capture.texts[0];
    }

    ProgramSettings settings;
    ASSERT_TRUE(settings.SetTrackerAddress("https://tracker.example.com/mantis"));
    ASSERT_TRUE(settings.Save());
    menu.reset(Form1->ListMenu()->MenuFor(shown->index(0, 3)));
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && !action->isCheckable() &&
            !action->text().startsWith("Mark")) {
            action->trigger();
        }
    }
    EXPECT_EQ(urls.opened,
              (std::vector<QString>{"https://tracker.example.com/mantis/view.php?id=34",
                                    "https://tracker.example.com/mantis/view.php?id=12",
                                    "mailto:bob@example.org"}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "https://tracker.example.com/mantis/view.php?id=34");

    // A double-click opens the recommended bug of the row as shown, sorted or not.
    urls.opened.clear();
    Form1->StringGrid1->sortByColumn(0, Qt::DescendingOrder);
    emit Form1->StringGrid1->doubleClicked(shown->index(0, 4));
    EXPECT_EQ(urls.opened,
              std::vector<QString>{"https://tracker.example.com/mantis/view.php?id=78"});

    // An e-mail that would add recipients is never written to.
    menu.reset(Form1->ListMenu()->MenuFor(shown->index(0, 0)));
    EXPECT_EQ(menu->actions()[2]->text(), "Write to eve");
    EXPECT_FALSE(menu->actions()[2]->isEnabled());

    // A handler whose e-mail the tracker did not show: no "Write to" at all.
    Form1->AppendRecommendation(90, 91, 0.5, "hidden", "");
    Form1->RefreshRecommendedList();
    Form1->StringGrid1->sortByColumn(0, Qt::DescendingOrder);
    menu.reset(Form1->ListMenu()->MenuFor(shown->index(0, 0)));
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
        EXPECT_FALSE(action->text().startsWith("Write to")) << action->text().toStdString();
    }
}

// Read through the web address with an API token: the window connects by
// asking the tracker who the token is, and its ticks fill the lists from the
// tracker's REST API; a token the tracker refuses ends the start as a
// refused database account does.
TEST(Form1ThroughTheWebAddress, ConnectsWithTheTokenAndTicksFromTheTracker)
{
    TempFolder folder(true);
    FakeMantisServer server;
    server.issues[1] = {"mine", 50, 1, ++server.clock, {{1, "crash"}}};
    server.issues[2] = {"other", 50, 2, ++server.clock, {{2, "ui"}}};
    Config config;
    config.SetMantisUser("developer");
    config.SetThreshold(0.9);
    ASSERT_TRUE(config.Save("mr.cfg"));
    const auto chooseToken = [&server](const std::string& token) {
        ProgramSettings settings;
        ASSERT_TRUE(settings.SetTrackerAddress(server.Address().toStdString()));
        settings.SetSource(TrackerSourceSetting::RestApi);
        settings.SetApiToken(token);
        ASSERT_TRUE(settings.Save());
    };
    {
        // A first run: the window is made before its dialog saves the way
        // in, and the first connection takes the way saved.
        TForm1 form;
        chooseToken("good-token");
        MessageCapture capture;
        form.ConnectDatabase();
        EXPECT_EQ(capture.texts, std::vector<std::string>{});
        EXPECT_TRUE(form.Timer1->isActive());
        form.Timer1Timer();
        EXPECT_TRUE(WaitFor([&form] { return !form.ScanRunning(); }));
        EXPECT_EQ(form.lista2.Count(), 2);
    }
    {
        chooseToken("good-token");
        TForm1 form;
        MessageCapture capture;
        form.ConnectDatabase();
        EXPECT_EQ(capture.texts, std::vector<std::string>{});
        EXPECT_TRUE(form.Timer1->isActive());
        form.Timer1Timer();
        EXPECT_TRUE(WaitFor([&form] { return !form.ScanRunning(); }));
        EXPECT_EQ(form.lista1.Count(), 1);
        EXPECT_EQ(form.lista2.Count(), 2);
        EXPECT_EQ(form.Timer1->interval(), 60000) << "a quick tracker: every minute";
        EXPECT_TRUE(form.TrayIcon1->Hint().startsWith("Tagwise Menu\nLast scan at "))
            << form.TrayIcon1->Hint().toStdString();

        // A slow tracker: the ticks are spaced, and the tip says how often it looks.
        server.listDelayMs = 1500;
        form.Timer1Timer();
        EXPECT_TRUE(WaitFor([&form] { return !form.ScanRunning(); }));
        EXPECT_GE(form.Timer1->interval(), 75000);
        EXPECT_TRUE(WaitFor(
            [&form] { return form.TrayIcon1->Hint().contains("looks every 2 minutes"); }, 2000))
            << form.TrayIcon1->Hint().toStdString();
    }
    {
        chooseToken("revoked");
        TForm1 form;
        MessageCapture capture;
        form.ConnectDatabase();
        // Told, then (with no dialog to mend it in) the start ends unconfigured.
        ASSERT_FALSE(capture.texts.empty());
        EXPECT_EQ(capture.texts[0],
                  "Connection error!\nThe tracker refused the API token (HTTP 401).");
        EXPECT_FALSE(form.Timer1->isActive());
    }
}

namespace {

// A key typed into a widget, as the user types it.
void TypeInto(QWidget* widget, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

int ShownRows()
{
    return Form1->StringGrid1->model()->rowCount();
}

std::string FileBytes(const char* name)
{
    std::ifstream file(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

} // namespace

// The summary has a column of its own; a row's tooltip tells the tags the two
// bugs share (from the lists the tick keeps) and says when the other bug is
// the user's too, instead of naming the user to be in touch with.
TEST_F(Form1Test, RowsShowTheSummaryTheSharedTagsAndAnOwnBugAsAlsoYours)
{
    Form1->AppendRecommendation(12, 34, 0.5, "carol", "carol@example.org");
    Form1->AppendRecommendation(12, 56, 0.5, "alice", "alice@example.org");
    Form1->lista1.Append("12", " export pdf ");
    Form1->lista1.Append("56", " pdf ");
    Form1->lista2.Append("12", " export pdf ");
    Form1->lista2.Append("34", " export csv ");
    Form1->lista2.Append("56", " pdf ");
    Form1->Summaries()->Know(34, "Export <fails>");
    Form1->RefreshRecommendedList();

    EXPECT_EQ(Form1->Cell(6, 0), "Summary");
    EXPECT_EQ(Form1->Cell(6, 1), "Export <fails>");
    EXPECT_EQ(Form1->Cell(6, 2), "");
    QAbstractItemModel* shown = Form1->StringGrid1->model();
    const auto tip = [&](int row, int column) {
        return ShownToolTip(shown->index(row, column).data(Qt::ToolTipRole).toString())
            .toStdString();
    };
    EXPECT_EQ(tip(0, 1), "Export <fails>\nShared tags: export");
    EXPECT_EQ(tip(0, 3), "carol\nShared tags: export");
    EXPECT_EQ(tip(1, 3), "also assigned to you\nShared tags: pdf");
    EXPECT_EQ(tip(1, 4), "also assigned to you\nShared tags: pdf");
}

// Typing in the grid opens the filter with what was typed; the rows narrow to
// those holding every word (a record logged later too), and Escape brings
// them all back.
TEST_F(Form1Test, TypingFiltersTheRowsAndEscapeBringsThemBack)
{
    Form1->AppendRecommendation(1, 2, 0.5, "alice", "alice@example.org");
    Form1->AppendRecommendation(3, 4, 0.75, "Bob", "bob@example.org");
    Form1->AppendRecommendation(5, 6, 1.0, "carol", "c@example.net");
    Form1->View1Click();
    EXPECT_TRUE(Form1->FilterBar->isHidden());

    TypeInto(Form1->StringGrid1, Qt::Key_B, "b");
    EXPECT_FALSE(Form1->FilterBar->isHidden());
    EXPECT_EQ(Form1->FilterEdit->text(), "b");
    for (const QString& letter : {QString("O"), QString("b")}) {
        TypeInto(Form1->FilterEdit, letter.front().unicode(), letter);
    }
    EXPECT_EQ(Form1->FilterEdit->text(), "bOb");
    ASSERT_TRUE(WaitFor([] { return ShownRows() == 1; }));
    EXPECT_EQ(Form1->Cell(3, 1), "Bob");

    Form1->FilterEdit->setText("example.org 1");
    ASSERT_TRUE(WaitFor([] { return ShownRows() == 1 && Form1->Cell(0, 1) == "1"; }));
    // Records logged while the filter is on are judged as they come.
    Form1->AppendRecommendation(7, 8, 0.5, "dave", "dave@example.org");
    Form1->AppendRecommendation(9, 10, 0.5, "erin", "erin@example.net");
    Form1->RefreshRecommendedList();
    EXPECT_EQ(ShownRows(), 1);
    Form1->FilterEdit->setText("example.org");
    ASSERT_TRUE(WaitFor([] { return ShownRows() == 3; }));
    EXPECT_EQ(Form1->Cell(3, 3), "dave");

    TypeInto(Form1->FilterEdit, Qt::Key_Escape);
    EXPECT_TRUE(Form1->FilterBar->isHidden());
    ASSERT_TRUE(WaitFor([] { return ShownRows() == 5; }));
    EXPECT_EQ(Form1->RowCount(), 6);
}

// "Mark as done" greys the selected rows and writes their pairs to a file of
// their own beside the log, which stays as it was; one switch hides them,
// and a later start still knows them.
TEST_F(Form1Test, DoneRowsAreGreyedKeptBesideTheLogAndCanBeHidden)
{
    Form1->AppendRecommendation(1, 2, 0.5, "alice", "alice@example.org");
    Form1->AppendRecommendation(3, 4, 0.5, "bob", "bob@example.org");
    Form1->AppendRecommendation(5, 6, 0.5, "carol", "carol@example.org");
    Form1->View1Click();
    const std::string log = FileBytes("bugs_recomm.bug");
    QAbstractItemModel* shown = Form1->StringGrid1->model();
    QItemSelectionModel* selection = Form1->StringGrid1->selectionModel();
    selection->select(shown->index(0, 0),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->select(shown->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Form1->MarkSelectedDone();

    EXPECT_EQ(FileBytes("bugs_recomm.done"),
              std::string("\x01\0\0\0\x02\0\0\0\x05\0\0\0\x06\0\0\0", 16));
    EXPECT_EQ(FileBytes("bugs_recomm.bug"), log);
    const auto greyed = [&](int row) {
        return shown->index(row, 3).data(Qt::ForegroundRole).isValid();
    };
    EXPECT_TRUE(greyed(0));
    EXPECT_FALSE(greyed(1));
    EXPECT_TRUE(greyed(2));

    Form1->HideDoneBox->setChecked(true);
    ASSERT_TRUE(WaitFor([] { return ShownRows() == 1; }));
    EXPECT_EQ(Form1->Cell(0, 1), "3");
    // Marked while hidden: gone at once.
    selection->select(shown->index(0, 0),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Form1->MarkSelectedDone();
    EXPECT_EQ(ShownRows(), 0);
    Form1->HideDoneBox->setChecked(false);
    ASSERT_TRUE(WaitFor([] { return ShownRows() == 3; }));

    // A misclick is taken back: the menu of a selection of done and not done
    // rows offers both; "Mark as not done" writes the done pairs once more.
    const auto markEntries = [&] {
        std::unique_ptr<QMenu> menu(Form1->ListMenu()->MenuFor(shown->index(0, 0)));
        QStringList texts;
        for (QAction* action : menu->actions()) {
            if (action->text().startsWith("Mark as")) {
                texts << action->text();
            }
        }
        return texts.join(" | ").toStdString();
    };
    selection->select(shown->index(0, 0),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->select(shown->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(markEntries(), "Mark as &not done");
    Form1->MarkSelectedDone(false);
    EXPECT_FALSE(greyed(0));
    EXPECT_FALSE(greyed(1));
    EXPECT_TRUE(greyed(2));
    EXPECT_EQ(FileBytes("bugs_recomm.done").substr(24),
              std::string("\x01\0\0\0\x02\0\0\0\x03\0\0\0\x04\0\0\0", 16));
    EXPECT_EQ(markEntries(), "Mark as &done");
    selection->select(shown->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(markEntries(), "Mark as &done | Mark as &not done");

    delete Form1;
    Form1 = new TForm1;
    Form1->SetGridHeaders();
    Form1->RefreshRecommendedList();
    EXPECT_FALSE(Form1->StringGrid1->model()->index(1, 0).data(Qt::ForegroundRole).isValid());
    EXPECT_TRUE(Form1->StringGrid1->model()->index(2, 0).data(Qt::ForegroundRole).isValid());
}

// The list can be made bigger, the grid growing with it; its size and column
// widths are kept in "tagwise.ini" for the next start, but a damaged
// settings file is left alone.
TEST_F(Form1Test, TheListGrowsWithItsWindowAndItsLayoutIsKept)
{
    Form1->View1Click();
    Form1->resize(800, 400);
    EXPECT_EQ(Form1->StringGrid1->geometry(), QRect(0, 0, 802, 397));
    Form1->ShowFilter();
    EXPECT_EQ(Form1->FilterBar->geometry().bottom(), 399);
    EXPECT_EQ(Form1->StringGrid1->geometry().bottom(), Form1->FilterBar->y() - 4);
    Form1->StringGrid1->setColumnWidth(6, 300);
    Form1->close();

    ProgramSettings settings;
    ASSERT_TRUE(settings.Load());
    EXPECT_EQ(settings.ListWidth(), 800);
    EXPECT_EQ(settings.ListHeight(), 400);
    EXPECT_EQ(settings.ListColumnWidths(), (std::vector<int>{70, 70, 48, 134, 148, 80, 300}));
    delete Form1;
    Form1 = new TForm1;
    EXPECT_EQ(Form1->size(), QSize(800, 400));
    EXPECT_EQ(Form1->StringGrid1->columnWidth(6), 300);

    const std::string damaged = "tracker_address=https://t.example/\n";
    {
        std::ofstream file(ProgramSettings::FileName, std::ios::binary);
        file << damaged;
    }
    Form1->View1Click();
    Form1->resize(600, 300);
    Form1->close();
    EXPECT_EQ(FileBytes(ProgramSettings::FileName), damaged);
}

// A log written before keeps a pair of two own bugs in both directions: the
// list shows it once, the first logged, and the log keeps both records.
TEST_F(Form1Test, APairLoggedBothWaysIsListedOnce)
{
    Form1->AppendRecommendation(12, 23, 0.5, "alice", "alice@example.org");
    Form1->AppendRecommendation(12, 40, 0.5, "bob", "bob@example.org");
    Form1->AppendRecommendation(23, 12, 0.5, "alice", "alice@example.org");
    Form1->View1Click();
    Form1->ListFilter()->WaitForNarrowing();
    ASSERT_EQ(ShownRows(), 2);
    EXPECT_EQ(Form1->Cell(1, 1), "23");
    EXPECT_EQ(Form1->Cell(1, 2), "40");
    EXPECT_EQ(Form1->RowCount(), 4) << "three records in the log";
    EXPECT_EQ(ReadRecommendations().size(), 3u);
}
