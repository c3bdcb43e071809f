#include "platform/FolderInstance.h"

#include "ChildProcess.h"
#include "TempFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

// The server side needs an application and its event loop.
QCoreApplication& Application()
{
    static int argc = 1;
    static char name[] = "FolderInstance_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

QString Q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// Runs the event loop until `done` holds or 5 s have passed.
template <typename Done> void SpinUntil(Done done)
{
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// A later start claims `folder` on a thread of its own, as its own process
// would, while this thread's loop serves as the first start's.
FolderInstance::Outcome ClaimFromOtherStart(const QString& folder, const InstanceRequest& request,
                                            std::optional<InstanceRequest>* received,
                                            FolderInstance& first)
{
    std::optional<InstanceRequest> got;
    QObject::connect(&first, &FolderInstance::RequestReceived, &first,
                     [&got](const InstanceRequest& r) { got = r; });
    FolderInstance::Outcome outcome = FolderInstance::Outcome::First;
    bool finished = false;
    std::thread later([&] {
        FolderInstance second;
        outcome = second.Claim(folder, request, QDeadlineTimer(3000));
        finished = true;
    });
    SpinUntil([&] {
        return finished && (got.has_value() || outcome != FolderInstance::Outcome::HandedOver);
    });
    later.join();
    QObject::disconnect(&first, &FolderInstance::RequestReceived, &first, nullptr);
    if (received != nullptr) {
        *received = got;
    }
    return outcome;
}

TEST(InstanceRequestTest, TokensTravelAndOddBytesAreRefused)
{
    struct Case
    {
        const char* name;
        InstanceRequest request;
        InstanceRequest arrives;
    };
    const Case cases[] = {
        {"no tokens", {}, {}},
        {"both tokens", {"wayland-token-1", "kde_TIME123"}, {"wayland-token-1", "kde_TIME123"}},
        // A token that would add a line of its own is not sent.
        {"token with a line feed", {"a\nDESKTOP_STARTUP_ID=forged", "id"}, {"", "id"}},
        {"token with a control byte", {"tok", "id\x01"}, {"tok", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<InstanceRequest> decoded = DecodeRequest(EncodeRequest(c.request));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->activationToken, c.arrives.activationToken);
        EXPECT_EQ(decoded->startupId, c.arrives.startupId);
    }

    for (const QByteArray& refused :
         {QByteArray(), QByteArray("show\n"), QByteArray("hide\n\n"),
          QByteArray("show\nnoequals\n\n"), QByteArray("show\n=value\n\n"),
          QByteArray("show\nX=\x7f\n\n"),
          QByteArray("show\nX=") + QByteArray(5000, 'a') + "\n\n"}) {
        EXPECT_FALSE(DecodeRequest(refused).has_value()) << refused.left(40).toStdString();
    }
    // Names a later version may add are passed over.
    EXPECT_TRUE(DecodeRequest("show\nSOMETHING_NEW=1\n\n").has_value());
}

TEST(FolderInstanceTest, FirstStartHoldsTheFolderAndListensUserOnly)
{
    Application();
    TempFolder folder;
    FolderInstance first;
    ASSERT_EQ(first.Claim(Q(folder.Path()), {}, QDeadlineTimer(1000)),
              FolderInstance::Outcome::First);
    EXPECT_TRUE(std::filesystem::exists(folder / ".tagwise.lock"));
    const QString socket = FolderInstance::ServerName(Q(std::filesystem::canonical(folder.Path())));
    const QFileInfo info(socket);
    ASSERT_TRUE(info.exists()) << socket.toStdString();
    EXPECT_FALSE(info.permissions() &
                 (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
    // Named from a hash: a deep folder does not make the name too long.
    EXPECT_LT(socket.size(), 108 - 1);
    EXPECT_EQ(FolderInstance::ServerName(Q(folder / std::string(300, 'x'))).size(), socket.size());
}

TEST(FolderInstanceTest, LaterStartInTheSameFolderHandsItsRequestOver)
{
    Application();
    TempFolder folder;
    std::filesystem::create_symlink(folder.Path(), folder.Path() + "-link");
    FolderInstance first;
    ASSERT_EQ(first.Claim(Q(folder.Path()), {}, QDeadlineTimer(1000)),
              FolderInstance::Outcome::First);

    // Through a different spelling of the same folder, too.
    for (const QString& path : {Q(folder.Path()), Q(folder.Path() + "-link"), Q(folder / ".")}) {
        SCOPED_TRACE(path.toStdString());
        std::optional<InstanceRequest> received;
        EXPECT_EQ(ClaimFromOtherStart(path, {"token-7", "startup-7"}, &received, first),
                  FolderInstance::Outcome::HandedOver);
        ASSERT_TRUE(received.has_value());
        EXPECT_EQ(received->activationToken, "token-7");
        EXPECT_EQ(received->startupId, "startup-7");
    }
    std::filesystem::remove(folder.Path() + "-link");
}

TEST(FolderInstanceTest, StartInAnotherFolderIsFirstThere)
{
    Application();
    TempFolder one;
    TempFolder other;
    FolderInstance first;
    ASSERT_EQ(first.Claim(Q(one.Path()), {}, QDeadlineTimer(1000)), FolderInstance::Outcome::First);
    FolderInstance second;
    EXPECT_EQ(second.Claim(Q(other.Path()), {}, QDeadlineTimer(1000)),
              FolderInstance::Outcome::First);
}

TEST(FolderInstanceTest, KilledFirstStartLeavesNothingThatBlocks)
{
    Application();
    TempFolder folder;
    const QString path = Q(folder.Path());
    // A first start killed with SIGKILL: its lock file and socket stay behind.
    const int code = InChild([&path] {
        FolderInstance first;
        if (first.Claim(path, {}, QDeadlineTimer(1000)) != FolderInstance::Outcome::First) {
            return 1;
        }
        ::raise(SIGKILL);
        return 2;
    });
    EXPECT_EQ(code, -1);
    ASSERT_TRUE(std::filesystem::exists(folder / ".tagwise.lock"));
    ASSERT_TRUE(QFileInfo::exists(
        FolderInstance::ServerName(Q(std::filesystem::canonical(folder.Path())))));

    FolderInstance next;
    EXPECT_EQ(next.Claim(path, {}, QDeadlineTimer(1000)), FolderInstance::Outcome::First);
    // And it answers on the socket it made anew.
    std::optional<InstanceRequest> received;
    EXPECT_EQ(ClaimFromOtherStart(path, {}, &received, next), FolderInstance::Outcome::HandedOver);
    EXPECT_TRUE(received.has_value());
}

TEST(FolderInstanceTest, FirstStartThatDoesNotAnswerIsReported)
{
    Application();
    TempFolder folder;
    // A first start that holds the lock and listens, but never reads: its
    // socket takes the connection, and nothing answers.
    QLockFile lock(Q(folder / ".tagwise.lock"));
    ASSERT_TRUE(lock.tryLock(0));
    const QString name = FolderInstance::ServerName(Q(std::filesystem::canonical(folder.Path())));
    QLocalServer stuck;
    ASSERT_TRUE(stuck.listen(name));
    FolderInstance second;
    EXPECT_EQ(second.Claim(Q(folder.Path()), {}, QDeadlineTimer(300)),
              FolderInstance::Outcome::Unanswered);
    EXPECT_TRUE(second.HolderText().contains(QString::number(QCoreApplication::applicationPid())))
        << second.HolderText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(name)) << "a socket that something listens on stays";
}

// The first start's window thread may be busy for seconds (connecting at
// start-up, a slow lookup) before it runs its event loop: a later start is
// answered all the same, and the request waits for that loop.
TEST(FolderInstanceTest, FirstStartBusyOnItsWindowThreadStillTakesTheRequest)
{
    Application();
    TempFolder folder;
    FolderInstance first;
    ASSERT_EQ(first.Claim(Q(folder.Path()), {}, QDeadlineTimer(1000)),
              FolderInstance::Outcome::First);
    std::optional<InstanceRequest> received;
    QObject::connect(&first, &FolderInstance::RequestReceived,
                     [&received](const InstanceRequest& r) { received = r; });
    // This thread, the first's window thread, runs no loop while it waits.
    FolderInstance second;
    EXPECT_EQ(second.Claim(Q(folder.Path()), {"busy-token", ""}, QDeadlineTimer(1000)),
              FolderInstance::Outcome::HandedOver);
    EXPECT_FALSE(received.has_value()) << "told only through the window thread's loop";
    SpinUntil([&received] { return received.has_value(); });
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->activationToken, "busy-token");
}

// Where no lock can be made, or the lock file went from under a running
// program, the socket still finds that program; it is never taken from it.
// Without a lock and without a program to take the request, no start runs.
TEST(FolderInstanceTest, WithoutAUsableLockAStartNeverTakesALiveSocket)
{
    Application();
    struct Case
    {
        const char* name;
        bool firstRuns;
        bool lockFileRemoved; // under the running first
        bool readOnly;        // the folder, for a start without root's override
        FolderInstance::Outcome outcome;
    };
    const Case cases[] = {
        {"read-only folder, program running", true, true, true,
         FolderInstance::Outcome::HandedOver},
        {"read-only folder, none running", false, false, true, FolderInstance::Outcome::NoLock},
        {"lock file removed under a running program", true, true, false,
         FolderInstance::Outcome::HandedOver},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const QString path = Q(folder.Path());
        const QString name =
            FolderInstance::ServerName(Q(std::filesystem::canonical(path.toStdString())));
        std::optional<FolderInstance> first;
        std::optional<InstanceRequest> received;
        if (c.firstRuns) {
            first.emplace();
            ASSERT_EQ(first->Claim(path, {}, QDeadlineTimer(1000)), FolderInstance::Outcome::First);
            QObject::connect(&*first, &FolderInstance::RequestReceived,
                             [&received](const InstanceRequest& r) { received = r; });
        }
        if (c.lockFileRemoved) {
            std::filesystem::remove(folder / ".tagwise.lock");
        }
        if (c.readOnly) {
            std::filesystem::permissions(folder.Path(), std::filesystem::perms(0555));
        }
        // Another process, as a later start is; this one waits for it without a loop.
        const int code = InChild([&path, &c] {
            if (c.readOnly && !HonourPermissionBits()) {
                return 99;
            }
            FolderInstance later;
            const FolderInstance::Outcome outcome = later.Claim(path, {}, QDeadlineTimer(1500));
            if (outcome == FolderInstance::Outcome::NoLock && later.LockProblem().isEmpty()) {
                return 98;
            }
            return static_cast<int>(outcome);
        });
        std::filesystem::permissions(folder.Path(), std::filesystem::perms(0700));
        EXPECT_EQ(code, static_cast<int>(c.outcome));
        if (c.firstRuns) {
            EXPECT_TRUE(QFileInfo::exists(name)) << "the running program keeps its socket";
            SpinUntil([&received] { return received.has_value(); });
            EXPECT_TRUE(received.has_value());
        }
    }
}

// A first start that cannot make its socket (its name taken by something
// that is no socket, a runtime folder too deep for a socket's name) says why
// and holds nothing: the folder's lock is free again for a start that can.
TEST(FolderInstanceTest, AFirstStartThatCannotListenSaysWhyAndLeavesTheLock)
{
    Application();
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    struct Case
    {
        const char* name;
        bool deepRuntime;
    };
    for (const Case& c : {Case{"the socket's name taken by a folder", false},
                          Case{"a runtime folder too deep for a socket's name", true}}) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        TempFolder runtimes;
        if (c.deepRuntime) {
            const std::filesystem::path deep = runtimes / std::string(100, 'r');
            std::filesystem::create_directory(deep);
            std::filesystem::permissions(deep, std::filesystem::perms::owner_all);
            qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(deep.string()));
        }
        const QString path = Q(folder.Path());
        const QString name =
            FolderInstance::ServerName(Q(std::filesystem::canonical(path.toStdString())));
        if (!c.deepRuntime) {
            std::filesystem::create_directory(name.toStdString());
        }
        {
            FolderInstance first;
            EXPECT_EQ(first.Claim(path, {}, QDeadlineTimer(1000)),
                      FolderInstance::Outcome::CannotListen);
            EXPECT_TRUE(first.ListenProblem().contains(name))
                << first.ListenProblem().toStdString();
            QLockFile lock(Q(folder / ".tagwise.lock"));
            EXPECT_TRUE(lock.tryLock(0)) << "the lock is left to a start that can listen";
        }
        qputenv("XDG_RUNTIME_DIR", runtimeBefore);
    }
}

TEST(FolderInstanceTest, GarbageOnTheSocketIsDroppedUnanswered)
{
    Application();
    TempFolder folder;
    FolderInstance first;
    ASSERT_EQ(first.Claim(Q(folder.Path()), {}, QDeadlineTimer(1000)),
              FolderInstance::Outcome::First);
    bool received = false;
    QObject::connect(&first, &FolderInstance::RequestReceived, [&received] { received = true; });
    QLocalSocket socket;
    socket.connectToServer(
        FolderInstance::ServerName(Q(std::filesystem::canonical(folder.Path()))));
    ASSERT_TRUE(socket.waitForConnected(1000));
    socket.write("delete everything\n\n");
    socket.flush();
    SpinUntil([&socket] { return socket.state() == QLocalSocket::UnconnectedState; });
    EXPECT_EQ(socket.state(), QLocalSocket::UnconnectedState);
    EXPECT_TRUE(socket.readAll().isEmpty());
    EXPECT_FALSE(received);
}

} // namespace
