#include "platform/gui/TrayHost.h"

#include "platform/gui/TrayIcon.h"
#include "ui/BusDaemon.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// A dbus-daemon of the test's own, which this process's session bus is
// pointed at before anything uses it (each test runs in a process of its own).
class PrivateBus
{
public:
    // If the configuration cannot be written, up_ stays false and no daemon is started, so tests
    // check Up() before going on.
    PrivateBus()
    {
        socket_ = folder_.filePath(QStringLiteral("bus"));
        QFile config(folder_.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly)) {
            return;
        }
        // Lets any client own any name and send to any other, so the fake watchers can take the
        // real watcher's name.
        config.write(QStringLiteral("<busconfig><type>session</type>"
                                    "<listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                                    "<policy context=\"default\">"
                                    "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                    "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                    "</policy></busconfig>")
                         .arg(socket_)
                         .toUtf8());
        // Closing flushes the text to disk; the daemon started next reads the file by name.
        config.close();
        up_ = StartBusDaemon(daemon_, {QStringLiteral("--config-file=") + config.fileName(),
                                       QStringLiteral("--nofork"), QStringLiteral("--nopidfile")});
        address_ = QStringLiteral("unix:path=") + socket_;
        // Qt opens its shared session connection once and keeps it, so the address must be set
        // before the first use.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    }
    // The daemon is stopped and waited for first; the members, among them the folder holding its
    // socket, are destroyed only after this body.
    ~PrivateBus()
    {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }

    bool Up() const { return up_; }
    QString Address() const { return address_; }

private:
    QTemporaryDir folder_;
    QString socket_;
    QString address_;
    QProcess daemon_;
    bool up_ = false;
};

// A panel's watcher, as small as Qt allows: the host flag, its signal, and
// the introspection QtDBus writes for it.
class TestWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)

public:
    bool IsStatusNotifierHostRegistered() const { return host; }
    // Changing this flag alone announces nothing on the bus; a listener hears of it only through
    // the signal.
    bool host = false;

signals:
    void StatusNotifierHostRegistered();
};

