// The list window over a big log, on Qt's offscreen platform: View opening it
// (the first reading of the log and the first paint) with the resident memory
// it adds, scrolling to its end, sorting by each column, and the refresh after
// one new record (what follows every notice).
//
// The log's size: TAGWISE_LIST_RECORDS (1,000,000 unless set).

#include "BenchLog.h"

#include "platform/HeapMemory.h"
#include "storage/RecommendationLog.h"
#include "ui/UnitPrincipal.h"
#include "unit/TempFolder.h"

#include <QApplication>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

int Records()
{
    const char* set = std::getenv("TAGWISE_LIST_RECORDS");
    return set != nullptr ? std::atoi(set) : 1000000;
}

void WriteLog()
{
    TaggedBugList none;
    TaggedBugList bugs;
    for (int bug = 1; bug <= 5000; ++bug) {
        bugs.Append(std::to_string(bug), " t ");
    }
    WriteBenchLog(none, bugs, 0.6, Records(), 0, 1);
}

// The process's resident memory in bytes.
double ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) * 1024.0;
        }
    }
    return 0;
}

std::unique_ptr<TForm1> OpenedForm()
{
    auto form = std::make_unique<TForm1>();
    form->SetGridHeaders();
    form->View1Click();
    QApplication::processEvents();
    return form;
}

// First, while the heap is still fresh: what View adds to the resident
// memory of a built form (the list, its view and its first paint).
void BM_ViewOpensTheList(benchmark::State& state)
{
    WriteLog();
    double first = -1;
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<TForm1>();
        form->SetGridHeaders();
        ReleaseFreeMemory();
        const double before = ResidentBytes();
        state.ResumeTiming();
        form->View1Click();
        QApplication::processEvents(); // the first paint
        state.PauseTiming();
        if (first < 0) {
            first = ResidentBytes() - before;
        }
        added = std::max(added, ResidentBytes() - before);
        if (form->RowCount() != Records() + 1) {
            state.SkipWithError("not every record listed");
        }
        form.reset();
        state.ResumeTiming();
    }
    // The first opening, and the most any opening added (the heap's free
    // pieces left by the ones before can add to it).
    state.counters["resident_first_MB"] = first / (1024.0 * 1024.0);
    state.counters["resident_MB"] = added / (1024.0 * 1024.0);
}
BENCHMARK(BM_ViewOpensTheList)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScrollToTheEnd(benchmark::State& state)
{
    WriteLog();
    auto form = OpenedForm();
    form->show();
    QScrollBar* bar = form->StringGrid1->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->minimum());
        QApplication::processEvents();
        bar->setValue(bar->maximum());
        QApplication::processEvents(); // the last rows painted
    }
}
BENCHMARK(BM_ScrollToTheEnd)->Unit(benchmark::kMillisecond)->Iterations(5);

// Sorting by one column (the argument), ascending then descending, with
// the rows on screen painted; back to log order between iterations.
void BM_SortByColumn(benchmark::State& state)
{
    WriteLog();
    auto form = OpenedForm();
    form->show();
    const int column = static_cast<int>(state.range(0));
    ReleaseFreeMemory();
    const double before = ResidentBytes();
    double added = 0;
    for (auto _ : state) {
        form->StringGrid1->sortByColumn(column, Qt::AscendingOrder);
        QApplication::processEvents();
        form->StringGrid1->sortByColumn(column, Qt::DescendingOrder);
        QApplication::processEvents();
        state.PauseTiming();
        added = std::max(added, ResidentBytes() - before);
        form->StringGrid1->sortByColumn(-1, Qt::AscendingOrder);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["resident_MB"] = added / (1024.0 * 1024.0);
}
BENCHMARK(BM_SortByColumn)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RefreshAfterOneNewRecord(benchmark::State& state)
{
    WriteLog();
    auto form = OpenedForm();
    int32_t bug = 1;
    for (auto _ : state) {
        state.PauseTiming();
        form->AppendRecommendation(bug, bug + 1, 0.75, "carol", "carol@example.org");
        ++bug;
        state.ResumeTiming();
        form->RefreshRecommendedList();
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
