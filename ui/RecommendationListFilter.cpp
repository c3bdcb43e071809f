#include "ui/RecommendationListFilter.h"

#include "platform/HeapMemory.h"
#include "platform/gui/ErrorDisplay.h"
#include "ui/RecommendationListModel.h"
#include "ui/RecommendationSortModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <utility>

RecommendationListFilter::RecommendationListFilter(RecommendationListModel& records,
                                                   RecommendationSortModel& shown, QObject* parent)
    : QObject(parent), records_(records), shown_(shown), done_(std::make_shared<DoneMarks>())
{
    done_->Load();
    records_.SetDone([this](int32_t own, int32_t other) { return IsDone(own, other); });
    shown_.hidesNew = [this](int row) { return HidesNew(row); };
    // A log read from its start (the first reading, or another log): its
    // twins, and what the filter hides, are found anew.
    // The twins are rare and the pass takes a few MB for a moment: it waits
    // until the list has been painted, unless the filter asks sooner.
    twinsLater_ = new QTimer(this);
    twinsLater_->setSingleShot(true);
    twinsLater_->setInterval(TwinsDelayMs);
    connect(twinsLater_, &QTimer::timeout, this, [this] { RunHandler([this] { Start(); }); });
    connect(&records_, &QAbstractItemModel::modelReset, this, [this] {
        twinsFound_ = false;
        twins_.clear();
        Join();
        ++generation_; // a pass over the log before is of no use now
        pending_ = true;
        twinsLater_->start();
    });
}

RecommendationListFilter::~RecommendationListFilter()
{
    Join();
}

void RecommendationListFilter::Join()
{
    stop_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
    stop_ = false;
}

void RecommendationListFilter::SetText(const QString& text)
{
    if (text == how_.filter) {
        return;
    }
    how_.filter = text;
    words_ = FilterWords(text);
    Start();
}

void RecommendationListFilter::SetHideDone(bool hide)
{
    if (hide == how_.hideDone) {
        return;
    }
    how_.hideDone = hide;
    Start();
}

bool RecommendationListFilter::IsDone(int32_t ownBugId, int32_t recommendedBugId) const
{
    return done_->Contains(ownBugId, recommendedBugId);
}

bool RecommendationListFilter::MarkDone(const std::vector<int>& sourceRows, bool done)
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    std::vector<int> rows;
    pairs.reserve(sourceRows.size());
    for (const int row : sourceRows) {
        if (const auto record = records_.Record(row)) {
            pairs.emplace_back(record->OwnBugId, record->RecommendedBugId);
            rows.push_back(row);
        }
    }
    // Another program's marks are read first, under the file's lock.
    if (!(done ? done_->Mark(pairs) : done_->Unmark(pairs))) {
        return false;
    }
    if (done && how_.hideDone) {
        shown_.HideRows(std::vector<int32_t>(rows.begin(), rows.end()));
    }
    records_.DoneChanged(rows);
    return true;
}

bool RecommendationListFilter::HidesNew(int sourceRow) const
{
    if (!how_.hideDone && words_.empty()) {
        return false;
    }
    const auto record = records_.Record(sourceRow);
    if (!record) {
        return false;
    }
    if (how_.hideDone && IsDone(record->OwnBugId, record->RecommendedBugId)) {
        return true;
    }
    const LogRecordView view{record->OwnBugId,    record->RecommendedBugId, record->Similarity,
                             record->HandlerName, record->HandlerEmail,     record->DateText};
    const std::map<int32_t, std::string> summaries =
        knownSummaries ? knownSummaries() : std::map<int32_t, std::string>();
    const auto summary = summaries.find(record->RecommendedBugId);
    std::string scratch;
    return !RecordMatches(view, summary != summaries.end() ? &summary->second : nullptr, words_,
                          scratch);
}

void RecommendationListFilter::Start()
{
    twinsLater_->stop();
    Join();
    const RecommendationListModel::Extent extent = records_.RecordsExtent();
    if (extent.count == 0) {
        pending_ = false;
        return;
    }
    const uint64_t generation = ++generation_;
    pending_ = true;
    ListNarrowing how = how_;
    how.done = std::make_shared<const DoneMarks>(*done_);
    if (knownSummaries && !words_.empty()) {
        how.summaries = knownSummaries();
    }
    const bool findTwins = !twinsFound_;
    std::vector<int32_t> twins = twins_;
    worker_ = std::thread([this, extent, how = std::move(how), generation, findTwins,
                           twins = std::move(twins)]() mutable {
        auto result = std::make_shared<Result>();
        result->twinsFound = !findTwins;
        if (findTwins) {
            result->twinsFound =
                FindTwins(extent.position, extent.first, extent.count, twins, &stop_);
        }
        result->rows = NarrowRows(extent.position, extent.first, extent.count, how, twins, &stop_);
        result->twins = std::move(twins);
        if (stop_) {
            return;
        }
        // Applied on the window's thread; dropped with this object.
        mailbox_->Post(
            [this, generation, result] { RunHandler([&] { Apply(generation, result); }); });
    });
}

void RecommendationListFilter::Apply(uint64_t generation, const std::shared_ptr<Result>& result)
{
    if (generation != generation_) {
        return; // a newer pass is on its way
    }
    pending_ = false;
    if (result->twinsFound) {
        twinsFound_ = true;
        twins_ = std::move(result->twins);
    }
    NarrowedRows& rows = result->rows;
    if (!rows.read) {
        return; // the log could not be read: the rows stay as they are
    }
    std::vector<bool> hidden = std::move(rows.hidden);
    // Rows appended since the pass read the log are judged one by one.
    const std::size_t count = records_.RecordCount();
    for (std::size_t row = hidden.size(); row < count; ++row) {
        hidden.push_back(HidesNew(static_cast<int>(row)));
    }
    hidden.resize(count, false);
    const bool changed = shown_.SetHidden(std::move(hidden));
    // The pass's pairs and flags are gone: their pages go back to the system.
    ReleaseFreeMemory();
    if (changed && narrowed) {
        narrowed();
    }
}

void RecommendationListFilter::WaitForNarrowing()
{
    QElapsedTimer waited;
    waited.start();
    while (pending_ && waited.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}