// The watcher's own connection to the bus, as another process would have.
class WatcherProcess
{
public:
    // `name` is Qt's label for the connection within this process, not a name on the bus. Using a
    // label that is still open would return the existing connection instead of a new one.
    WatcherProcess(const QString& address, bool withHost, const QString& name)
        : bus_(QDBusConnection::connectToBus(address, name))
    {
        watcher_.host = withHost;
        bus_.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher_,
                            QDBusConnection::ExportAllProperties |
                                QDBusConnection::ExportAllSignals);
    }
    // Qt keeps a named connection open until it is disconnected by that name. Letting it go also
    // gives up the service name, which is how the tests make a panel crash.
    ~WatcherProcess()
    {
        bus_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(bus_.name());
    }
    // Kept apart from the constructor so that the object is already registered when the name shows
    // up and somebody asks it.
    bool Appear() { return bus_.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")); }
    bool Vanish()
    {
        return bus_.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    // The flag is set before the signal goes out, so a listener that responds by reading the
    // property gets true.
    void HostRegisters()
    {
        watcher_.host = true;
        emit watcher_.StatusNotifierHostRegistered();
    }

private:
    QDBusConnection bus_;
    TestWatcher watcher_;
};

// Spins the loop until the host reports `kind` (or 5 s pass).
bool Becomes(TrayHost& host, TrayHost::Kind kind)
{
    // Works in slices of at most about 20 ms, so the state and the deadline are looked at again
    // between them. Returns at once, without running the loop, if the host is already of that
    // kind.
    QDeadlineTimer deadline(5000);
    while (host.Current() != kind && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return host.Current() == kind;
}

// Spins the loop for `ms`: what must not change has had its chance.
void Settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(TrayHostTest, WithoutABusThereIsNoHost)
{
    // The session bus of the tests points nowhere.
    TrayHost host;
    host.Start();
    Settle(100);
    EXPECT_EQ(host.Current(), TrayHost::Kind::None);
    EXPECT_FALSE(host.Available());
}

struct StartCase
{
    const char* name;
    bool watcher;
    bool withHost;
    TrayHost::Kind seen;
};

// GoogleTest finds this by its name and argument type and uses it to print the parameter;
// otherwise it would dump the struct's bytes.
void PrintTo(const StartCase& c, std::ostream* out)
{
    *out << c.name;
}

class TrayHostStartTest : public ::testing::TestWithParam<StartCase>
{
};

TEST_P(TrayHostStartTest, SeesWhatIsThereAtStart)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.Up());
    const StartCase& c = GetParam();
    std::unique_ptr<WatcherProcess> watcher;
    if (c.watcher) {
        // The watcher is complete and owns its name before the host starts, so the host has to
        // find it by asking, not by seeing it arrive.
        watcher = std::make_unique<WatcherProcess>(bus.Address(), c.withHost, "watcher");
        ASSERT_TRUE(watcher->Appear());
    }
    TrayHost host;
    host.Start();
    EXPECT_TRUE(Becomes(host, c.seen));
    // When None is expected, the wait above can end before an answer has come. The extra 100 ms
    // give a wrong change time to show.
    Settle(100);
    EXPECT_EQ(host.Current(), c.seen);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, TrayHostStartTest,
    ::testing::Values(StartCase{"NoWatcher", false, false, TrayHost::Kind::None},
                      // A watcher whose panel is not up yet hosts nothing.
                      StartCase{"WatcherWithoutHost", true, false, TrayHost::Kind::None},
                      StartCase{"WatcherWithHost", true, true, TrayHost::Kind::StatusNotifier}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrayHostTest, FollowsAWatcherThatComesLateGoesAndComesBack)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.Up());
    TrayHost host;
    // Attached before Start so that no change is missed.
    QSignalSpy changes(&host, &TrayHost::Changed);
    host.Start();
    Settle(100);
    EXPECT_EQ(host.Current(), TrayHost::Kind::None);

    auto watcher = std::make_unique<WatcherProcess>(bus.Address(), true, "watcher-1");
    ASSERT_TRUE(watcher->Appear());
    EXPECT_TRUE(Becomes(host, TrayHost::Kind::StatusNotifier));

    // The panel crashes: its watcher leaves the bus...
    watcher.reset();
    EXPECT_TRUE(Becomes(host, TrayHost::Kind::None));
    // ...and comes back.
    watcher = std::make_unique<WatcherProcess>(bus.Address(), true, "watcher-2");
    ASSERT_TRUE(watcher->Appear());
    EXPECT_TRUE(Becomes(host, TrayHost::Kind::StatusNotifier));
    // There, gone and there again make three changes; finding nothing at the start must not be
    // announced as one.
    EXPECT_EQ(changes.count(), 3);
}

TEST(TrayHostTest, HearsAHostRegisterWithAWatcherAlreadyThere)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.Up());
    WatcherProcess watcher(bus.Address(), false, "watcher");
    ASSERT_TRUE(watcher.Appear());
    TrayHost host;
    host.Start();
    // Gives the first question time to be answered with false, so that what follows can only come
    // from the signal.
    Settle(200);
    ASSERT_EQ(host.Current(), TrayHost::Kind::None);
    watcher.HostRegisters();
    EXPECT_TRUE(Becomes(host, TrayHost::Kind::StatusNotifier));
}

// The watcher's object lives on a thread that never runs its loop: it owns
// the name but never answers.
TEST(TrayHostTest, AWatcherThatNeverAnswersHoldsNothingUp)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.Up());
    QThread stuck;
    QDBusConnection connection = QDBusConnection::connectToBus(bus.Address(), "stuck");
    auto* watcher = new TestWatcher;
    watcher->host = true;
    // QtDBus delivers calls to an object in the thread it lives in, so questions to this watcher
    // wait for that thread.
    watcher->moveToThread(&stuck);
    // The direct connection runs the sleep in the new thread, before its event loop begins. For 2
    // s it answers nothing, which is longer than the 1 s observed below.
    QObject::connect(
        &stuck, &QThread::started, watcher, [] { QThread::sleep(2); }, Qt::DirectConnection);
    stuck.start();
    connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), watcher,
                              QDBusConnection::ExportAllProperties);
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

    TrayHost host;
    host.Start();
    // The loop goes on while the question waits for its answer.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    // A free loop would give about 20 ticks in 1000 ms. Asking for 10 leaves room for a slow
    // machine, yet fails if the host blocks while it waits.
    tick.start(50);
    Settle(1000);
    EXPECT_GE(ticks, 10);
    EXPECT_EQ(host.Current(), TrayHost::Kind::None);

    // The watcher is taken off the bus first, so no new call is directed at it. Only when wait has
    // returned is its thread over and deleting it from here allowed.
    connection.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    QDBusConnection::disconnectFromBus(QStringLiteral("stuck"));
    stuck.quit();
    stuck.wait();
    delete watcher;
}

