#include "ui/RecommendationListModel.h"

#include "platform/LocaleText.h"
#include "storage/LogOffsets.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <string>
#include <utility>

namespace {

// How long a log held by another is left alone before its rows are tried again.
constexpr std::chrono::milliseconds LockedRetry{500};

} // namespace

RecommendationListModel::RecommendationListModel(QObject* parent) : QAbstractTableModel(parent)
{
    titles_.resize(ColumnCount);
}

int RecommendationListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) {
        return 0;
    }
    return starts_.empty() ? 1 : static_cast<int>(starts_.size());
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
        // Read at a glance, as notifications show it; the log keeps no
        // threshold to judge the rounding by, so it only never reads 0 or 100
        // for what is not. The tooltip and the sorting keep the exact value.
        return QString::fromStdString(RoundedPercentText(record.Similarity, 0.0));
    case Username:
        return QString::fromStdString(record.HandlerName);
    case EMail:
        return QString::fromStdString(record.HandlerEmail);
    case Date:
        return QString::fromStdString(record.DateText);
    case Summary:
        if (summaryOf_) {
            if (const std::string* summary = summaryOf_(record.RecommendedBugId)) {
                return QString::fromStdString(*summary);
            }
        }
        return {};
    default:
        return {};
    }
}

QString RecommendationListModel::ToolTip(const RecommendationRecord& record, int column) const
{
    QString tip;
    const PairFacts facts = factsOf_ ? factsOf_(record) : PairFacts();
    if (column == Percent) {
        tip = QString::fromStdString(PercentText(record.Similarity));
    } else if (facts.alsoYours && (column == Username || column == EMail)) {
        // Not someone to be in touch with: the bug is the user's own.
        tip = QCoreApplication::translate("RecommendationListModel", "also assigned to you");
    } else if (column == BugRecomm || column == Summary) {
        // What the recommended bug is about, once read; else the id whole.
        const QString summary = Text(record, Summary);
        tip = !summary.isEmpty() ? summary : Text(record, column);
    } else {
        tip = Text(record, column);
    }
    if (!facts.sharedTags.isEmpty()) {
        tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) +
               QCoreApplication::translate("RecommendationListModel", "Shared tags: %1")
                   .arg(facts.sharedTags.join(QStringLiteral(", ")));
    }
    // Qt takes a tooltip that looks like HTML for it: the tracker's texts
    // are shown as they are, whatever they hold.
    return tip.isEmpty() ? QString() : Qt::convertFromPlainText(tip, Qt::WhiteSpacePre);
}

QVariant RecommendationListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::ForegroundRole) ||
        index.row() >= static_cast<int>(starts_.size())) {
        return {};
    }
    // Texts are made for the rows on screen only; the tooltip holds the whole
    // text of a cell its column is too narrow for.
    const RecommendationRecord* record = Cached(static_cast<std::size_t>(index.row()));
    if (record == nullptr) {
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }
    if (role == Qt::ForegroundRole) {
        // Done rows are greyed, as things dealt with.
        if (doneOf_ && doneOf_(record->OwnBugId, record->RecommendedBugId)) {
            return QBrush(QColor(Qt::gray));
        }
        return {};
    }
    if (role == Qt::ToolTipRole) {
        return ToolTip(*record, index.column());
    }
    return Text(*record, index.column());
}

void RecommendationListModel::DoneChanged(const std::vector<int>& rows)
{
    for (const int row : rows) {
        if (row >= 0 && row < static_cast<int>(starts_.size())) {
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::ForegroundRole});
        }
    }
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
    // Which rows show these bugs is not known without reading them all; the
    // view repaints only the rows it shows.
    if (!bugIds.empty() && !starts_.empty()) {
        emit dataChanged(index(0, BugRecomm), index(rowCount() - 1, BugRecomm), {Qt::ToolTipRole});
        emit dataChanged(index(0, Summary), index(rowCount() - 1, Summary),
                         {Qt::DisplayRole, Qt::ToolTipRole});
    }
}

