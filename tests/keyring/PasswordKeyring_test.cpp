// The password's key in a real GNOME Keyring on a private session bus.
//
// Each case runs in a process of its own (ctest runs them so): GLib keeps the
// session bus connection, and libsecret its Secret Service session, for the
// life of the process, so a second bus or keyring daemon in one process would
// not be seen.
//
// What the set-up needs, found by trying: gnome-keyring-daemon
// `--unlock --components=secrets --foreground`, with the password on stdin
// and stdin then closed, makes the "login" collection in
// $XDG_DATA_HOME/keyrings, unlocked, and the "default" alias points at it;
// nothing else has to exist. It finds the bus through
// DBUS_SESSION_BUS_ADDRESS and keeps its control socket in XDG_RUNTIME_DIR.
// The bus has no service folders, so nothing is started by activation: a
// stopped daemon stays stopped, and no unlock prompter comes up.
// QtKeychain picks its backend by the desktop: XDG_CURRENT_DESKTOP=GNOME (and
// no KDE variables) makes it use libsecret, which it loads at run time.

#include "platform/PasswordProtection.h"
#include "platform/keyring/PasswordKeyring.h"
#include "storage/Config.h"
#include "ui/BusDaemon.h"
#include "unit/MessageCapture.h"
#include "unit/TempFolder.h"
#include "unit/WaitFor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* TestPassword = "keyring test password";
constexpr int AnswerMs = 15000;

int casesInThisProcess = 0;

class KeyringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (++casesInThisProcess > 1) {
            GTEST_SKIP() << "run each case in a process of its own (ctest does)";
        }
        std::filesystem::create_directory(runtime);
        ::chmod(runtime.c_str(), 0700);
        std::filesystem::create_directory(home);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "DESKTOP_SESSION", "KDE_FULL_SESSION",
              "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID", "QTKEYCHAIN_BACKEND"}) {
            ::unsetenv(name);
        }
        address = "unix:path=" + runtime + "/bus";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    void TearDown() override { StopKeyring(); }

    void StartBus()
    {
        const std::string config = temp / "bus.conf";
        WriteBytes(config, "<busconfig><type>session</type><listen>" + address +
                               "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                               "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                               "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                               "</policy></busconfig>");
        // Never stopped (nor deleted, which would stop it) while this process
        // runs: GLib's shared connection ends the process with SIGTERM when its
        // bus goes away. It is killed when the process has ended; held by a
        // static so that the leak check sees it kept on purpose.
        static QProcess* bus = nullptr;
        bus = new QProcess;
        bus->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        ASSERT_TRUE(StartBusDaemon(
            *bus, {QString::fromStdString("--config-file=" + config), "--nofork", "--nopidfile"}));
    }

    // With `unlock`, the login keyring is made or opened with the test
    // password; without, an existing one stays locked.
    void StartKeyring(bool unlock = true)
    {
        QStringList arguments{"--components=secrets", "--foreground"};
        if (unlock) {
            arguments.prepend("--unlock");
        }
        // Gone with this process, however it ends.
        keyring.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        keyring.start("gnome-keyring-daemon", arguments);
        ASSERT_TRUE(keyring.waitForStarted(5000));
        if (unlock) {
            keyring.write(TestPassword);
        }
        keyring.closeWriteChannel();
        bool up = false;
        {
            QDBusConnection probe = QDBusConnection::connectToBus(QString::fromStdString(address),
                                                                  QStringLiteral("probe"));
            up = WaitFor([&] {
                return probe.interface()
                    ->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))
                    .value();
            });
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("probe"));
        ASSERT_TRUE(up) << "gnome-keyring-daemon did not take its name";
    }

    void StopKeyring()
    {
        if (keyring.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(keyring.processId()), SIGCONT);
            keyring.terminate();
            if (!keyring.waitForFinished(5000)) {
                keyring.kill();
                keyring.waitForFinished(5000);
            }
        }
    }

    // What the keyring holds for `folder`, read as another program would (on
    // the keyring's thread, as every QtKeychain job of the process).
    QByteArray StoredKey(const std::string& folder)
    {
        QObject context;
        context.moveToThread(KeyringThread());
        std::atomic<bool> done{false};
        QByteArray stored;
        QMetaObject::invokeMethod(&context, [&] {
            auto* job = new QKeychain::ReadPasswordJob(QLatin1String(PasswordKeyring::Service));
            job->setKey(QString::fromStdString(folder));
            QObject::connect(job, &QKeychain::Job::finished, [&, job] {
                if (job->error() == QKeychain::NoError) {
                    stored = job->binaryData();
                }
                done = true;
            });
            job->start();
        });
        EXPECT_TRUE(WaitFor([&] { return done.load(); }, AnswerMs));
        return stored;
    }

    // Writes `key` for `folder` into the keyring, as another start would.
    void StoreKey(const std::string& folder, const QByteArray& key)
    {
        QObject context;
        context.moveToThread(KeyringThread());
        std::atomic<bool> done{false};
        bool written = false;
        QMetaObject::invokeMethod(&context, [&] {
            auto* job = new QKeychain::WritePasswordJob(QLatin1String(PasswordKeyring::Service));
            job->setKey(QString::fromStdString(folder));
            job->setBinaryData(key);
            QObject::connect(job, &QKeychain::Job::finished, [&, job] {
                written = job->error() == QKeychain::NoError;
                done = true;
            });
            job->start();
        });
        ASSERT_TRUE(WaitFor([&] { return done.load(); }, AnswerMs));
        ASSERT_TRUE(written);
    }

    static bool Answered(PasswordKeyring& ring)
    {
        return WaitFor([&] { return ring.Answered(); }, AnswerMs);
    }

    TempFolder temp;
    std::string runtime = temp / "runtime";
    std::string home = temp / "home";
    std::string data = temp / "data";
    std::string keys = temp / "data/tagwise";
    std::string address;
    QProcess keyring;
};

