#pragma once

#include "storage/LogOffsets.h"
#include "storage/LogPosition.h"
#include "storage/RecommendationLog.h"

#include <QAbstractTableModel>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The log as the list window shows it: a row per record, oldest first. It
// keeps only where each record begins in the log (8 bytes a record) and reads
// the rows that are shown, a page of records at a time, into a small cache;
// each reading opens, locks and closes the log as its other readers do. A
// refresh reads only what was appended since the last one.
//
// As the grid always has: with no record there is one empty row, and a log
// that yields no records (missing, unopenable, empty) leaves the rows as they
// are. A log that was replaced or cut back is read again from its start.
// Rows that are no longer in the log they were found in (replaced between two
// refreshes) and not cached show empty until the next refresh.
class RecommendationListModel : public QAbstractTableModel
{
public:
    enum Column
    {
        YourBug,
        BugRecomm,
        Percent,
        Username,
        EMail,
        Date,
        Summary, // what the recommended bug is about, once read
        ColumnCount
    };

    // Records read together, and how many such pages are kept.
    static constexpr std::size_t PageRecords = 64;
    static constexpr std::size_t KeptPages = 16;

    explicit RecommendationListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The titles are written once, at start-up; until then they are empty.
    void SetTitles(const QStringList& titles);
    // Where the recommended bugs' summaries come from (null while not read);
    // a known one is the tooltip of the row's bug id.
    using SummaryOf = std::function<const std::string*(int32_t bugId)>;
    void SetSummaries(SummaryOf summaryOf) { summaryOf_ = std::move(summaryOf); }
    // Summaries of these bugs have come: the tooltips of the recommended
    // bugs' column change.
    void SummariesArrived(const std::vector<int32_t>& bugIds);
    // Whether a pair is marked done (its row greyed); none while not set.
    using DoneOf = std::function<bool(int32_t ownBugId, int32_t recommendedBugId)>;
    void SetDone(DoneOf doneOf) { doneOf_ = std::move(doneOf); }
    // What else the row's tooltip tells of a pair: the tags the two bugs
    // share, and whether the other bug is the user's too.
    struct PairFacts
    {
        QStringList sharedTags;
        bool alsoYours = false;
    };
    using FactsOf = std::function<PairFacts(const RecommendationRecord& record)>;
    void SetFacts(FactsOf factsOf) { factsOf_ = std::move(factsOf); }
    // Done marks changed for these rows: they are painted again.
    void DoneChanged(const std::vector<int>& rows);
    // Reads what the log holds beyond the rows already shown.
    void Refresh();
    // Where the rows' records are, for a pass over all of them.
    struct Extent
    {
        LogPosition position;
        int64_t first = 0;
        std::size_t count = 0;
    };
    Extent RecordsExtent() const
    {
        return {position_, starts_.empty() ? 0 : starts_.front(), starts_.size()};
    }
    std::size_t RecordCount() const { return starts_.size(); }
    // The record shown in `row`; none for the empty row, or when it cannot
    // be read.
    std::optional<RecommendationRecord> Record(int row) const;
    // One field of every record in row order, in one pass over the log;
    // false when the log could not be read. For a sort, which keeps one
    // column's values only.
    bool ForEachValue(LogField field, const std::function<void(const LogFieldValue&)>& each) const;

private:
    struct Page
    {
        std::size_t first = 0; // row of records.front()
        std::vector<RecommendationRecord> records;
        uint64_t used = 0;
    };

    void AppendNew(std::vector<int64_t>&& starts);
    const RecommendationRecord* Cached(std::size_t row) const;
    const Page* LoadPage(std::size_t first) const;
    void DropPagesFrom(std::size_t row);
    QString Text(const RecommendationRecord& record, int column) const;

    QString ToolTip(const RecommendationRecord& record, int column) const;

    QStringList titles_;
    SummaryOf summaryOf_;
    DoneOf doneOf_;
    FactsOf factsOf_;
    // Where each row's record begins in the log.
    std::vector<int64_t> starts_;
    mutable std::vector<Page> pages_;
    mutable uint64_t uses_ = 0;
    // A log held by another: tried again a moment later, not at every cell.
    mutable std::chrono::steady_clock::time_point lockedUntil_{};
    mutable bool retryPlanned_ = false;
    // What was read: where the last whole record ends, and that record's
    // bytes, to notice a log replaced or rewritten; `torn_`: the last row is
    // a record cut short, to be read again.
    bool read_ = false;
    LogPosition position_;
    bool torn_ = false;
};
