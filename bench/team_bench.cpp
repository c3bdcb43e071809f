// A team on one tracker: N clients, each with its own connection and its own
// kept tracker copy, tick against one private MariaDB while a stream of edits
// changes the tracker. Run by bench/tick-bench --team N, which starts the
// server (with userstat on) and loads the tracker:
//
//   team_bench --clients 100 [--interval 60] [--ticks 10] [--edits 1] [--edit-by mantis|sql]
//       with PORT, SOCKET, DATABASE, RO_USER, RO_PASSWORD in the environment
//
// Every client first loads the whole tracker (two at a time, as a team that
// starts over a morning would), then ticks every --interval seconds, the
// clients spread evenly over it, for --ticks ticks each. --edits is the
// number of edits per minute of a 60 s tick: with a shorter --interval time
// runs faster and so do the edits, so that every tick still meets as many
// edits as at the real pace. Edits are made as Mantis makes them (the
// change, its history row, the bug's last_updated; see MantisEdits.h): of
// twenty, eight attach a tag to a random bug, eight detach one, three set a
// handler or a status, one renames a tag (a history row for each bug that
// carries it). With --edit-by sql the same changes are made alone, as direct
// SQL that Mantis's history never shows.
//
// After the first load each client keeps only its copy current (the lists a
// desktop builds from it cost the server nothing).
//
// It prints the server's CPU time for the program's account (userstat's
// CPU_TIME, which counts what the server spent for these clients only,
// although 100 clients on 2 cores compete with the server for them), per
// tick and as seconds per minute at one tick a minute per client, and the
// ticks' wall times.
//
// A shorter --interval asks the server for that much more work a second:
// server_cores is the CPU seconds it spent a second of the run. Where that
// reaches the cores it has, statements queue behind each other until one
// waits past the client's read timeout (60 s) and its tick fails as a lost
// connection ("Lost connection to server during query"); the failed tick's
// client then reads everything next tick, which loads the server further.
// Such a run measures the compression, not a team: lengthen --interval.

#include "ServerFigures.h"

#include "db/MantisEdits.h"
#include "db/TickHarness.h"
#include "db/TrackerServer.h"
#include "engine/TaggedBugList.h"
#include "engine/TrackerCopy.h"
#include "engine/WorkerThreads.h"
#include "platform/HeapMemory.h"
#include "platform/TZConnection.h"
#include "platform/TZReadOnlyQuery.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

struct Options
{
    int clients = 100;
    double interval = 60.0;
    int ticks = 10;
    double edits = 1.0 * 60.0; // per minute of 60 s ticks
    bool directSql = false;
};

// At most `count` holders at a time.
class Gate
{
public:
    explicit Gate(int count) : free_(count) {}
    void Enter()
    {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [this] { return free_ > 0; });
        --free_;
    }
    void Leave()
    {
        {
            const std::lock_guard lock(mutex_);
            ++free_;
        }
        freed_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    int free_;
};

// Tick wall times in ms, gathered from every client.
class Times
{
public:
    void Add(double ms)
    {
        const std::lock_guard lock(mutex_);
        ms_.push_back(ms);
    }
    // "n=... p50=... p90=... max=..." of what was gathered.
    std::string Summary()
    {
        const std::lock_guard lock(mutex_);
        if (ms_.empty()) {
            return "n=0";
        }
        std::sort(ms_.begin(), ms_.end());
        const auto at = [&](double share) {
            return ms_[std::min(ms_.size() - 1, static_cast<std::size_t>(share * ms_.size()))];
        };
        char text[160];
        std::snprintf(text, sizeof text, "n=%zu p50=%.0f p90=%.0f max=%.0f", ms_.size(), at(0.5),
                      at(0.9), ms_.back());
        return text;
    }

private:
    std::mutex mutex_;
    std::vector<double> ms_;
};

