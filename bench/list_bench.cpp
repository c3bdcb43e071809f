// The list window over a big log, on Qt's offscreen platform: View opening it
// (the first reading of the log and the first paint) with the resident memory
// it adds, scrolling to its end, sorting by each column, the refresh after
// one new record (what follows every notice), a keystroke in the filter (its
// pass over the log until the narrowed rows are painted), and marking a
// thousand selected rows done.
//
// The log's size: TAGWISE_LIST_RECORDS (1,000,000 unless set).

#include "BenchLog.h"

#include "platform/HeapMemory.h"
#include "storage/RecommendationLog.h"
#include "ui/RecommendationListFilter.h"
#include "ui/UnitPrincipal.h"
#include "unit/TempFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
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
    double afterPass = 0;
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
        // The pass that finds twins (pairs logged both ways) runs on after
        // the first paint, on a thread of its own.
        QElapsedTimer narrowing;
        narrowing.start();
        form->ListFilter()->WaitForNarrowing();
        state.counters["twin_pass_ms"] = static_cast<double>(narrowing.elapsed());
        afterPass = std::max(afterPass, ResidentBytes() - before);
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
    // With the twins found: what hiding them keeps (the shown rows' order).
    state.counters["resident_after_pass_MB"] = afterPass / (1024.0 * 1024.0);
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

// One keystroke in the filter, as its pause ends: the pass over the whole
// log, its result applied and the narrowed rows painted. The filter grows
// by a word and shrinks again, as typing does.
void BM_FilterKeystroke(benchmark::State& state)
{
    WriteLog();
    auto form = OpenedForm();
    form->show();
    form->ListFilter()->WaitForNarrowing();
    const QString texts[] = {"handler42", "handler42 example.org", "handler4"};
    int next = 0;
    for (auto _ : state) {
        form->ListFilter()->SetText(texts[next++ % 3]);
        form->ListFilter()->WaitForNarrowing();
        QApplication::processEvents();
    }
    state.counters["rows_shown"] = form->StringGrid1->model()->rowCount();
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond)->Iterations(9);

// A thousand selected rows marked done: their records read, the marks
// appended, the rows greyed and painted. Other rows each time.
void BM_MarkThousandRowsDone(benchmark::State& state)
{
    WriteLog();
    std::filesystem::remove("bugs_recomm.done");
    auto form = OpenedForm();
    form->show();
    form->ListFilter()->WaitForNarrowing();
    QAbstractItemModel* shown = form->StringGrid1->model();
    QItemSelectionModel* selection = form->StringGrid1->selectionModel();
    int first = shown->rowCount() - 1000;
    for (auto _ : state) {
        state.PauseTiming();
        const QItemSelection rows(shown->index(first, 0),
                                  shown->index(first + 999, shown->columnCount() - 1));
        selection->select(rows, QItemSelectionModel::ClearAndSelect);
        form->StringGrid1->scrollTo(shown->index(first, 0));
        QApplication::processEvents();
        first -= 1000;
        state.ResumeTiming();
        form->MarkSelectedDone();
        QApplication::processEvents();
    }
    state.counters["done_file_bytes"] =
        static_cast<double>(std::filesystem::file_size("bugs_recomm.done"));
}
BENCHMARK(BM_MarkThousandRowsDone)->Unit(benchmark::kMillisecond)->Iterations(5);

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
