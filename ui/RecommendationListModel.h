#pragma once

#include "storage/LogRecords.h"
#include "storage/RecommendationLog.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The log as the list window shows it: a row per record, oldest first. A
// refresh reads only what was appended since the last one, so a log of
// hundreds of thousands of records costs its one first reading.
//
// As the grid always has: with no record there is one empty row, and a log
// that yields no records (missing, unopenable, empty) leaves the rows as they
// are. A log that was replaced or cut back is read again from its start.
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
        ColumnCount
    };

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
    // Summaries of these bugs have come: their rows' tooltips change.
    void SummariesArrived(const std::vector<int32_t>& bugIds);
    // Reads what the log holds beyond the rows already shown.
    void Refresh();
    std::size_t RecordCount() const { return records_.size(); }
    // The record shown in `row`, or null for the empty row.
    const RecommendationRecord* Record(int row) const
    {
        return row >= 0 && row < static_cast<int>(records_.size())
                   ? &records_[static_cast<std::size_t>(row)]
                   : nullptr;
    }

private:
    void AppendNew(LogRecords&& log);
    void Append(std::vector<RecommendationRecord>&& records);
    QString Text(const RecommendationRecord& record, int column) const;

    QStringList titles_;
    SummaryOf summaryOf_;
    std::vector<RecommendationRecord> records_;
    // What was read: where the last whole record ends, and that record's
    // bytes, to notice a log replaced or rewritten; `torn_`: the last row is
    // a record cut short, to be read again.
    bool read_ = false;
    LogPosition position_;
    bool torn_ = false;
};