// A panel's watcher at login, too busy to answer its first questions: it
// answers them with an error, or not at all, before it says that a host is there.
class BusyWatcher : public QDBusVirtualObject
{
public:
    // `failures` is how many questions go unanswered or get an error before the first good answer;
    // `silent` chooses which of the two.
    BusyWatcher(int failures, bool silent) : failures_(failures), silent_(silent) {}

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Only property reads count as questions. Returning false tells Qt that the message was
        // not handled here.
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties") ||
            message.member() != QLatin1String("Get")) {
            return false;
        }
        // Counts the question before comparing: with failures_ at 2, questions 1 and 2 fail and
        // the third is answered.
        if (++asked <= failures_) {
            if (!silent_) {
                connection.send(
                    message.createErrorReply(QDBusError::Failed, QStringLiteral("starting up")));
            }
            return true; // silent: the question waits out its time
        }
        // A property's value travels as a D-Bus variant, hence the QDBusVariant around the plain
        // true.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(true))));
        return true;
    }

    int asked = 0;

private:
    int failures_;
    bool silent_;
};

TEST(TrayHostTest, AWatcherThatFailsAtFirstIsAskedAgain)
{
    const struct
    {
        const char* name;
        int failures;
        bool silent;
    } cases[] = {
        {"an error", 1, false},
        {"errors, asked less and less often", 2, false},
        {"no answer in time", 1, true},
    };
    PrivateBus bus;
    ASSERT_TRUE(bus.Up());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A label per case, so that each gets a connection of its own.
        const QString name = QStringLiteral("busy-") + QString::fromLatin1(c.name);
        QDBusConnection connection = QDBusConnection::connectToBus(bus.Address(), name);
        BusyWatcher watcher(c.failures, c.silent);
        ASSERT_TRUE(
            connection.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher));
        ASSERT_TRUE(connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        {
            // The inner scope ends the host before the watcher is taken down, so it does not react
            // to the clean-up.
            TrayHost host;
            host.Start();
            // Longer than the 5 s of Becomes, because the pauses between questions and an
            // unanswered question's timeout add up.
            QDeadlineTimer deadline(15000);
            while (host.Current() != TrayHost::Kind::StatusNotifier && !deadline.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            EXPECT_EQ(host.Current(), TrayHost::Kind::StatusNotifier);
            // One question more than the failures: two errors mean three questions. A higher count
            // would mean that it kept asking after a good answer.
            EXPECT_EQ(watcher.asked, c.failures + 1);
        }
        // Frees the name for the next case, which registers the same one on the same daemon.
        connection.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        connection.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(name);
    }
}

// The icon counts as in a tray only while the host it was made for is there.
TEST(TrayHostTest, TrayIconIsPresentWhileItsHostIs)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.Up());
    TTrayIcon icon;
    // Records the argument of each signal, which is read at the end.
    QSignalSpy presence(&icon, &TTrayIcon::TrayPresenceChanged);
    icon.SetVisible(true);
    Settle(100);
    EXPECT_FALSE(icon.TrayPresent());

    auto watcher = std::make_unique<WatcherProcess>(bus.Address(), true, "watcher-1");
    ASSERT_TRUE(watcher->Appear());
    EXPECT_TRUE(Becomes(icon.Host(), TrayHost::Kind::StatusNotifier));
    // Read without running the loop again, so the icon must have followed its host by the time the
    // host reports the new kind.
    EXPECT_TRUE(icon.TrayPresent());
    watcher.reset();
    EXPECT_TRUE(Becomes(icon.Host(), TrayHost::Kind::None));
    EXPECT_FALSE(icon.TrayPresent());
    // Exactly one signal for arriving and one for leaving; the checks below index into the list
    // and need both. at(0).at(0) is the first signal's first argument.
    ASSERT_EQ(presence.count(), 2);
    EXPECT_TRUE(presence.at(0).at(0).toBool());
    EXPECT_FALSE(presence.at(1).at(0).toBool());
}

} // namespace

#include "TrayHost_test.moc"
