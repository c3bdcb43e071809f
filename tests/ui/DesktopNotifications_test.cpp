#include "ModalDriver.h"
#include "engine/ScanTick.h"
#include "platform/LocaleText.h"
#include "platform/gui/DesktopNotifications.h"
#include "platform/gui/TrayIcon.h"
#include "storage/Config.h"
#include "storage/ProgramSettings.h"
#include "storage/RecommendationLog.h"
#include "ui/BusDaemon.h"
#include "ui/RecommendationNotifier.h"
#include "ui/UnitPrincipal.h"
#include "ui/UnitRecommendation.h"
#include "unit/TempFolder.h"
#include "unit/WaitFor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each test (its own process under ctest) on a private session bus, started
// before the program's first use of the bus, with the fake notification
// server on it when asked for; in a fresh working folder.
class NotificationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string socket = folder_ / "bus";
        ASSERT_TRUE(StartPrivateBus(daemon_, QString::fromStdString(socket),
                                    QString::fromStdString(folder_ / "bus.conf")))
            << "dbus-daemon did not start";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        // Nothing is started on demand: a desktop's notification server (one
        // installed, such as dunst) would otherwise come up on asking, on the
        // display the test was started from.
        const QStringList activatable =
            QDBusConnection::sessionBus().interface()->activatableServiceNames().value();
        ASSERT_EQ(activatable, QStringList{"org.freedesktop.DBus"})
            << activatable.join(' ').toStdString();
    }
    void TearDown() override
    {
        StopServer();
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }

    void StartServer(const QStringList& capabilities)
    {
        StopServer();
        QFile::remove(Record());
        server_.start(TAGWISE_FAKE_NOTIFICATION_SERVER, QStringList{Record()} + capabilities);
        ASSERT_TRUE(WaitFor(
            [] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                    "org.freedesktop.Notifications");
            },
            5000))
            << "the fake server did not come up";
    }
    void StopServer()
    {
        if (server_.state() != QProcess::NotRunning) {
            server_.kill();
            server_.waitForFinished(5000);
            // The bus lets the name go a moment after the process ends; a
            // server started before that would find it taken.
            EXPECT_TRUE(WaitFor(
                [] {
                    return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
                        "org.freedesktop.Notifications");
                },
                5000))
                << "the old server's name stayed";
        }
    }

    QString Record() const { return QString::fromStdString(folder_ / "notifications"); }
    // The Notify calls the server took: id, summary, body, actions, desktop entry.
    std::vector<QStringList> Recorded() const
    {
        std::vector<QStringList> calls;
        QFile file(Record());
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (!line.isEmpty()) {
                    calls.push_back(QString::fromUtf8(line).split('\t'));
                }
            }
        }
        return calls;
    }
    // The server reports that the user chose `key` on notification `id`.
    void Invoke(uint id, const QString& key)
    {
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/test",
                                                           "org.tagwise.FakeServer", "Invoke");
        call << id << key;
        ASSERT_EQ(QDBusConnection::sessionBus().call(call, QDBus::Block, 2000).type(),
                  QDBusMessage::ReplyMessage);
    }

    TempFolder folder_{true};
    QProcess daemon_;
    QProcess server_;
};

