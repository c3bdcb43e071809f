// Whole scan ticks against a real MariaDB holding a synthetic tracker, through
// the real data module and the worker thread the program uses. Run by
// bench/tick-bench, which starts the server and loads the tracker:
//
//   tick_bench --write-tsv DIR --own 1000 --tracker 200000 [--seed 1]
//       writes the four tables as tab-separated files for LOAD DATA
//   tick_bench --run --own 1000 --tracker 200000 --threshold 60 [--ticks 3]
//       with PORT, DATABASE, RO_USER, RO_PASSWORD in the environment
//
// --run measures the loads and the comparison on their own (load_ms,
// compare_ms: the log's pairs read, both lists indexed, every pair judged),
// then whole ticks (total_ms, the median): the tracker loaded on the worker,
// compared, the log checked, no new pair. Meanwhile a 10 ms timer on the
// calling thread measures how late it fires: worst_ui_block_ms is the longest
// the thread that owns the windows was kept from its events.

#include "BenchLog.h"
#include "SilentListener.h"
#include "SyntheticTracker.h"

#include "db/UnitData.h"
#include "engine/BugRetrieval.h"
#include "engine/ScanSession.h"
#include "engine/ScanTick.h"
#include "storage/Config.h"
#include "unit/TempFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

struct Options
{
    std::string tsvFolder;
    bool run = false;
    int own = 1000;
    int tracker = 200000;
    int threshold = 60;
    int ticks = 3;
    uint32_t seed = 1;
};

Options Parse(int argc, char** argv)
{
    Options options;
    for (int k = 1; k < argc; ++k) {
        const std::string flag = argv[k];
        const char* value = k + 1 < argc ? argv[k + 1] : "";
        if (flag == "--write-tsv") {
            options.tsvFolder = value;
            ++k;
        } else if (flag == "--run") {
            options.run = true;
        } else if (flag == "--own") {
            options.own = std::atoi(value), ++k;
        } else if (flag == "--tracker") {
            options.tracker = std::atoi(value), ++k;
        } else if (flag == "--threshold") {
            options.threshold = std::atoi(value), ++k;
        } else if (flag == "--ticks") {
            options.ticks = std::atoi(value), ++k;
        } else if (flag == "--seed") {
            options.seed = static_cast<uint32_t>(std::atol(value)), ++k;
        }
    }
    return options;
}

const char* const MantisUser = "developer";

// The tracker's four tables. User 1 is the developer whose open bugs are the
// own ones; other bugs go to 299 colleagues, one in eight of them closed.
void WriteTsv(const Options& options)
{
    const SyntheticTracker tracker =
        MakeSyntheticTracker(options.tracker, options.own, options.seed, true);
    const std::string folder = options.tsvFolder + "/";
    std::ofstream users(folder + "mantis_user_table.tsv");
    users << 1 << '\t' << MantisUser << '\t' << MantisUser << "@example.org\tcookie-1\n";
    for (int user = 2; user <= 300; ++user) {
        users << user << "\tdev" << user << "\tdev" << user << "@example.org\tcookie-" << user
              << '\n';
    }
    std::ofstream tags(folder + "mantis_tag_table.tsv");
    for (std::size_t tag = 0; tag < tracker.vocabulary.size(); ++tag) {
        tags << tag + 1 << '\t' << tracker.vocabulary[tag] << "\t\n";
    }
    std::vector<bool> own(tracker.bugs.size(), false);
    for (const std::size_t k : tracker.ownBugs) {
        own[k] = true;
    }
    std::mt19937 random(options.seed + 7);
    std::ofstream bugs(folder + "mantis_bug_table.tsv");
    std::ofstream bugTags(folder + "mantis_bug_tag_table.tsv");
    for (std::size_t k = 0; k < tracker.bugs.size(); ++k) {
        const SyntheticBug& bug = tracker.bugs[k];
        const int handler = own[k] ? 1 : std::uniform_int_distribution<int>(2, 300)(random);
        const int status =
            !own[k] && std::uniform_int_distribution<int>(0, 7)(random) == 0 ? 90 : 50;
        bugs << bug.id << '\t' << handler << '\t' << status << '\n';
        for (const int tag : bug.tags) {
            bugTags << bug.id << '\t' << tag + 1 << '\n';
        }
    }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

int Run(const Options& options, int argc, char** argv)
{
    auto env = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    QCoreApplication application(argc, argv);
    TempFolder home;
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    TempFolder folder(true);

    Config config;
    config.SetMantisUser(MantisUser);
    config.SetThreshold(options.threshold / 100.0);
    if (!config.Save("mr.cfg")) {
        return 1;
    }
    TDataModule1 module;
    DataModule1 = &module;
    module.ZConnection1.SetHostName("127.0.0.1");
    module.ZConnection1.SetPort(std::atoi(env("PORT").c_str()));
    module.ZConnection1.SetDatabase(env("DATABASE"));
    module.ZConnection1.SetUser(env("RO_USER"));
    module.ZConnection1.SetPassword(env("RO_PASSWORD"));
    module.ZConnection1.Connect();

    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    TaggedBugList own;
    TaggedBugList all;
    std::vector<double> loads;
    for (int k = 0; k < options.ticks; ++k) {
        const auto start = Clock::now();
        ScanTick::LoadTrackerLists(own, all, MantisUser);
        loads.push_back(ms(start, Clock::now()));
    }
    // Every pair that qualifies is known: the tick finds nothing new.
    const std::size_t known = WriteBenchLog(own, all, options.threshold / 100.0, 200000, 0, 3);
    std::vector<double> compares;
    for (int k = 0; k < options.ticks; ++k) {
        const auto start = Clock::now();
        ScanSession session(own, all);
        session.SetThreshold(options.threshold / 100.0);
        session.Search();
        compares.push_back(ms(start, Clock::now()));
    }
    std::printf("lists: %d own rows, %d tracker rows; log: %zu qualifying pairs known\n",
                own.Count(), all.Count(), known);

    SilentListener listener;
    ScanTick tick(listener, LookupHandler, ScanTick::LoadTrackerLists,
                  [] { DataModule1->ZConnection1.Interrupt(); });
    std::vector<double> totals;
    double worstBlock = 0.0;
    TaggedBugList lista1;
    TaggedBugList lista2;
    for (int k = 0; k < options.ticks; ++k) {
        QElapsedTimer since;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(10);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            worstBlock =
                std::max(worstBlock, static_cast<double>(since.nsecsElapsed()) / 1e6 - 10.0);
            since.restart();
        });
        const auto start = Clock::now();
        auto end = start;
        bool failed = false;
        since.start();
        probe.start();
        tick.Start(lista1, lista2, [&](std::exception_ptr failure) {
            end = Clock::now();
            failed = failure != nullptr;
        });
        while (tick.Running()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        probe.stop();
        if (failed) {
            std::fprintf(stderr, "tick %d failed\n", k + 1);
            return 1;
        }
        totals.push_back(ms(start, end));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("notices=%d peak_mb=%.0f\n", listener.notices,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::printf("tick own=%d tracker=%d total_ms=%.0f load_ms=%.0f compare_ms=%.0f "
                "worst_ui_block_ms=%.1f\n",
                lista1.Count(), lista2.Count(), Median(totals), Median(loads), Median(compares),
                std::max(0.0, worstBlock));
    DataModule1 = nullptr;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = Parse(argc, argv);
    if (!options.tsvFolder.empty()) {
        WriteTsv(options);
        return 0;
    }
    if (options.run) {
        return Run(options, argc, argv);
    }
    std::fprintf(stderr, "usage: tick_bench --write-tsv DIR | --run [options]\n");
    return 2;
}
