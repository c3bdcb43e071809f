// Whole scan ticks against a real MariaDB holding a synthetic tracker, through
// the real data module and the worker thread the program uses. Run by
// bench/tick-bench, which starts the server and loads the tracker:
//
//   tick_bench --write-tsv DIR --own 1000 --tracker 200000 [--tags 6000]
//       [--users 300] [--tag-min 1 --tag-max 20 --tag-mean 7] [--zipf S] [--seed 1]
//       writes the four tables as tab-separated files for LOAD DATA (--zipf:
//       the skew of the tags' use, see SyntheticTracker.h)
//   tick_bench --run --own 1000 --tracker 200000 --threshold 60 [--ticks 3]
//       [--quiet-ticks 30] [--log-records 337918] [--log-copy FILE] [--edit other|own]
//       [--edit-by mantis|sql]
//       with PORT, DATABASE, RO_USER, RO_PASSWORD (and SOCKET, for the
//       server's figures) in the environment
//
// --run measures the one-shot loads and the comparison on their own
// (load_ms, compare_ms), then whole ticks as the program runs them, with the
// tracker copy kept from tick to tick: the first, --quiet-ticks with nothing
// changed (periodic exact checks included), and one after one bug's tags
// changed (and two more such ticks, see --edit), the tag attached as Mantis
// attaches it (with its history row; --edit-by sql: alone, as direct SQL). Per tick it prints what
// the server did for the program's account (userstat: busy and CPU time, rows read and sent, bytes
// sent), the desktop's CPU time for the whole tick and for the load alone, and the resident memory
// after it. Meanwhile a 10 ms timer on the calling thread measures how late it fires:
// worst_ui_block_ms is the longest the thread that owns the windows was kept from its events. After
// the first tick a "memory" line tells where the resident memory between ticks goes.

#include "BenchLog.h"
#include "ServerFigures.h"
#include "SilentListener.h"
#include "SyntheticTracker.h"

#include "db/MantisEdits.h"
#include "db/TickHarness.h"
#include "db/UnitData.h"
#include "engine/BugRetrieval.h"
#include "engine/ScanSession.h"
#include "engine/ScanTick.h"
#include "engine/TrackerCopy.h"
#include "platform/HeapMemory.h"
#include "storage/Config.h"
#include "storage/LogReader.h"
#include "unit/TempFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <time.h>
#include <unistd.h>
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
    int quietTicks = 30;
    int logRecords = 337918;
    std::string logCopy; // where a copy of the log goes, for a run of the program itself
    int tags = 6000;
    int users = 300;
    TagNameLengths lengths;
    double zipf = 0.0;
    uint32_t seed = 1;
    bool editOwn = false;   // the edited tick changes one of the user's bugs
    bool directSql = false; // the edits leave no history row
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
        } else if (flag == "--edit-by") {
            options.directSql = std::string(value) == "sql", ++k;
        } else if (flag == "--edit") {
            options.editOwn = std::string(value) == "own", ++k;
        } else if (flag == "--own") {
            options.own = std::atoi(value), ++k;
        } else if (flag == "--tracker") {
            options.tracker = std::atoi(value), ++k;
        } else if (flag == "--threshold") {
            options.threshold = std::atoi(value), ++k;
        } else if (flag == "--ticks") {
            options.ticks = std::atoi(value), ++k;
        } else if (flag == "--quiet-ticks") {
            options.quietTicks = std::atoi(value), ++k;
        } else if (flag == "--log-copy") {
            options.logCopy = value, ++k;
        } else if (flag == "--log-records") {
            options.logRecords = std::atoi(value), ++k;
        } else if (flag == "--tags") {
            options.tags = std::atoi(value), ++k;
        } else if (flag == "--users") {
            options.users = std::max(2, std::atoi(value)), ++k;
        } else if (flag == "--tag-min") {
            options.lengths.shortest = std::max(1, std::atoi(value)), ++k;
        } else if (flag == "--tag-max") {
            // The tag table's name column holds 100 characters.
            options.lengths.longest = std::min(100, std::atoi(value)), ++k;
        } else if (flag == "--tag-mean") {
            options.lengths.mean = std::atof(value), ++k;
        } else if (flag == "--zipf") {
            options.zipf = std::atof(value), ++k;
        } else if (flag == "--seed") {
            options.seed = static_cast<uint32_t>(std::atol(value)), ++k;
        }
    }
    return options;
}

const char* const MantisUser = "developer";