TEST_F(NotificationTest, WhatIsSentFollowsTheServersCapabilities)
{
    NoticeTexts pair{"R&D <Bob>", "bob@example.com", "12", "34", "50%"};
    pair.summary = "<b>Crash</b> & burn";
    pair.similarity = 0.5;
    pair.threshold = 0.5;
    const struct
    {
        QStringList capabilities;
        const char* address;
        const char* body;
        const char* actions;
    } cases[] = {
        {{"actions", "body-markup"},
         "https://tracker.example.com/",
         "\u201C&lt;b&gt;Crash&lt;/b&gt; &amp; burn\u201D\nBug 34 is 50 % similar to your bug 12. "
         "Be in touch with R&amp;D &lt;Bob&gt; (bob@example.com).",
         "open=Open bug|show=Show|default=Show"},
        {{"actions"},
         "",
         "\u201C<b>Crash</b> & burn\u201D\nBug 34 is 50 % similar to your bug 12. Be in touch "
         "with R&D <Bob> (bob@example.com).",
         "show=Show|default=Show"},
        {{},
         "https://tracker.example.com/",
         "\u201C<b>Crash</b> & burn\u201D\nBug 34 is 50 % similar to your bug 12. Be in touch "
         "with R&D <Bob> (bob@example.com).",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capabilities.join(',').toStdString());
        StartServer(c.capabilities);
        DesktopNotifications client;
        RecommendationNotifier notifier(client);
        notifier.TickBegins();
        ASSERT_TRUE(notifier.Tell(pair, c.address));
        ASSERT_TRUE(WaitFor([&] { return Recorded().size() == 1; }));
        const QStringList sent = Recorded()[0];
        ASSERT_EQ(sent.size(), 5);
        EXPECT_EQ(sent[1], "Bug 34 resembles your bug 12 (50 %)") << "the summary is plain text";
        EXPECT_EQ(QString(sent[2]).replace("\\n", "\n"), QString::fromUtf8(c.body));
        EXPECT_EQ(sent[3].toStdString(), c.actions);
        EXPECT_EQ(sent[4], "tagwise");
    }
}

