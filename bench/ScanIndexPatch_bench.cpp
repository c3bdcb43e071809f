// The scan index of a 200,000-bug tracker (1,000 own bugs) built anew, against
// patched for one bug whose tags changed, with the search of that bug's pairs
// at threshold 60 % that follows such a patch (also with the heap's free
// pages given back before each, as between ticks).
#include "SyntheticTracker.h"

#include "engine/ScanIndex.h"
#include "platform/HeapMemory.h"
#include "storage/RecommendedPairs.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct Lists
{
    TaggedBugList own[2];
    TaggedBugList all[2];
    std::vector<int32_t> changed;
};

// Two makings of the lists, the second with one more tag on one bug: one of
// the user's (`own`) or another developer's.
Lists MakeLists(bool own)
{
    const SyntheticTracker tracker = MakeSyntheticTracker(200000, 1000, 1, true);
    std::vector<bool> mine(tracker.bugs.size(), false);
    for (const std::size_t k : tracker.ownBugs) {
        mine[k] = true;
    }
    std::size_t edited = 0;
    while (mine[edited] != own) {
        ++edited;
    }
    Lists lists;
    lists.changed = {tracker.bugs[edited].id};
    for (int making = 0; making < 2; ++making) {
        for (std::size_t k = 0; k < tracker.bugs.size(); ++k) {
            std::string text = tracker.TagText(tracker.bugs[k]);
            if (making == 1 && k == edited) {
                text += tracker.vocabulary.back() + " ";
            }
            const std::string key = std::to_string(tracker.bugs[k].id);
            if (mine[k]) {
                lists.own[making].Append(key, text);
            }
            lists.all[making].Append(key, text);
        }
    }
    return lists;
}

void BuildAnew(benchmark::State& state)
{
    const Lists lists = MakeLists(false);
    for (auto _ : state) {
        ScanIndex index(lists.own[0], lists.all[0]);
        benchmark::DoNotOptimize(index.DistinctOtherSets());
    }
}
BENCHMARK(BuildAnew)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each round patches the index one way, then back, and searches the
// changed bug's pairs; the time is that of one patch and one search.
void PatchAndSearch(benchmark::State& state)
{
    const Lists lists = MakeLists(state.range(0) != 0);
    ScanIndex index(lists.own[0], lists.all[0]);
    const RecommendedPairs logged;
    int making = 0;
    for (auto _ : state) {
        // As between ticks: the heap gives its free pages back.
        if (state.range(1) != 0) {
            state.PauseTiming();
            ReleaseFreeMemory();
            state.ResumeTiming();
        }
        making = 1 - making;
        if (!index.Patch(lists.own[making], lists.all[making], lists.changed)) {
            state.SkipWithError("not patched");
            return;
        }
        const ScanBatch batch = index.FindCandidatesOf(lists.changed, 0.6, logged, {}, 4096);
        benchmark::DoNotOptimize(batch.candidates.size());
    }
}
BENCHMARK(PatchAndSearch)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"own", "trimmed"})
    ->Unit(benchmark::kMillisecond);

} // namespace
