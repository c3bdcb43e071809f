// The scan's comparison phase at tracker scale, fast and straightforward side
// by side in one run:
//
//   scan_bench --own 1000 --tracker 200000 --threshold 60 [--log 200000] [--seed 1]
//              [--sample 3] [--repetitions 5] [--zipf S] [benchmark flags]
//
// fast: the log's pairs read once, the index of both lists built, every
// candidate found (what a tick's worker does between the loads and the first
// notice). reference: per pair both bigram sets as std::set of strings,
// "mr.cfg" loaded, and for a qualifying pair the log read from its start;
// timed on a sample of own rows (each against the whole tracker) and
// extrapolated to all of them. The sampled rows' candidates must be exactly
// the fast ones. The last line sums it up. --zipf S skews the tags' use
// (SyntheticTracker.h); without it the tracker has its gentle default shape.

#include "BenchLog.h"
#include "SyntheticTracker.h"

#include "engine/ScanIndex.h"
#include "storage/Config.h"
#include "storage/RecommendationLog.h"
#include "storage/RecommendedPairs.h"
#include "unit/SetSimilarity.h"
#include "unit/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

struct Options
{
    int own = 1000;
    int tracker = 200000;
    int threshold = 60; // percent
    int log = 200000;
    uint32_t seed = 1;
    int sample = 3;
    int repetitions = 5;
    double zipf = 0.0;
};

Options options;
TaggedBugList ownList;
TaggedBugList allList;
std::vector<double> fastMs;
std::vector<double> fastCpuMs;
std::vector<ScanCandidate> fastCandidates;
std::vector<double> referenceRowMs;
std::vector<ScanCandidate> referenceCandidates;
std::vector<int> sampleRows;

double Threshold()
{
    return options.threshold / 100.0;
}

// Takes our flags out of argv, leaving Google Benchmark's.
void ParseOptions(int& argc, char** argv)
{
    int kept = 1;
    for (int k = 1; k < argc; ++k) {
        auto value = [&](const char* name, auto& target) {
            if (std::strcmp(argv[k], name) != 0 || k + 1 >= argc) {
                return false;
            }
            target = static_cast<std::remove_reference_t<decltype(target)>>(std::atol(argv[++k]));
            return true;
        };
        if (value("--own", options.own) || value("--tracker", options.tracker) ||
            value("--threshold", options.threshold) || value("--log", options.log) ||
            value("--seed", options.seed) || value("--sample", options.sample) ||
            value("--repetitions", options.repetitions)) {
            continue;
        }
        if (std::strcmp(argv[k], "--zipf") == 0 && k + 1 < argc) {
            options.zipf = std::atof(argv[++k]);
        } else {
            argv[kept++] = argv[k];
        }
    }
    argc = kept;
}

// User and system time of every thread of the process: steadier than the
// clock on a machine that others share.
double CpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

void BM_FastComparison(benchmark::State& state)
{
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        auto ms = [](Clock::time_point from, Clock::time_point to) {
            return std::chrono::duration<double, std::milli>(to - from).count();
        };
        const double cpuStart = CpuMs();
        const auto start = Clock::now();
        const RecommendedPairs logged = RecommendedPairs::ReadLog();
        const auto read = Clock::now();
        const ScanIndex index(ownList, allList);
        const auto built = Clock::now();
        ScanBatch batch = index.FindCandidates(Threshold(), logged, {}, SIZE_MAX);
        const auto end = Clock::now();
        const double cpu = CpuMs() - cpuStart;
        fastMs.push_back(ms(start, end));
        fastCpuMs.push_back(cpu);
        state.counters["cpu_ms"] = cpu;
        state.counters["log_ms"] = ms(start, read);
        state.counters["index_ms"] = ms(read, built);
        state.counters["search_ms"] = ms(built, end);
        state.counters["sets"] = static_cast<double>(index.DistinctOtherSets());
        state.counters["candidates"] = static_cast<double>(batch.candidates.size());
        fastCandidates = std::move(batch.candidates);
    }
}

