#include "storage/RecommendationLog.h"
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

} // namespace