// The figure is read at a glance, and never says more or less than the pair
// is: no float noise, "100 %" only for identical tags, never below the
// threshold the pair met. A bug without a summary has the sentence alone.
TEST_F(NotificationTest, TheSimilarityReadsAsAWholePercentWhereThatDoesNotMislead)
{
    const struct
    {
        double similarity;
        double threshold;
        const char* percent;
    } cases[] = {
        {0.800000011920929, 0.7, "80 %"},  {0.9999, 0.5, "99.9 %"},           {1.0, 0.5, "100 %"},
        {0.6000000238418579, 0.6, "60 %"}, {0.5714285969734192, 0.5, "57 %"},
    };
    StartServer({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        DesktopNotifications client;
        RecommendationNotifier notifier(client);
        notifier.TickBegins();
        NoticeTexts pair{"bob", "", "12", "34", PercentText(c.similarity)};
        pair.similarity = c.similarity;
        pair.threshold = c.threshold;
        const std::size_t before = Recorded().size();
        ASSERT_TRUE(notifier.Tell(pair, ""));
        ASSERT_TRUE(WaitFor([&] { return Recorded().size() == before + 1; }));
        const QStringList sent = Recorded().back();
        ASSERT_EQ(sent.size(), 5);
        EXPECT_EQ(sent[1].toStdString(),
                  std::string("Bug 34 resembles your bug 12 (") + c.percent + ")");
        EXPECT_EQ(sent[2].toStdString(), std::string("Bug 34 is ") + c.percent +
                                             " similar to your bug 12. Be in touch with bob.");
    }
}

// Both bugs the user's: the sentence says so instead of naming the user as
// the one to be in touch with.
TEST_F(NotificationTest, AnOwnBugIsSaidToBeAlsoYours)
{
    StartServer({});
    DesktopNotifications client;
    RecommendationNotifier notifier(client);
    notifier.TickBegins();
    NoticeTexts pair{"alice", "alice@example.org", "12", "23", "80%"};
    pair.similarity = 0.8000000119;
    pair.threshold = 0.5;
    pair.alsoYours = true;
    ASSERT_TRUE(notifier.Tell(pair, ""));
    ASSERT_TRUE(WaitFor([&] { return Recorded().size() == 1; }));
    EXPECT_EQ(Recorded()[0][2].toStdString(),
              "Bug 23 is 80 % similar to your bug 12, also assigned to you.");
}

TEST_F(NotificationTest, ActionsOpenTheBugAndShowTheNotice)
{
    StartServer({"actions"});
    DesktopNotifications client;
    RecommendationNotifier notifier(client);
    std::vector<std::string> shown;
    std::vector<QString> opened;
    notifier.showNotice = [&](const NoticeTexts& pair) { shown.push_back(pair.recommendedBugId); };
    notifier.openLink = [&](const QString& url) { opened.push_back(url); };
    notifier.TickBegins();
    ASSERT_TRUE(notifier.Tell({"bob", "bob@example.com", "12", "34", "50%"},
                              "https://tracker.example.com/mantis/"));
    ASSERT_TRUE(notifier.Tell({"bob", "bob@example.com", "12", "56", "50%"},
                              "https://tracker.example.com/mantis/"));
    ASSERT_TRUE(WaitFor([&] { return Recorded().size() == 2; }));

    Invoke(1, "open");
    Invoke(1, "show");
    // A click on the notification itself, as GNOME Shell reports it.
    Invoke(2, "default");
    Invoke(7, "show"); // not ours: nothing
    Invoke(7, "default");
    ASSERT_TRUE(WaitFor([&] { return shown.size() == 2; }));
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(opened, std::vector<QString>{"https://tracker.example.com/mantis/view.php?id=34"});
    EXPECT_EQ(shown, (std::vector<std::string>{"34", "56"}));
}

// A server that restarts numbers its notifications from 1 again: the ids of
// the one that left are forgotten, and of those kept the first sent goes
// first, so every click on a new server's notification still counts.
TEST_F(NotificationTest, ClicksCountAfterTheServerRestartsWithManyIdsHeld)
{
    StartServer({"actions"});
    DesktopNotifications client;
    int taken = 0;
    int gone = 0;
    std::vector<std::pair<uint64_t, QString>> invoked;
    QObject::connect(&client, &DesktopNotifications::Taken, [&](uint64_t) { ++taken; });
    QObject::connect(&client, &DesktopNotifications::ServerGone, [&] { ++gone; });
    QObject::connect(&client, &DesktopNotifications::ActionInvoked,
                     [&](uint64_t token, const QString& key) { invoked.emplace_back(token, key); });
    DesktopNotifications::Notification notification;
    notification.summary = "Bug";
    notification.actions = {{"show", "Show"}};
    // Sent over a while, as a long session sends them: a bus limits the calls
    // a connection may have waiting for an answer.
    for (int batch = 1; batch <= 6; ++batch) {
        for (int i = 0; i < 50; ++i) {
            client.Notify(notification);
        }
        ASSERT_TRUE(WaitFor([&] { return taken == batch * 50; }, 10000)) << taken;
    }

    StartServer({"actions"});
    ASSERT_TRUE(WaitFor([&] { return gone == 1; }));
    std::vector<uint64_t> tokens;
    for (int i = 0; i < 3; ++i) {
        tokens.push_back(client.Notify(notification));
    }
    ASSERT_TRUE(WaitFor([&] { return taken == 303; }));
    ASSERT_EQ(Recorded().size(), 3u);
    for (uint id : {1u, 2u, 3u}) {
        Invoke(id, "show");
    }
    Invoke(200, "show"); // an id of the server that left: no one's now
    ASSERT_TRUE(WaitFor([&] { return invoked.size() >= 3; }));
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(invoked, (std::vector<std::pair<uint64_t, QString>>{
                           {tokens[0], "show"}, {tokens[1], "show"}, {tokens[2], "show"}}));
}

// The bus may hand over a server's ActionInvoked before its answer to the
// Notify that made the id known: the action still counts, once.
TEST_F(NotificationTest, AnActionHeardBeforeTheAnswerIsKeptForIt)
{
    StartServer({"--act-first=show", "actions"});
    DesktopNotifications client;
    RecommendationNotifier notifier(client);
    std::vector<std::string> shown;
    notifier.showNotice = [&](const NoticeTexts& pair) { shown.push_back(pair.recommendedBugId); };
    notifier.TickBegins();
    ASSERT_TRUE(notifier.Tell({"bob", "bob@example.com", "12", "34", "50%"}, ""));
    ASSERT_TRUE(notifier.Tell({"bob", "bob@example.com", "12", "56", "50%"}, ""));
    ASSERT_TRUE(WaitFor([&] { return shown.size() == 2; }));
    Invoke(9, "show"); // another program's: kept a while, never ours
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(shown, (std::vector<std::string>{"34", "56"}));
}

TEST_F(NotificationTest, WithoutAServerNothingIsTakenAndTheNoticeIsUsed)
{
    DesktopNotifications client;
    RecommendationNotifier notifier(client);
    notifier.TickBegins();
    ASSERT_TRUE(WaitFor([&] { return client.Known() != DesktopNotifications::State::Asking; }));
    EXPECT_EQ(client.Known(), DesktopNotifications::State::Absent);
    EXPECT_FALSE(notifier.Tell({"bob", "b@example.com", "1", "2", "50%"}, ""));
    // A server that comes later is found at the next tick.
    StartServer({"actions"});
    notifier.TickBegins();
    EXPECT_TRUE(notifier.Tell({"bob", "b@example.com", "1", "2", "50%"}, ""));
    EXPECT_TRUE(WaitFor([&] { return Recorded().size() == 1; }));
}

// A whole tick through the program's window: one own bug and 500 others
// with the same tags, every pair qualifying.
class FloodTest : public NotificationTest
{
protected:
    static constexpr int Pairs = 500;

    void SetUp() override
    {
        NotificationTest::SetUp();
        Config config;
        config.SetMantisUser("alice");
        config.SetThreshold(0.6);
        ASSERT_TRUE(config.Save("mr.cfg"));
        Form1 = new TForm1;
        Form1->SetGridHeaders();
        Recommendation = &notice_;
        // Closes each notice as it comes (a modal one always, one shown
        // without waiting when asked to) and notes its recommended bug.
        closer_.setInterval(0);
        QObject::connect(&closer_, &QTimer::timeout, [this] {
            auto* modal = qobject_cast<TRecommendation*>(QApplication::activeModalWidget());
            if (modal == nullptr && closeShown_ && notice_.isVisible()) {
                modal = &notice_;
            }
            if (modal != nullptr) {
                notices_.push_back(modal->Folded() > 0 ? "fold " + std::to_string(modal->Folded())
                                                       : modal->Edit1->text().toStdString());
                modal->BitBtn1Click();
            }
        });
        closer_.start();
    }
    void TearDown() override
    {
        Recommendation = nullptr;
        delete Form1;
        Form1 = nullptr;
        NotificationTest::TearDown();
    }

    static void Choose(bool notifications)
    {
        ProgramSettings settings;
        ASSERT_TRUE(settings.SetTrackerAddress("https://tracker.example.com/"));
        settings.SetDesktopNotifications(notifications);
        ASSERT_TRUE(settings.Save());
    }

    // Runs one tick of `pairs` new pairs; the recommended ids of the notices
    // closed meanwhile, in order. `lookedUp` runs at each pair's handler lookup.
    std::vector<std::string> RunTick(int pairs = Pairs,
                                     const std::function<void(int32_t bugId)>& lookedUp = {})
    {
        notices_.clear();
        ScanTick tick(
            *Form1,
            [&](int32_t bugId, std::string& name, std::string& email, std::string&) {
                name = "handler" + std::to_string(bugId);
                email = name + "@example.com";
                if (lookedUp) {
                    lookedUp(bugId);
                }
            },
            [pairs](TaggedBugList& own, TaggedBugList& all, const std::string&) {
                own.Append("1", " alpha beta ");
                for (int id = 1; id <= pairs + 1; ++id) {
                    all.Append(std::to_string(id), " alpha beta ");
                }
                return LoadFindings{};
            },
            [] {});
        TaggedBugList lista1;
        TaggedBugList lista2;
        bool ended = false;
        tick.Start(lista1, lista2, [&](std::exception_ptr) { ended = true; });
        EXPECT_TRUE(WaitFor([&] { return ended; }, 60000));
        return notices_;
    }

    // The list a fold opened: its pairs (bug 5 on) selected, the first current.
    static void ExpectFoldedSelected(int folded)
    {
        const QModelIndexList selected = Form1->StringGrid1->selectionModel()->selectedRows();
        EXPECT_EQ(selected.size(), folded);
        EXPECT_EQ(Form1->Cell(1, Form1->Row()), "5") << "the first folded pair is current";
    }

    static void ExpectEveryPairLoggedOnce()
    {
        const std::vector<RecommendationRecord> log = ReadRecommendations();
        std::set<int32_t> others;
        for (const RecommendationRecord& record : log) {
            EXPECT_EQ(record.OwnBugId, 1);
            others.insert(record.RecommendedBugId);
        }
        EXPECT_EQ(log.size(), static_cast<std::size_t>(Pairs));
        EXPECT_EQ(others.size(), static_cast<std::size_t>(Pairs));
        EXPECT_EQ(Form1->RowCount(), Pairs + 1) << "the list has every pair";
    }

    TRecommendation notice_;
    QTimer closer_;
    bool closeShown_ = false;
    std::vector<std::string> notices_;
};

TEST_F(FloodTest, InNotificationModeThreePairsAndOneFoldAreSentAndTheFoldOpensTheList)
{
    StartServer({"actions", "body-markup"});
    Choose(true);
    const std::vector<std::string> notices = RunTick();

    EXPECT_TRUE(notices.empty()) << "no modal notice";
    ExpectEveryPairLoggedOnce();
    ASSERT_TRUE(WaitFor([&] { return Recorded().size() == 4; }));
    const std::vector<QStringList> sent = Recorded();
    EXPECT_EQ(sent[0][1], "Bug 2 resembles your bug 1 (100 %)");
    EXPECT_EQ(sent[2][1], "Bug 4 resembles your bug 1 (100 %)");
    EXPECT_EQ(sent[3][1], "497 more similar bugs");
    EXPECT_EQ(sent[3][3], "list=Show list");
    EXPECT_TRUE(Form1->TrayIcon1->Animate()) << "moves on for a while after a notification";

    EXPECT_FALSE(Form1->isVisible());
    Invoke(sent[3][0].toUInt(), "list");
    EXPECT_TRUE(WaitFor([] { return Form1->isVisible(); }));
    ExpectFoldedSelected(Pairs - 3);

    // "Show" brings up the notice of that pair, without waiting on it.
    Invoke(sent[1][0].toUInt(), "show");
    EXPECT_TRUE(WaitFor([&] { return notice_.isVisible(); }));
    EXPECT_EQ(notice_.Edit1->text(), "3");
    EXPECT_FALSE(notice_.isModal());
}

// Told through the notice, a flood folds as notifications do: three modal
// notices in order, then one for the rest, whose OK opens the list with
// their rows selected.
TEST_F(FloodTest, WithTheNoticeChosenOrNoServerThreeNoticesAndOneFoldTellTheFlood)
{
    const struct
    {
        const char* name;
        bool notifications;
        bool server;
    } cases[] = {{"notice chosen", false, true}, {"no server", true, false}};
    const std::vector<std::string> expected = {"2", "3", "4", "fold " + std::to_string(Pairs - 3)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("bugs_recomm.bug");
        Form1->hide();
        StopServer();
        if (c.server) {
            StartServer({"actions"});
        }
        Choose(c.notifications);
        EXPECT_EQ(RunTick(), expected);
        EXPECT_TRUE(Recorded().empty());
        EXPECT_FALSE(Form1->TrayIcon1->Animate());
        EXPECT_EQ(ReadRecommendations().size(), static_cast<std::size_t>(Pairs));
        // The folded pairs, selected in the list the fold's OK opened.
        EXPECT_TRUE(Form1->isVisible());
        ExpectFoldedSelected(Pairs - 3);
    }
}

// A pair the server did not show is told in the notice, each one in order,
// and a fold it did not show opens the list: all five pairs are told.
TEST_F(FloodTest, WhatTheServerDidNotShowIsToldInTheNoticeOrTheList)
{
    constexpr int Five = 5;
    const struct
    {
        const char* name;
        QStringList options;
        bool leaves; // before the tick ends, after taking what it was sent
    } cases[] = {
        {"Notify answers an error", {"--notify=error"}, false},
        {"Notify is never answered", {"--notify=silent"}, false},
        // Last: its name may linger on the bus a moment after it has gone.
        {"the server is gone before the tick ends", {}, true},
    };
    closeShown_ = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("bugs_recomm.bug");
        delete Form1;
        Form1 = new TForm1;
        Form1->SetGridHeaders();
        StartServer(c.options + QStringList{"actions"});
        Choose(true);
        RunTick(Five, [&](int32_t bugId) {
            if (c.leaves && bugId == Five + 1) {
                // The three sent are with the server before it goes.
                EXPECT_TRUE(WaitFor([&] { return Recorded().size() == 3; }));
                server_.kill();
                server_.waitForFinished(5000);
            }
        });
        // Bounded by the call timeout of the notifications never answered.
        EXPECT_TRUE(WaitFor([&] { return notices_.size() == 3 && Form1->isVisible(); },
                            3 * DesktopNotifications::CallTimeoutMs));
        WaitFor([] { return false; }, 100); // nothing more comes
        EXPECT_EQ(notices_, (std::vector<std::string>{"2", "3", "4"}));
        EXPECT_TRUE(Form1->isVisible()) << "the folded pairs are in the list";
        EXPECT_EQ(Form1->RowCount(), Five + 1);
        ExpectFoldedSelected(Five - 3);
    }
}