// One own row against the whole tracker, the straightforward way.
void BM_ReferenceRow(benchmark::State& state)
{
    const int own = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<ScanCandidate> found;
        const auto start = std::chrono::steady_clock::now();
        const int32_t ownId = std::stoi(ownList.Key(own));
        for (int other = 1; other <= allList.Count(); ++other) {
            const int32_t otherId = std::stoi(allList.Key(other));
            if (ownId == otherId) {
                continue;
            }
            const double similarity = SetSimilarity(ownList.Value(own), allList.Value(other));
            Config config;
            config.Load("mr.cfg");
            if (similarity >= config.Threshold() && !WasRecommended(ownId, otherId)) {
                found.push_back({own, other, ownId, otherId, similarity});
            }
        }
        const auto end = std::chrono::steady_clock::now();
        referenceRowMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        referenceCandidates.insert(referenceCandidates.end(), found.begin(), found.end());
    }
}

bool SameResults()
{
    std::vector<ScanCandidate> fastSampled;
    for (const ScanCandidate& candidate : fastCandidates) {
        if (std::binary_search(sampleRows.begin(), sampleRows.end(), candidate.ownRow)) {
            fastSampled.push_back(candidate);
        }
    }
    return fastSampled == referenceCandidates &&
           std::equal(fastSampled.begin(), fastSampled.end(), referenceCandidates.begin(),
                      [](const ScanCandidate& a, const ScanCandidate& b) {
                          return std::bit_cast<uint64_t>(a.similarity) ==
                                 std::bit_cast<uint64_t>(b.similarity);
                      });
}

double Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    ParseOptions(argc, argv);
    // Saving "mr.cfg" protects a password: never with the real user's key.
    TempFolder home;
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    TempFolder folder(true);

    Config config;
    config.SetMantisUser("developer");
    config.SetThreshold(Threshold());
    if (!config.Save("mr.cfg")) {
        return 1;
    }
    const SyntheticTracker tracker = MakeSyntheticTracker(
        options.tracker, options.own, options.seed, false, 6000, {}, options.zipf);
    allList.Reserve(tracker.bugs.size());
    for (const SyntheticBug& bug : tracker.bugs) {
        allList.Append(std::to_string(bug.id), tracker.TagText(bug));
    }
    for (const std::size_t k : tracker.ownBugs) {
        ownList.Append(std::to_string(tracker.bugs[k].id), tracker.TagText(tracker.bugs[k]));
    }
    // One in twenty qualifying pairs is left out of the log: the new ones.
    const std::size_t known =
        WriteBenchLog(ownList, allList, Threshold(), options.log, 20, options.seed + 1);
    std::printf("log: %d records, %zu of them pairs that qualify now\n", options.log, known);

    for (int k = 0; k < options.sample && ownList.Count() > 0; ++k) {
        sampleRows.push_back(
            1 + static_cast<int>(static_cast<int64_t>(k) * ownList.Count() / options.sample));
    }
    sampleRows.erase(std::unique(sampleRows.begin(), sampleRows.end()), sampleRows.end());

    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("FastComparison", BM_FastComparison)
        ->Iterations(1)
        ->Repetitions(options.repetitions)
        ->Unit(benchmark::kMillisecond);
    for (const int row : sampleRows) {
        benchmark::RegisterBenchmark("ReferenceRow", BM_ReferenceRow)
            ->Arg(row)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double fast = Median(fastMs);
    const double fastCpu = Median(fastCpuMs);
    double referenceRows = 0.0;
    for (const double ms : referenceRowMs) {
        referenceRows += ms;
    }
    const double reference =
        referenceRowMs.empty() ? 0.0 : referenceRows / referenceRowMs.size() * ownList.Count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("scan own=%d tracker=%d threshold=%d%% zipf=%g fast_ms=%.1f fast_cpu_ms=%.1f "
                "reference_ms=%.0f "
                "ratio=%.0fx same_results=%s peak_mb=%.0f\n",
                options.own, options.tracker, options.threshold, options.zipf, fast, fastCpu,
                reference, fast > 0 ? reference / fast : 0.0, SameResults() ? "yes" : "no",
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
