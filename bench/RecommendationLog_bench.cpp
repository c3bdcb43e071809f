#include "storage/RecommendationLog.h"
#include "storage/RecommendedPairs.h"
#include "unit/LogBytes.h"
#include "unit/TempFolder.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// A log of `records` recommendations in a folder of its own, made the
// current one for as long as the benchmark runs.
class LogFolder
{
public:
    explicit LogFolder(int records)
    {
        for (int i = 0; i < records; ++i) {
            AppendRecommendation(i, i + 1, 0.75, "handler" + std::to_string(i % 50),
                                 "handler" + std::to_string(i % 50) + "@example.org");
        }
    }

private:
    TempFolder folder_{true};
};

// The scan's question for a new pair: the whole log is read without a match.
void BM_WasRecommendedMiss(benchmark::State& state)
{
    LogFolder log(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(WasRecommended(-1, -1));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WasRecommendedMiss)->Arg(1000)->Arg(10000);

void BM_ReadRecommendations(benchmark::State& state)
{
    LogFolder log(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadRecommendations());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadRecommendations)->Arg(1000)->Arg(10000);

// A log of `records` written in one go, as months of recommendations leave it.
class BigLogFolder
{
public:
    explicit BigLogFolder(int records)
    {
        std::string bytes;
        for (int i = 0; i < records; ++i) {
            const std::string handler = "handler" + std::to_string(i % 50);
            bytes += RecordBytes(i, i + 1, 0.75, handler, handler + "@example.org", "14.12.26");
        }
        WriteBytes("bugs_recomm.bug", bytes);
    }

private:
    TempFolder folder_{true};
};

// The tick's one reading of the log's pairs, for comparison with the
// catch-up below.
void BM_PairsReadLog(benchmark::State& state)
{
    BigLogFolder log(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(RecommendedPairs::ReadLog());
    }
}
BENCHMARK(BM_PairsReadLog)->Arg(200000)->Unit(benchmark::kMillisecond);

// Before each pair is told, the tick catches up with what others appended:
// when no one did, an open, a lock and a read of the last record.
void BM_PairsCatchUpNothingNew(benchmark::State& state)
{
    BigLogFolder log(static_cast<int>(state.range(0)));
    RecommendedPairs pairs = RecommendedPairs::ReadLog();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pairs.CatchUp());
    }
}
BENCHMARK(BM_PairsCatchUpNothingNew)->Arg(200000)->Unit(benchmark::kMicrosecond);

} // namespace
