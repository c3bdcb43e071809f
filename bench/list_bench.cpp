// The list window over a log of 200,000 records: View opening it (the first
// reading of the whole log and the first paint), and the refresh after one
// new record (what follows every notice). On Qt's offscreen platform.

#include "BenchLog.h"

#include "storage/RecommendationLog.h"
#include "ui/UnitPrincipal.h"
#include "unit/TempFolder.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int Records = 200000;

void WriteLog()
{
    TaggedBugList none;
    TaggedBugList bugs;
    for (int bug = 1; bug <= 5000; ++bug) {
        bugs.Append(std::to_string(bug), " t ");
    }
    WriteBenchLog(none, bugs, 0.6, Records, 0, 1);
}

void BM_ViewOpensTheList(benchmark::State& state)
{
    WriteLog();
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<TForm1>();
        form->SetGridHeaders();
        state.ResumeTiming();
        form->View1Click();
        QApplication::processEvents(); // the first paint
        state.PauseTiming();
        if (form->RowCount() != Records + 1) {
            state.SkipWithError("not every record listed");
        }
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ViewOpensTheList)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RefreshAfterOneNewRecord(benchmark::State& state)
{
    WriteLog();
    TForm1 form;
    form.SetGridHeaders();
    form.View1Click();
    QApplication::processEvents();
    int32_t bug = 1;
    for (auto _ : state) {
        state.PauseTiming();
        form.AppendRecommendation(bug, bug + 1, 0.75, "carol", "carol@example.org");
        ++bug;
        state.ResumeTiming();
        form.RefreshRecommendedList();
        QApplication::processEvents(); // the new row painted
    }
}
BENCHMARK(BM_RefreshAfterOneNewRecord)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TempFolder home;
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    TempFolder folder(true);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