TEST_F(KeyringTest, NewKeyGoesToTheKeyringAndNoKeyFileIsWritten)
{
    StartBus();
    StartKeyring();
    std::string block;
    {
        PasswordKeyring ring(keys);
        ring.Start();
        ASSERT_TRUE(Answered(ring));
        EXPECT_EQ(ring.Place(), KeyPlace::Keyring);
        ASSERT_TRUE(ProtectPassword("secret", block, keys));
        EXPECT_FALSE(std::filesystem::exists(KeyFilePath(keys)));
        EXPECT_EQ(StoredKey(keys).size(), 32);
    }
    // The next run finds the same key there.
    PasswordKeyring again(keys);
    again.Start();
    ASSERT_TRUE(Answered(again));
    EXPECT_EQ(again.Place(), KeyPlace::Keyring);
    std::string plain;
    ASSERT_TRUE(UnprotectPassword(block, plain, keys));
    EXPECT_EQ(plain, "secret");
    EXPECT_FALSE(std::filesystem::exists(KeyFilePath(keys)));
}

// Two first starts at once: the one that finds no key in the keyring waits
// for the key folder's lock that the other holds while it writes its key,
// reads again under it, and takes the other's key instead of writing its own
// over it (which would lose a password the other saved meanwhile).
TEST_F(KeyringTest, AStartThatFindsNoKeyTakesTheKeyOfTheStartThatHoldsTheLock)
{
    StartBus();
    StartKeyring();
    bool held = false;
    const int otherStart = TryLockKeyFolder(keys, held);
    ASSERT_GE(otherStart, 0);

    PasswordKeyring ring(keys);
    ring.Start();
    WaitFor([] { return false; }, 1500);
    EXPECT_FALSE(ring.Answered()) << "no key is made while another start holds the lock";
    EXPECT_EQ(ring.Place(), KeyPlace::Pending);
    EXPECT_TRUE(StoredKey(keys).isEmpty()) << "a key was written beside the other start's";

    unsigned char otherKey[PasswordKeySize] = {};
    ASSERT_TRUE(MakePasswordKey(otherKey));
    StoreKey(keys, QByteArray(reinterpret_cast<const char*>(otherKey), PasswordKeySize));
    ::close(otherStart);

    ASSERT_TRUE(Answered(ring));
    EXPECT_EQ(ring.Place(), KeyPlace::Keyring);
    EXPECT_EQ(StoredKey(keys),
              QByteArray(reinterpret_cast<const char*>(otherKey), PasswordKeySize));
    std::string block;
    ASSERT_TRUE(ProtectPassword("saved by this start", block, keys));
    // The other start opens it with its key: the one the keyring keeps.
    UseKeyringKey(keys, otherKey);
    std::string plain;
    EXPECT_TRUE(UnprotectPassword(block, plain, keys));
    EXPECT_EQ(plain, "saved by this start");
    EXPECT_FALSE(std::filesystem::exists(KeyFilePath(keys)));
}