// This process's resident and peak resident memory in MB.
std::string ResidentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line, rss = "?", peak = "?";
    while (std::getline(status, line)) {
        const auto value = [&] { return std::to_string(std::atol(line.c_str() + 6) / 1024); };
        if (line.rfind("VmRSS:", 0) == 0) {
            rss = value();
        } else if (line.rfind("VmHWM:", 0) == 0) {
            peak = value();
        }
    }
    return rss + " (peak " + peak + ")";
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double MsSince(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int k = 1; k + 1 < argc; k += 2) {
        const std::string flag = argv[k];
        const char* value = argv[k + 1];
        if (flag == "--clients") {
            options.clients = std::max(1, std::atoi(value));
        } else if (flag == "--interval") {
            options.interval = std::max(0.5, std::strtod(value, nullptr));
        } else if (flag == "--ticks") {
            options.ticks = std::max(1, std::atoi(value));
        } else if (flag == "--edits") {
            options.edits = std::strtod(value, nullptr) * 60.0;
        } else if (flag == "--edit-by") {
            options.directSql = std::string(value) == "sql";
        }
    }
    using Clock = std::chrono::steady_clock;
    const std::string database = Env("DATABASE");
    const ServerFigures figures(Env("SOCKET"), Env("RO_USER"));

    std::atomic<int> loaded{0};
    std::atomic<int> failures{0};
    std::atomic<long> ticksDone{0};
    Gate firstLoads(2);
    std::mutex startMutex;
    std::condition_variable started;
    bool go = false;
    std::string firstFailure;
    Times loadTimes, tickTimes, failedTimes;
    const auto loadsBegin = Clock::now();

    std::vector<std::thread> clients;
    for (int client = 0; client < options.clients; ++client) {
        clients.emplace_back([&, client] {
            TZConnection connection;
            connection.SetProtocol("mysql-5");
            connection.SetHostName("127.0.0.1");
            connection.SetPort(std::atoi(Env("PORT").c_str()));
            connection.SetDatabase(database);
            connection.SetUser(Env("RO_USER"));
            connection.SetPassword(Env("RO_PASSWORD"));
            TZReadOnlyQuery query(&connection);
            TrackerCopy copy(query);
            // As the program spreads its clients' exact checks.
            copy.SetExactPhase(
                static_cast<int>(std::mt19937(client)() % TrackerCopy::ExactInterval));
            TaggedBugList own;
            TaggedBugList all;
            const std::string user = client == 0 ? "developer" : "dev" + std::to_string(client + 1);
            try {
                firstLoads.Enter();
                const auto loadStart = Clock::now();
                connection.Connect();
                copy.Load(own, all, user);
                loadTimes.Add(MsSince(loadStart));
                firstLoads.Leave();
            } catch (...) {
                firstLoads.Leave();
                ++failures;
                return;
            }
            own = {};
            all = {};
            ReleaseFreeMemory();
            ++loaded;
            {
                std::unique_lock lock(startMutex);
                started.wait(lock, [&] { return go; });
            }
            // Spread over the interval, as clients started at different times.
            const auto start =
                Clock::now() +
                std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(options.interval * client / options.clients));
            for (int tick = 0; tick < options.ticks; ++tick) {
                std::this_thread::sleep_until(
                    start + std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(options.interval * tick)));
                // The copy kept current as a tick does; the lists a desktop
                // would build from it cost no server time and are left out,
                // so that 100 clients on 2 cores leave the server its share.
                const auto tickStart = Clock::now();
                try {
                    copy.Refresh(user);
                    tickTimes.Add(MsSince(tickStart));
                    ++ticksDone;
                } catch (const std::exception& error) {
                    failedTimes.Add(MsSince(tickStart));
                    if (failures++ == 0) {
                        const std::lock_guard lock(startMutex);
                        firstFailure = error.what();
                    }
                }
            }
        });
    }
    while (loaded + failures < options.clients) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::printf("clients=%d loaded=%d failed=%d loads_s=%.0f load_ms(%s) rss_mb=%s "
                "bench_cpu_s=%.1f\n",
                options.clients, loaded.load(), failures.load(), MsSince(loadsBegin) / 1e3,
                loadTimes.Summary().c_str(), ResidentMb().c_str(), ProcessCpuSeconds());
    std::fflush(stdout);

    // The edits, by root over its socket, at the compressed pace.
    std::atomic<bool> editing{options.edits > 0};
    std::thread editor([&] {
        if (!editing) {
            return;
        }
        TrackerServer where;
        where.socket = Env("SOCKET");
        RootSession root(where);
        root.Exec("USE " + database);
        const long maxBug =
            std::atol(root.Value("SELECT MAX(bug_id) FROM mantis_bug_tag_table").c_str());
        const long maxTag = std::atol(root.Value("SELECT MAX(id) FROM mantis_tag_table").c_str());
        const long maxUser = std::atol(root.Value("SELECT MAX(id) FROM mantis_user_table").c_str());
        MantisEdits edits(root, options.directSql);
        std::mt19937 random(5);
        const double pause = 60.0 / options.edits * (options.interval / 60.0);
        long renames = 0;
        auto pick = [&](long low, long high) {
            return std::uniform_int_distribution<long>(low, high)(random);
        };
        auto next = Clock::now();
        while (editing) {
            const long bug = pick(1, maxBug);
            const long kind = pick(0, 19);
            if (kind < 8) {
                edits.Attach(bug, pick(1, 50));
            } else if (kind < 16) {
                edits.Detach(bug);
            } else if (kind < 18) {
                edits.SetField(bug, "status", pick(0, 1) == 0 ? 50 : 80);
            } else if (kind < 19) {
                edits.SetField(bug, "handler_id", pick(2, maxUser));
            } else {
                edits.Rename(pick(1, maxTag), "renamed" + std::to_string(++renames));
            }
            // At the pace asked for, however long the edit took.
            next +=
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(pause));
            std::this_thread::sleep_until(next);
        }
    });

    const ServerFigures::Sample before = figures.Read();
    const double benchCpuBefore = ProcessCpuSeconds();
    const auto begin = Clock::now();
    {
        const std::lock_guard lock(startMutex);
        go = true;
    }
    started.notify_all();
    for (std::thread& client : clients) {
        client.join();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    editing = false;
    editor.join();
    const ServerFigures::Sample used = figures.Read() - before;
    const double ticks = static_cast<double>(ticksDone.load());
    const double cpuPerTick = ticks > 0 ? used.cpuMs / ticks : 0.0;
    std::printf("team clients=%d interval_s=%.1f ticks=%.0f failed=%d wall_s=%.0f "
                "edits_per_min_at_60s=%.0f edit_by=%s server_cpu_s=%.2f server_busy_s=%.2f "
                "bytes_sent=%.0f cpu_ms_per_tick=%.1f server_cpu_s_per_min_at_60s=%.2f "
                "server_cores=%.2f of %u\n",
                options.clients, options.interval, ticks, failures.load(), seconds, options.edits,
                options.directSql ? "sql" : "mantis", used.cpuMs / 1e3, used.busyMs / 1e3,
                used.bytesSent, cpuPerTick, cpuPerTick * options.clients / 1e3,
                used.cpuMs / 1e3 / seconds, UsableCores());
    std::printf("tick_ms(%s) failed_tick_ms(%s) bench_cpu_s=%.1f rss_mb=%s\n",
                tickTimes.Summary().c_str(), failedTimes.Summary().c_str(),
                ProcessCpuSeconds() - benchCpuBefore, ResidentMb().c_str());
    if (!firstFailure.empty()) {
        std::printf("first failed tick: %s\n", firstFailure.c_str());
    }
    return failures == 0 ? 0 : 1;
}