// The tracker's four tables, and a history of one row per bug. User 1 is the developer whose open
// bugs are the own ones; other bugs go to the other users, one in eight of them closed.
void WriteTsv(const Options& options)
{
    const SyntheticTracker tracker =
        MakeSyntheticTracker(options.tracker, options.own, options.seed, true, options.tags,
                             options.lengths, options.zipf);
    const std::string folder = options.tsvFolder + "/";
    std::ofstream users(folder + "mantis_user_table.tsv");
    users << 1 << '\t' << MantisUser << '\t' << MantisUser << "@example.org\tcookie-1\n";
    for (int user = 2; user <= options.users; ++user) {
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
    // Each bug's history begins with its report (type 1), as Mantis writes it.
    std::ofstream history(folder + "mantis_bug_history_table.tsv");
    for (std::size_t k = 0; k < tracker.bugs.size(); ++k) {
        const SyntheticBug& bug = tracker.bugs[k];
        const int handler =
            own[k] ? 1 : std::uniform_int_distribution<int>(2, options.users)(random);
        const int status =
            !own[k] && std::uniform_int_distribution<int>(0, 7)(random) == 0 ? 90 : 50;
        bugs << bug.id << '\t' << handler << '\t' << status << '\n';
        history << handler << '\t' << bug.id << "\t\t\t\t1\t" << 1700000000 + bug.id << '\n';
        for (const int tag : bug.tags) {
            bugTags << bug.id << '\t' << tag + 1 << '\n';
        }
    }
}

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double ProcessCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double ResidentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Where the resident memory between ticks goes: the copy by part and the
// log's pairs; the rest of the heap in use (the two lists, the kept index,
// the allocator's own headers), the heap's free bytes (mostly given back at
// the tick's end), and the resident memory beyond the heap in use: the
// program, its libraries and stacks, less the heap reserved but never touched.
void PrintMemory(const TrackerCopy& copy, const ScanTick& tick)
{
    constexpr double Mb = 1048576.0;
    const TrackerCopy::Held held = copy.HeldBytes();
    const double copyMb =
        static_cast<double>(held.bugs + held.bugTags + held.tags + held.rest) / Mb;
    const double pairsMb =
        tick.KeptPairs() ? static_cast<double>(tick.KeptPairs()->HeldBytes()) / Mb : 0.0;
    double inUseMb = 0.0;
    double freeMb = 0.0;
#ifdef __GLIBC__
    const struct mallinfo2 heap = mallinfo2();
    inUseMb = static_cast<double>(heap.uordblks + heap.hblkhd) / Mb;
    freeMb = static_cast<double>(heap.fordblks) / Mb;
#endif
    const double rss = ResidentMb();
    std::printf("memory rss_mb=%.1f copy_mb=%.1f (bugs %.1f, bug_tags %.1f, tags %.1f, rest %.1f)"
                " log_pairs_mb=%.1f other_heap_mb=%.1f (lists, index, headers)"
                " heap_free_mb=%.1f beyond_heap_mb=%.1f\n",
                rss, copyMb, static_cast<double>(held.bugs) / Mb,
                static_cast<double>(held.bugTags) / Mb, static_cast<double>(held.tags) / Mb,
                static_cast<double>(held.rest) / Mb, pairsMb, inUseMb - copyMb - pairsMb, freeMb,
                rss - inUseMb);
    std::fflush(stdout);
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
    const std::size_t known =
        WriteBenchLog(own, all, options.threshold / 100.0, options.logRecords, 0, 3);
    if (!options.logCopy.empty()) {
        std::filesystem::copy_file(LogFileName, options.logCopy,
                                   std::filesystem::copy_options::overwrite_existing);
    }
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
    // The ticks below hold their own lists: the resident memory they report
    // is the program's, not these.
    own = {};
    all = {};
    ReleaseFreeMemory();

    SilentListener listener;
    // The program's loader (KeptTrackerLoader, with the copy in view here),
    // timed on the worker by its own CPU clock.
    TrackerCopy copy(DataModule1->ZReadOnlyQuery1);
    double loadCpuMs = 0.0;
    auto loader = [&](TaggedBugList& ownList, TaggedBugList& allList, const std::string& user) {
        const double before = ThreadCpuMs();
        copy.Load(ownList, allList, user);
        loadCpuMs = ThreadCpuMs() - before;
        return LoadFindings{copy.UserFound()};
    };
    ScanTick tick(listener, LookupHandler, loader, [] { DataModule1->ZConnection1.Interrupt(); });
    ServerFigures server(env("SOCKET"), env("RO_USER"));
    std::unique_ptr<RootSession> root;
    if (!env("SOCKET").empty()) {
        TrackerServer where;
        where.socket = env("SOCKET");
        root = std::make_unique<RootSession>(where);
    }

    double worstBlock = 0.0;
    TaggedBugList lista1;
    TaggedBugList lista2;
    struct Figures
    {
        double total = 0, cpu = 0, loadCpu = 0, rss = 0;
        ServerFigures::Sample server;
    };
    auto runTick = [&](const char* kind, int number) -> std::optional<Figures> {
        QElapsedTimer since;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(10);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            worstBlock =
                std::max(worstBlock, static_cast<double>(since.nsecsElapsed()) / 1e6 - 10.0);
            since.restart();
        });
        const ServerFigures::Sample serverBefore = server.Read();
        const double cpuBefore = ProcessCpuMs();
        const auto start = Clock::now();
        auto end = start;
        bool failed = false;
        since.start();
        probe.start();
        tick.Start(lista1, lista2, [&](std::exception_ptr failure) {
            end = Clock::now();
            failed = failure != nullptr;
        });
        // Blocks for events as the program's loop does (the overload with a
        // time limit would spin, and count as the tick's CPU).
        while (tick.Running()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        probe.stop();
        if (failed) {
            std::fprintf(stderr, "tick %d failed\n", number);
            return std::nullopt;
        }
        Figures figures;
        figures.total = ms(start, end);
        figures.cpu = ProcessCpuMs() - cpuBefore;
        figures.loadCpu = loadCpuMs;
        figures.server = server.Read() - serverBefore;
        figures.rss = ResidentMb();
        std::printf("tick %d %s total_ms=%.0f cpu_ms=%.1f load_cpu_ms=%.1f rss_mb=%.1f"
                    " server_busy_ms=%.1f server_cpu_ms=%.1f rows_read=%.0f rows_sent=%.0f"
                    " bytes_sent=%.0f\n",
                    number, kind, figures.total, figures.cpu, figures.loadCpu, figures.rss,
                    figures.server.busyMs, figures.server.cpuMs, figures.server.rowsRead,
                    figures.server.rowsSent, figures.server.bytesSent);
        std::fflush(stdout);
        return figures;
    };

    const auto first = runTick("first", 1);
    if (!first) {
        return 1;
    }
    PrintMemory(copy, tick);
    std::vector<double> quietBusy, quietBytes, quietCpu, quietRss;
    for (int k = 0; k < options.quietTicks; ++k) {
        const auto figures = runTick("quiet", k + 2);
        if (!figures) {
            return 1;
        }
        quietBusy.push_back(figures->server.busyMs);
        quietBytes.push_back(figures->server.bytesSent);
        quietCpu.push_back(figures->cpu);
        quietRss.push_back(figures->rss);
    }
    std::optional<Figures> edited;
    if (root) {
        // One bug's tags change: a tag is added to one of another
        // developer's bugs, or to one of the user's own open bugs. The first
        // edited tick is of the kind --edit names, then one of each kind
        // follows (the first check of a table after a full load computes
        // the copy's own fingerprints of it once).
        const std::string db = env("DATABASE");
        root->Exec("USE " + db);
        MantisEdits edits(*root, options.directSql);
        const long maxTag = std::atol(root->Value("SELECT MAX(id) FROM mantis_tag_table").c_str());
        int tag = 0;
        auto edit = [&](bool own) {
            const std::string whose =
                own ? "b.handler_id = 1 AND b.status <> 90" : "b.handler_id <> 1";
            const long bug =
                std::atol(root->Value("SELECT MIN(t.bug_id) FROM mantis_bug_tag_table t JOIN"
                                      " mantis_bug_table b ON b.id = t.bug_id WHERE " +
                                      whose)
                              .c_str());
            edits.Attach(bug, maxTag - tag++);
            return runTick(own ? "edited-own" : "edited-other", options.quietTicks + 1 + tag);
        };
        edited = edit(options.editOwn);
        for (const bool own : {!options.editOwn, options.editOwn}) {
            if (edited && !edit(own)) {
                return 1;
            }
        }
        if (!edited) {
            return 1;
        }
    }
    auto mean = [](const std::vector<double>& values) {
        double sum = 0;
        for (const double value : values) {
            sum += value;
        }
        return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
    };
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("notices=%d peak_mb=%.0f\n", listener.notices,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::printf("quiet ticks=%zu server_busy_ms median=%.1f mean=%.1f bytes_sent median=%.0f "
                "mean=%.0f cpu_ms median=%.1f rss_mb first=%.1f last=%.1f max=%.1f\n",
                quietBusy.size(), Median(quietBusy), mean(quietBusy), Median(quietBytes),
                mean(quietBytes), Median(quietCpu), quietRss.empty() ? 0.0 : quietRss.front(),
                quietRss.empty() ? 0.0 : quietRss.back(),
                quietRss.empty() ? 0.0 : *std::max_element(quietRss.begin(), quietRss.end()));
    if (edited) {
        std::printf("edited server_busy_ms=%.1f bytes_sent=%.0f total_ms=%.0f\n",
                    edited->server.busyMs, edited->server.bytesSent, edited->total);
    }
    std::printf("tick own=%d tracker=%d total_ms=%.0f load_ms=%.0f compare_ms=%.0f "
                "worst_ui_block_ms=%.1f\n",
                lista1.Count(), lista2.Count(), first->total, Median(loads), Median(compares),
                std::max(0.0, worstBlock));
    DataModule1 = nullptr;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    UseOneHeapArena(); // as the program does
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
