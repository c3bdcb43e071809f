#include "SilentListener.h"

#include "engine/RecommendationScan.h"
#include "engine/Unitsimilarity.h"
#include "storage/Config.h"
#include "unit/TempFolder.h"

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>

namespace {

constexpr int OwnBugs = 20;
constexpr int TaggedBugs = 2000;

const std::array<const char*, 32> TagNames = {
    "regression",  "patch",  "performance", "security",  "ui",     "REST API", "os=linux",
    "os=windows",  "C++",    "2.x",         "3.x",       "crash",  "database", "mysql",
    "postgresql",  "login",  "email",       "export",    "import", "csv",      "i18n",
    "translation", "docs",   "installer",   "upgrade",   "plugin", "api",      "timeline",
    "attachment",  "search", "filter",      "needs-info"};

// One to five tag names as the retrieval writes them: " a b c ".
std::string RandomTagText(std::mt19937& random)
{
    std::uniform_int_distribution<int> count(1, 5);
    std::uniform_int_distribution<std::size_t> name(0, TagNames.size() - 1);
    std::string text = " ";
    for (int n = count(random); n > 0; --n) {
        text += TagNames[name(random)];
        text += ' ';
    }
    return text;
}

TaggedBugList RandomList(int rows, int firstId, std::mt19937& random)
{
    TaggedBugList list;
    for (int row = 0; row < rows; ++row) {
        list.Append(std::to_string(firstId + row), RandomTagText(random));
    }
    return list;
}

// A folder of its own holding an "mr.cfg" whose threshold no pair reaches,
// made the current one for as long as the benchmark runs.
class ConfigFolder
{
public:
    ConfigFolder()
    {
        Config config;
        config.SetMantisUser("alice");
        config.SetDbUser("mantis_ro");
        config.SetDbPassword("s3cret-password");
        config.SetDbServer("tracker.example.org");
        config.SetDbName("bugtracker");
        config.SetDbPort(3306);
        config.SetThreshold(1.5);
        config.Save("mr.cfg");
    }

private:
    TempFolder folder_{true};
};

// A whole small scan in which nothing qualifies: "mr.cfg" and the log read
// once, both lists indexed, every pair judged.
void BM_ScanNothingQualifies(benchmark::State& state)
{
    ConfigFolder folder;
    std::mt19937 random(42);
    const TaggedBugList own = RandomList(OwnBugs, 1, random);
    const TaggedBugList all = RandomList(TaggedBugs, 1, random);
    SilentListener listener;
    const HandlerLookup lookup = [](int32_t, std::string&, std::string&, std::string&) {};
    for (auto _ : state) {
        ScanForRecommendations(own, all, listener, lookup);
    }
    state.SetItemsProcessed(state.iterations() * OwnBugs * TaggedBugs); // pairs, own ids included
    state.counters["pairs"] = OwnBugs * TaggedBugs;
}
BENCHMARK(BM_ScanNothingQualifies)->Unit(benchmark::kMillisecond);

// The two parts of a pair's cost on their own.
void BM_PairScoreOnly(benchmark::State& state)
{
    std::mt19937 random(42);
    const TaggedBugList own = RandomList(OwnBugs, 1, random);
    const TaggedBugList all = RandomList(TaggedBugs, 1, random);
    for (auto _ : state) {
        for (int i = 1; i <= own.Count(); ++i) {
            for (int j = 1; j <= all.Count(); ++j) {
                benchmark::DoNotOptimize(BigramSimilarity(own.Value(i), all.Value(j)));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * OwnBugs * TaggedBugs);
}
BENCHMARK(BM_PairScoreOnly)->Unit(benchmark::kMillisecond);

void BM_PairConfigLoadOnly(benchmark::State& state)
{
    ConfigFolder folder;
    for (auto _ : state) {
        Config config;
        config.Load("mr.cfg");
        benchmark::DoNotOptimize(config.Threshold());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PairConfigLoadOnly)->Unit(benchmark::kMicrosecond);

} // namespace