// Pairs for the notice window, from notifications not taken or from "Show",
// each wait for the one before; the scan's modal notice comes after them.
TEST_F(FloodTest, NoticesShownWithoutWaitingTakeTurnsAndAModalOneComesAfterThem)
{
    const struct
    {
        const char* name;
        bool thenModal;
    } cases[] = {{"two at once", false}, {"one, then a modal notice", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closeShown_ = false;
        notices_.clear();
        Form1->ShowNoticeWindow("ann", "ann@example.com", "1", "2", "50%");
        if (c.thenModal) {
            Choose(false);
            closeShown_ = true; // the modal run closes what it shows
            Form1->ShowNotice("cid", "cid@example.com", "1", "3", "50%");
            EXPECT_EQ(notices_, (std::vector<std::string>{"2", "3"}));
            EXPECT_FALSE(notice_.isVisible());
            continue;
        }
        Form1->ShowNoticeWindow("bea", "bea@example.com", "1", "3", "50%");
        EXPECT_EQ(notice_.Edit1->text(), "2") << "the first stays until it is closed";
        closeShown_ = true;
        EXPECT_TRUE(WaitFor([&] { return notices_.size() == 2; }, 2000));
        EXPECT_EQ(notices_, (std::vector<std::string>{"2", "3"}));
    }
}

// The server takes 2.5 s to say what it can do: the tick's pairs wait for it,
// the windows do not.
TEST_F(FloodTest, ASlowServerDoesNotHoldTheWindows)
{
    StartServer({"--capabilities-delay=2500", "actions"});
    Choose(true);
    QElapsedTimer sinceBeat;
    qint64 worstLate = 0;
    QTimer beat;
    beat.setInterval(10);
    QObject::connect(&beat, &QTimer::timeout,
                     [&] { worstLate = std::max(worstLate, sinceBeat.restart() - 10); });
    sinceBeat.start();
    beat.start();
    EXPECT_TRUE(RunTick(5).empty()) << "no notice";
    EXPECT_TRUE(WaitFor([&] { return Recorded().size() == 4; }, 10000));
    beat.stop();
    EXPECT_LT(worstLate, 100);
    const std::vector<QStringList> sent = Recorded();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0][1], "Bug 2 resembles your bug 1 (100 %)");
    EXPECT_EQ(sent[2][1], "Bug 4 resembles your bug 1 (100 %)");
    EXPECT_EQ(sent[3][1], "2 more similar bugs");
}

} // namespace
