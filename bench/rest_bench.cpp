// The tracker read through its REST API, against a real MantisBT that
// bench/rest-bench filled: the first read (with its progress), a quiet tick,
// and a tick after one bug's tags changed, each with its list requests and
// the server time they took, and the spacing of ticks it leads to.
//
//   rest_bench ADDRESS TOKEN_FILE CHANGED_BUG
// The last line reads
//   rest bugs=... first_read_s=... first_requests=... quiet_requests=... quiet_s=...
//       changed_requests=... changed_told=... tick_interval_s=...

#include "SilentListener.h"
#include "engine/RecommendationScan.h"
#include "engine/RestTrackerSource.h"
#include "storage/Config.h"
#include "unit/TempFolder.h"

#include <QCoreApplication>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Attaches the tags of a tag text (" a b c ") to the bug, through the API.
bool AttachTags(const QString& address, const std::string& token, int bug,
                const std::string& tagText)
{
    QStringList tags;
    for (const QString& name : QString::fromStdString(tagText).split(' ', Qt::SkipEmptyParts)) {
        tags << QStringLiteral("{\"name\":\"%1\"}").arg(name);
    }
    QProcess curl;
    curl.start("curl",
               {"-s", "-f", "-X", "POST", "-H", QString::fromStdString("Authorization: " + token),
                "-H", "Content-Type: application/json", "--data-binary",
                QStringLiteral("{\"tags\":[%1]}").arg(tags.join(',')),
                address + QStringLiteral("api/rest/issues/%1/tags").arg(bug)});
    return curl.waitForFinished(60000) && curl.exitCode() == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // progress as it comes, also into a pipe
    if (argc != 4) {
        std::fprintf(stderr, "usage: rest_bench ADDRESS TOKEN_FILE CHANGED_BUG\n");
        return 2;
    }
    const QString address = QString::fromLocal8Bit(argv[1]);
    std::string token;
    std::getline(std::ifstream(argv[2]), token);
    const int changedBug = std::atoi(argv[3]);

    TempFolder folder(true);
    Config config;
    config.SetThreshold(0.6);
    config.Save("mr.cfg");

    RestTrackerSource source;
    const std::string problem = source.Connect({address, token, {}});
    if (!problem.empty()) {
        std::fprintf(stderr, "rest_bench: %s\n", problem.c_str());
        return 1;
    }
    std::size_t lastTold = 0;
    source.Copy()->progress = [&lastTold](std::size_t read, std::size_t about) {
        if (read >= lastTold + 20000 || read < lastTold) {
            std::printf("  reading the tracker: %zu of about %zu bugs\n", read, about);
            lastTold = read;
        }
    };
    TaggedBugList own;
    TaggedBugList all;
    auto began = std::chrono::steady_clock::now();
    source.Loader()(own, all, "");
    const double firstRead = Seconds(began);
    const RestTrackerCopy::Work first = source.Copy()->LastWork();
    std::printf("first read: %.2f s, %d list requests (%.2f s of server time), %d own, %d listed\n",
                firstRead, first.listRequests, first.listSeconds, own.Count(), all.Count());

    const auto lookup = [&source](int32_t bug, std::string& n, std::string& e, std::string& s) {
        source.LookupHandler(bug, n, e, s);
    };
    SilentListener firstScan;
    began = std::chrono::steady_clock::now();
    ScanForRecommendations(own, all, firstScan, lookup);
    std::printf("first scan: %d told in %.2f s\n", firstScan.notices, Seconds(began));

    began = std::chrono::steady_clock::now();
    source.Loader()(own, all, "");
    const double quiet = Seconds(began);
    const RestTrackerCopy::Work quietWork = source.Copy()->LastWork();
    std::printf("quiet tick: %.3f s, %d list requests (slowest %.3f s), lists built: %d\n", quiet,
                quietWork.listRequests, quietWork.slowestRequest, quietWork.listsBuilt ? 1 : 0);

    // Another's bug gets the tags of the user's first bug: a new pair.
    if (own.Count() == 0 || !AttachTags(address, token, changedBug, own.Value(1))) {
        std::fprintf(stderr, "rest_bench: could not attach a tag to bug %d\n", changedBug);
        return 1;
    }
    began = std::chrono::steady_clock::now();
    source.Loader()(own, all, "");
    const double changed = Seconds(began);
    const RestTrackerCopy::Work changedWork = source.Copy()->LastWork();
    SilentListener changedScan;
    ScanForRecommendations(own, all, changedScan, lookup);
    std::printf("changed tick: %.3f s, %d list requests, %d new pairs told\n", changed,
                changedWork.listRequests, changedScan.notices);
    const double interval = source.TickInterval(std::chrono::milliseconds(60000)).count() / 1000.0;
    std::printf("rest bugs=%d first_read_s=%.2f first_requests=%d quiet_requests=%d quiet_s=%.3f "
                "changed_requests=%d changed_told=%d tick_interval_s=%.0f\n",
                all.Count(), firstRead, first.listRequests, quietWork.listRequests, quiet,
                changedWork.listRequests, changedScan.notices, interval);
    return 0;
}
