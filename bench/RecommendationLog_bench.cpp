#include "storage/RecommendationLog.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A log of `records` recommendations in a folder of its own, made the
// current one for as long as the benchmark runs.
class LogFolder
{
public:
    explicit LogFolder(int records)
    {
        char pattern[] = "/tmp/tagwise-bench-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        for (int i = 0; i < records; ++i) {
            AppendRecommendation(i, i + 1, 0.75, "handler" + std::to_string(i % 50),
                                 "handler" + std::to_string(i % 50) + "@example.org");
        }
    }
    ~LogFolder()
    {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

private:
    std::filesystem::path folder_;
    std::filesystem::path previous_;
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