// KWallet's first-use wizard left open for longer than D-Bus waits for an
// answer (25 s): the keyring is still asking its user, not absent. The start
// waits for it, however long, and the key goes to the wallet, never to a file.
TEST_F(KeyringTest, AKeyringStillAskingItsUserIsWaitedForPastTheBusTimeout)
{
    StartBus();
    ::setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
    ::setenv("KDE_SESSION_VERSION", "5", 1);
    QProcess wallet;
    wallet.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    wallet.start(TAGWISE_FAKE_KWALLET, {QStringLiteral("40000")});
    ASSERT_TRUE(wallet.waitForStarted(5000));
    {
        QDBusConnection probe =
            QDBusConnection::connectToBus(QString::fromStdString(address), QStringLiteral("probe"));
        EXPECT_TRUE(WaitFor([&] {
            return probe.interface()
                ->isServiceRegistered(QStringLiteral("org.kde.kwalletd5"))
                .value();
        }));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("probe"));

    PasswordKeyring ring(keys);
    ring.Start();
    EXPECT_FALSE(WaitFor([&] { return ring.Answered(); }, 32000))
        << "the keyring was given up while it still asked its user";
    EXPECT_EQ(ring.Place(), KeyPlace::Pending);
    ASSERT_TRUE(WaitFor([&] { return ring.Answered(); }, 30000));
    EXPECT_EQ(ring.Place(), KeyPlace::Keyring);
    EXPECT_FALSE(std::filesystem::exists(KeyFilePath(keys)));
    EXPECT_EQ(StoredKey(keys).size(), static_cast<qsizetype>(PasswordKeySize));
    const QByteArray calls = wallet.readAllStandardOutput();
    EXPECT_GE(calls.left(calls.indexOf("open answered")).count("open asked"), 2)
        << "the open that ran out of time was not made again:\n"
        << calls.constData();
    wallet.kill();
    wallet.waitForFinished(5000);
}

TEST_F(KeyringTest, KeyFileIsMovedAndThePasswordStillReads)
{
    TempFolder work(true);
    MessageCapture messages;
    // Written as before there was a keyring: "mr.cfg" under the key file.
    Config written;
    written.SetDbPassword("secret");
    written.SetDbUser("mantis");
    ASSERT_TRUE(written.Save("mr.cfg"));
    ASSERT_EQ(DefaultKeyFolder(), keys);
    const std::string fileKey = ReadBytes(KeyFilePath(keys));
    ASSERT_EQ(fileKey.size(), 32u);
    const std::string before = ReadBytes("mr.cfg");

    StartBus();
    StartKeyring();
    PasswordKeyring ring;
    ring.Start();
    ASSERT_TRUE(Answered(ring));
    EXPECT_EQ(ring.Place(), KeyPlace::Keyring);
    EXPECT_EQ(StoredKey(keys).toStdString(), fileKey);
    EXPECT_FALSE(std::filesystem::exists(KeyFilePath(keys))) << "moved, not copied";

    Config read;
    ASSERT_TRUE(read.Load("mr.cfg"));
    EXPECT_EQ(read.DbPassword(), "secret");
    EXPECT_EQ(read.DbUser(), "mantis");
    EXPECT_EQ(ReadBytes("mr.cfg"), before) << "the move leaves mr.cfg as it was";
    EXPECT_TRUE(messages.texts.empty());
}

// Where no keyring answers, the key file goes on as without one.
struct NoKeyringCase
{
    const char* name;
    bool bus;
    bool daemon;
    bool locked; // its login keyring locked, and nobody unlocks it
};

