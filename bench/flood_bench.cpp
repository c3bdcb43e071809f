// A first tick with many qualifying pairs through the program's window, in
// each way of telling them: the modal notice (closed the moment it shows, so
// only the program's own time counts) and desktop notifications (to a test
// server on a private bus). Prints per mode the time until every pair is
// logged, until the notifications are with the server, and the worst
// lateness of a 10 ms timer on the window's thread; through the notice, how
// many notices the user closed and how many pairs their fold told.
//
//   QT_QPA_PLATFORM=offscreen flood_bench [--pairs 500]
#include "engine/ScanTick.h"
#include "storage/Config.h"
#include "storage/ProgramSettings.h"
#include "storage/RecommendationLog.h"
#include "ui/BusDaemon.h"
#include "ui/UnitPrincipal.h"
#include "ui/UnitRecommendation.h"
#include "unit/TempFolder.h"
#include "unit/WaitFor.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// Counts newlines, so a last line still being written does not count until its newline is there. A
// record that does not exist yet, or cannot be opened, counts as 0, which lets RunMode poll it
// from the start.
int RecordedLines(const QString& record)
{
    QFile file(record);
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : 0;
}

void RunMode(bool notifications, int pairs, const QString& record)
{
    std::filesystem::remove("bugs_recomm.bug");
    QFile::remove(record);
    ProgramSettings settings;
    settings.SetTrackerAddress("https://tracker.example.com/");
    settings.SetDesktopNotifications(notifications);
    settings.Save();

    TForm1 form;
    Form1 = &form;
    TRecommendation notice;
    Recommendation = &notice;
    QTimer closer;
    closer.setInterval(0);
    int notices = 0;
    int folded = 0;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* modal = qobject_cast<TRecommendation*>(QApplication::activeModalWidget())) {
            ++notices;
            folded += modal->Folded();
            modal->BitBtn1Click();
        }
    });
    closer.start();

    // How late a 10 ms timer fires: the longest the thread was held.
    QElapsedTimer sinceBeat;
    qint64 worstLate = 0;
    QTimer beat;
    beat.setInterval(10);
    QObject::connect(&beat, &QTimer::timeout,
                     [&] { worstLate = std::max(worstLate, sinceBeat.restart() - 10); });

    ScanTick tick(
        form,
        [](int32_t bugId, std::string& name, std::string& email, std::string& summary) {
            name = "handler" + std::to_string(bugId);
            email = name + "@example.com";
            summary = "Export of <issue " + std::to_string(bugId) + "> & its notes fails";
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
    QElapsedTimer clock;
    clock.start();
    sinceBeat.start();
    beat.start();
    tick.Start(lista1, lista2, [&](std::exception_ptr) { ended = true; });
    WaitFor([&] { return ended; }, 600000);
    const double loggedMs = clock.nsecsElapsed() / 1e6;
    double notifiedMs = 0;
    if (notifications) {
        WaitFor([&] { return RecordedLines(record) >= 4; }, 10000);
        notifiedMs = clock.nsecsElapsed() / 1e6;
    }
    beat.stop();
    const std::size_t logged = ReadRecommendations().size();
    std::printf("flood pairs=%d mode=%s logged=%zu total_ms=%.1f notified_ms=%.1f "
                "notifications=%d notices=%d folded=%d worst_ui_block_ms=%lld\n",
                pairs, notifications ? "notifications" : "notice", logged, loggedMs, notifiedMs,
                RecordedLines(record), notices, folded, static_cast<long long>(worstLate));
    Recommendation = nullptr;
    Form1 = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    int pairs = 500;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--pairs") == 0) {
            pairs = std::atoi(argv[i + 1]);
        }
    }
    TempFolder folder(true);
    const std::string socket = folder / "bus";
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
    QApplication app(argc, argv);

    QProcess daemon;
    if (!StartPrivateBus(daemon, QString::fromStdString(socket),
                         QString::fromStdString(folder / "bus.conf"))) {
        std::fprintf(stderr, "flood_bench: dbus-daemon did not start\n");
        return 1;
    }
    const QString record = QString::fromStdString(folder / "notifications");
    QProcess server;
    server.start(TAGWISE_FAKE_NOTIFICATION_SERVER, {record, "actions", "body-markup"});
    WaitFor(
        [] {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                "org.freedesktop.Notifications");
        },
        5000);

    Config config;
    config.SetMantisUser("alice");
    config.SetThreshold(0.6);
    config.Save("mr.cfg");
    RunMode(false, pairs, record);
    RunMode(true, pairs, record);

    server.kill();
    server.waitForFinished(5000);
    daemon.kill();
    daemon.waitForFinished(5000);
    return 0;
}
