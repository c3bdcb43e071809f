#include "ui/RecommendationListModel.h"

#include "platform/LocaleText.h"

#include <QTextDocument>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

RecommendationListModel::RecommendationListModel(QObject* parent) : QAbstractTableModel(parent)
{
    titles_.resize(ColumnCount);
}

int RecommendationListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) {
        return 0;
    }
    return records_.empty() ? 1 : static_cast<int>(records_.size());
}

int RecommendationListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString RecommendationListModel::Text(const RecommendationRecord& record, int column) const
{
    switch (column) {
    case YourBug:
        return QString::number(record.OwnBugId);
    case BugRecomm:
        return QString::number(record.RecommendedBugId);
    case Percent:
        return QString::fromStdString(PercentText(record.Similarity));
    case Username:
        return QString::fromStdString(record.HandlerName);
    case EMail:
        return QString::fromStdString(record.HandlerEmail);
    case Date:
        return QString::fromStdString(record.DateText);
    default:
        return {};
    }
}

QVariant RecommendationListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole) ||
        index.row() >= static_cast<int>(records_.size())) {
        return {};
    }
    // Texts are made for the rows on screen only; the tooltip holds the whole
    // text of a cell its column is too narrow for.
    const RecommendationRecord& record = records_[static_cast<std::size_t>(index.row())];
    if (role == Qt::ToolTipRole && index.column() == BugRecomm && summaryOf_) {
        // What the recommended bug is about, once read.
        if (const std::string* summary = summaryOf_(record.RecommendedBugId);
            summary != nullptr && !summary->empty()) {
            return Qt::convertFromPlainText(QString::fromStdString(*summary), Qt::WhiteSpacePre);
        }
    }
    const QString text = Text(record, index.column());
    if (role == Qt::ToolTipRole && !text.isEmpty()) {
        // Qt takes a tooltip that looks like HTML for it: the tracker's texts
        // are shown as they are, whatever they hold.
        return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
    }
    return text;
}

QVariant RecommendationListModel::headerData(int section, Qt::Orientation orientation,
                                             int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < titles_.size()) {
        return titles_[section];
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void RecommendationListModel::SummariesArrived(const std::vector<int32_t>& bugIds)
{
    const std::set<int32_t> ids(bugIds.begin(), bugIds.end());
    int first = -1;
    int last = -1;
    for (std::size_t row = 0; row < records_.size(); ++row) {
        if (ids.count(records_[row].RecommendedBugId) != 0) {
            first = first < 0 ? static_cast<int>(row) : first;
            last = static_cast<int>(row);
        }
    }
    if (first >= 0) {
        emit dataChanged(index(first, BugRecomm), index(last, BugRecomm), {Qt::ToolTipRole});
    }
}

void RecommendationListModel::SetTitles(const QStringList& titles)
{
    for (int column = 0; column < ColumnCount && column < titles.size(); ++column) {
        titles_[column] = titles[column];
    }
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void RecommendationListModel::Refresh()
{
    LogRecords log = ReadRecommendationsSince(read_ ? position_ : LogPosition{});
    if (!log.opened) {
        return; // a log that yields nothing leaves the rows as they are
    }
    if (read_ && log.continued) {
        AppendNew(std::move(log));
        return;
    }
    // The first reading, or the log was replaced, cut back or rewritten.
    if (log.records.empty()) {
        return;
    }
    beginResetModel();
    records_ = std::move(log.records);
    endResetModel();
    read_ = true;
    position_ = log.position;
    torn_ = log.torn;
}

void RecommendationListModel::AppendNew(LogRecords&& log)
{
    if (torn_) {
        if (log.records.empty()) {
            return; // the record cut short is gone: the rows stay
        }
        // The record cut short, read again (whole by now, or still cut).
        const int last = static_cast<int>(records_.size()) - 1;
        records_[static_cast<std::size_t>(last)] = std::move(log.records.front());
        emit dataChanged(index(last, 0), index(last, ColumnCount - 1));
        log.records.erase(log.records.begin());
    }
    position_ = log.position;
    torn_ = log.torn;
    Append(std::move(log.records));
}

void RecommendationListModel::Append(std::vector<RecommendationRecord>&& records)
{
    if (records.empty()) {
        return;
    }
    if (records_.empty()) {
        // The empty row becomes the first record.
        records_.push_back(std::move(records.front()));
        emit dataChanged(index(0, 0), index(0, ColumnCount - 1));
        records.erase(records.begin());
        if (records.empty()) {
            return;
        }
    }
    const int first = static_cast<int>(records_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(records.size()) - 1);
    for (RecommendationRecord& record : records) {
        records_.push_back(std::move(record));
    }
    endInsertRows();
}