void RecommendationListModel::SetTitles(const QStringList& titles)
{
    for (int column = 0; column < ColumnCount && column < titles.size(); ++column) {
        titles_[column] = titles[column];
    }
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

std::optional<RecommendationRecord> RecommendationListModel::Record(int row) const
{
    if (row < 0 || row >= static_cast<int>(starts_.size())) {
        return std::nullopt;
    }
    const RecommendationRecord* record = Cached(static_cast<std::size_t>(row));
    return record != nullptr ? std::optional(*record) : std::nullopt;
}

bool RecommendationListModel::ForEachValue(
    LogField field, const std::function<void(const LogFieldValue&)>& each) const
{
    return !starts_.empty() &&
           ReadFieldAt(position_, starts_.front(), starts_.size(), field, each) == LogReading::Read;
}

const RecommendationRecord* RecommendationListModel::Cached(std::size_t row) const
{
    const std::size_t first = row - row % PageRecords;
    // A page read while the log held fewer records is read again.
    auto page = std::find_if(pages_.begin(), pages_.end(), [first, row](const Page& p) {
        return p.first == first && row - first < p.records.size();
    });
    const Page* found = page != pages_.end() ? &*page : LoadPage(first);
    if (found == nullptr || row - first >= found->records.size()) {
        return nullptr;
    }
    const_cast<Page*>(found)->used = ++uses_;
    return &found->records[row - first];
}

const RecommendationListModel::Page* RecommendationListModel::LoadPage(std::size_t first) const
{
    if (std::chrono::steady_clock::now() < lockedUntil_) {
        return nullptr;
    }
    Page page;
    page.first = first;
    const std::size_t count = std::min(PageRecords, starts_.size() - first);
    page.records.reserve(count);
    const LogReading read = ReadRecordsAt(
        position_, starts_[first], count, AllLogTexts,
        [&page](const RecommendationRecord& record) { page.records.push_back(record); });
    if (read == LogReading::Locked) {
        // Held by a writer or another reader: the rows are asked for again
        // once it is likely free, rather than waiting at every cell.
        lockedUntil_ = std::chrono::steady_clock::now() + LockedRetry;
        if (!std::exchange(retryPlanned_, true)) {
            auto* self = const_cast<RecommendationListModel*>(this);
            QTimer::singleShot(LockedRetry, self, [self] {
                self->retryPlanned_ = false;
                if (!self->starts_.empty()) {
                    emit self->dataChanged(self->index(0, 0),
                                           self->index(self->rowCount() - 1, ColumnCount - 1));
                }
            });
        }
        return nullptr;
    }
    if (read != LogReading::Read) {
        return nullptr;
    }
    std::erase_if(pages_, [first](const Page& p) { return p.first == first; });
    if (pages_.size() < KeptPages) {
        pages_.push_back(std::move(page));
        return &pages_.back();
    }
    auto oldest = std::min_element(pages_.begin(), pages_.end(),
                                   [](const Page& a, const Page& b) { return a.used < b.used; });
    *oldest = std::move(page);
    return &*oldest;
}

void RecommendationListModel::DropPagesFrom(std::size_t row)
{
    std::erase_if(pages_, [row](const Page& page) { return page.first + PageRecords > row; });
}

void RecommendationListModel::Refresh()
{
    LogOffsets log = ReadRecordOffsetsSince(read_ ? position_ : LogPosition{});
    if (!log.opened) {
        return; // a log that yields nothing leaves the rows as they are
    }
    if (read_ && log.continued) {
        position_ = log.position;
        const bool wasTorn = std::exchange(torn_, log.torn);
        if (wasTorn && log.starts.empty()) {
            // The record cut short is gone: the rows stay, read from the
            // same place as before.
            torn_ = true;
            return;
        }
        if (wasTorn) {
            // The record cut short, read again (whole by now, or still cut).
            const int last = static_cast<int>(starts_.size()) - 1;
            DropPagesFrom(static_cast<std::size_t>(last));
            emit dataChanged(index(last, 0), index(last, ColumnCount - 1));
            log.starts.erase(log.starts.begin());
        }
        AppendNew(std::move(log.starts));
    } else {
        // The first reading, or the log was replaced, cut back or rewritten.
        if (log.starts.empty()) {
            return;
        }
        beginResetModel();
        starts_ = std::move(log.starts);
        pages_.clear();
        read_ = true;
        position_ = log.position;
        torn_ = log.torn;
        endResetModel();
    }
    // The newest rows are the ones shown next; kept at hand also while the
    // log cannot be read.
    Cached(starts_.size() - 1);
}

void RecommendationListModel::AppendNew(std::vector<int64_t>&& starts)
{
    if (starts.empty()) {
        return;
    }
    const int first = static_cast<int>(starts_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(starts.size()) - 1);
    starts_.insert(starts_.end(), starts.begin(), starts.end());
    endInsertRows();
}