class WithoutKeyringTest : public KeyringTest, public ::testing::WithParamInterface<NoKeyringCase>
{
};

TEST_P(WithoutKeyringTest, KeyFileGoesOn)
{
    const NoKeyringCase& c = GetParam();
    if (c.bus) {
        StartBus();
    }
    if (c.daemon && c.locked) {
        // Made and unlocked once, then started again locked. Its unlock
        // prompt finds no prompter on this bus and is dismissed at once, as
        // by a user who refuses: the item is neither read nor written.
        StartKeyring(true);
        StopKeyring();
        StartKeyring(false);
    } else if (c.daemon) {
        StartKeyring();
    }
    // A key file from before is used and kept.
    std::string block;
    ASSERT_TRUE(ProtectPassword("old", block, keys));
    const std::string fileKey = ReadBytes(KeyFilePath(keys));
    {
        PasswordKeyring ring(keys);
        ring.Start();
        ASSERT_TRUE(Answered(ring));
        EXPECT_EQ(ring.Place(), KeyPlace::File);
        EXPECT_EQ(ReadBytes(KeyFilePath(keys)), fileKey);
        std::string plain;
        ASSERT_TRUE(UnprotectPassword(block, plain, keys));
        EXPECT_EQ(plain, "old");
        ASSERT_TRUE(ProtectPassword("new", block, keys));
        ASSERT_TRUE(UnprotectPassword(block, plain, keys));
        EXPECT_EQ(plain, "new");
    }
    // Without a key file, the first password makes one, as always.
    const std::string fresh = temp / "fresh";
    PasswordKeyring ring(fresh);
    ring.Start();
    ASSERT_TRUE(Answered(ring));
    EXPECT_EQ(ring.Place(), KeyPlace::File);
    ASSERT_TRUE(ProtectPassword("first", block, fresh));
    EXPECT_EQ(std::filesystem::file_size(KeyFilePath(fresh)), 32u);
}

INSTANTIATE_TEST_SUITE_P(Cases, WithoutKeyringTest,
                         ::testing::Values(NoKeyringCase{"NoSessionBus", false, false, false},
                                           NoKeyringCase{"NoKeyringDaemon", true, false, false},
                                           NoKeyringCase{"LockedKeyring", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// While the keyring has not answered, the event loop goes on, and nothing
// takes a key or makes a key file meanwhile.
void ExpectWaitingWithoutFreezing(PasswordKeyring& ring, const std::string& keys)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    QElapsedTimer clock;
    clock.start();
    WaitFor([] { return false; }, 1000);
    EXPECT_GE(ticks, 20) << "the event loop stood still: " << ticks << " ticks in "
                         << clock.elapsed() << " ms";
    EXPECT_FALSE(ring.Answered());
    EXPECT_EQ(ring.Place(), KeyPlace::Pending);
    std::string block = "unchanged", reason;
    EXPECT_FALSE(ProtectPassword("secret", block, keys, &reason));
    EXPECT_EQ(reason, "the desktop's keyring has not answered yet");
    EXPECT_FALSE(std::filesystem::exists(KeyFilePath(keys)));
}

TEST_F(KeyringTest, AKeyringThatMakesUsWaitFreezesNothing)
{
    StartBus();
    StartKeyring();
    // Stopped: it holds its name and answers nothing until it goes on, as
    // while its unlock prompt waits for the user.
    ASSERT_EQ(::kill(static_cast<pid_t>(keyring.processId()), SIGSTOP), 0);
    PasswordKeyring ring(keys);
    ring.Start();
    ExpectWaitingWithoutFreezing(ring, keys);

    ASSERT_EQ(::kill(static_cast<pid_t>(keyring.processId()), SIGCONT), 0);
    ASSERT_TRUE(Answered(ring));
    EXPECT_EQ(ring.Place(), KeyPlace::Keyring);
    EXPECT_FALSE(std::filesystem::exists(KeyFilePath(keys)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The private bus, never deleted, is still up when the process ends.
    return RUN_ALL_TESTS();
}
