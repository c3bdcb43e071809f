/*
 * Puts a proxy model over the recommendation list that sorts its rows and leaves some out without
 * touching the source. Row numbers pass straight through until a column is sorted or a row is
 * hidden. After that MapRows picks one of two forms: a short list of the rows left out, for log
 * order with few hidden, or rows_ with its inverse shownAt_. Sorting turns the column's values
 * into integer keys, radix sorts the row numbers by them and drops the keys. Source signals and
 * HideRows then adjust whichever form is in use, and each change is bracketed by the matching
 * begin and end calls so that views and persistent indexes follow.
 */
#include "ui/RecommendationSortModel.h"

#include "platform/HeapMemory.h"
#include "storage/LogOffsets.h"
#include "ui/RecommendationListModel.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// Names and e-mails as people read them: "alice" before "Bob".
int CompareTexts(const QString& a, const QString& foldedA, const QString& b, const QString& foldedB)
{
    // The folded forms decide first. Texts that differ only in case, such as "Bob" and "bob", are
    // then ordered by their original spelling.
    const int order = QString::localeAwareCompare(foldedA, foldedB);
    return order != 0 ? order : QString::localeAwareCompare(a, b);
}

int CompareTexts(const std::string& a, const std::string& b)
{
    // Folds both texts on each call, which suits the few comparisons of a binary search; TextRanks
    // folds each distinct text once and calls the other overload.
    const QString textA = QString::fromStdString(a);
    const QString textB = QString::fromStdString(b);
    return CompareTexts(textA, textA.toCaseFolded(), textB, textB.toCaseFolded());
}

// A similarity as a number that orders as the similarities do; a damaged
// record's NaN first rather than breaking the order.
uint64_t SimilarityKey(double similarity)
{
    // Only NaN differs from itself. Key 0 is free for it: even negative infinity, once inverted
    // below, gives a key above 0.
    if (similarity != similarity) {
        return 0;
    }
    if (similarity == 0) {
        similarity = 0.0; // -0 and 0 are equal
    }
    const auto bits = std::bit_cast<uint64_t>(similarity);
    // IEEE bit patterns of positive numbers already ascend with their value, so setting the top
    // bit lifts them above the negatives. Negative patterns ascend as the value falls, so
    // inverting them turns that round. For example -1.0 becomes 0x400FFFFFFFFFFFFF, 0.5 becomes
    // 0xBFE0000000000000 and 1.0 becomes 0xBFF0000000000000.
    return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}

uint32_t IdKey(int32_t id)
{
    // Flipping the sign bit makes unsigned order match signed order: -1 becomes 0x7FFFFFFF, 0
    // becomes 0x80000000 and 1 becomes 0x80000001.
    return static_cast<uint32_t>(id) ^ 0x80000000u;
}

// The order of two records by `column`: <0, 0 or >0.
int CompareRecords(const std::optional<RecommendationRecord>& a,
                   const std::optional<RecommendationRecord>& b, int column)
{
    // A record that is absent comes before one that is present, and two absent ones are equal, so
    // the order stays consistent when a read yields nothing.
    if (!a || !b) {
        return static_cast<int>(a.has_value()) - static_cast<int>(b.has_value());
    }
    const auto spaceship = [](uint64_t x, uint64_t y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (column) {
    case RecommendationListModel::YourBug:
        return spaceship(IdKey(a->OwnBugId), IdKey(b->OwnBugId));
    case RecommendationListModel::BugRecomm:
        return spaceship(IdKey(a->RecommendedBugId), IdKey(b->RecommendedBugId));
    case RecommendationListModel::Percent:
        return spaceship(SimilarityKey(a->Similarity), SimilarityKey(b->Similarity));
    case RecommendationListModel::Username:
        return CompareTexts(a->HandlerName, b->HandlerName);
    case RecommendationListModel::EMail:
        return CompareTexts(a->HandlerEmail, b->HandlerEmail);
    // Columns without a comparison of their own count as equal, which leaves the decision to the
    // caller's tie-break.
    default:
        return 0;
    }
}

// Distinct texts looked up by a view of the text read, without a string
// made for each record.
struct TextHash
{
    using is_transparent = void;
    // Together with std::equal_to<> and is_transparent this lets find() take the string_view
    // itself. It must hash as it would for the stored std::string, which the standard guarantees
    // for equal contents.
    std::size_t operator()(std::string_view text) const
    {
        return std::hash<std::string_view>{}(text);
    }
};

// Each record's text as a rank among the distinct texts, equal texts (to
// the comparison) sharing one: each distinct text is compared, not each record.
std::vector<uint32_t> TextRanks(const RecommendationListModel& source, int column)
{
    std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> ids;
    // Pointers to the map's own keys. They stay valid while the map grows, since rehashing an
    // unordered_map does not move its elements.
    std::vector<const std::string*> distinct;
    std::vector<uint32_t> keys;
    keys.reserve(source.RecordCount());
    const bool read = source.ForEachValue(
        column == RecommendationListModel::Username ? LogField::HandlerName
                                                    : LogField::HandlerEmail,
        [&](const LogFieldValue& value) {
            auto at = ids.find(value.text);
            if (at == ids.end()) {
                // The id is the text's index in `distinct`, so the size has to be taken before the
                // push_back below.
                at = ids.emplace(std::string(value.text), static_cast<uint32_t>(distinct.size()))
                         .first;
                distinct.push_back(&at->first);
            }
            keys.push_back(at->second);
        });
    // Keys are usable only with exactly one per record. Otherwise all get 0, and the stable sort
    // leaves the rows in log order.
    if (!read || keys.size() != source.RecordCount()) {
        return std::vector<uint32_t>(source.RecordCount(), 0);
    }
    std::vector<QString> texts;
    std::vector<QString> folded;
    texts.reserve(distinct.size());
    folded.reserve(distinct.size());
    for (const std::string* text : distinct) {
        texts.push_back(QString::fromStdString(*text));
        folded.push_back(texts.back().toCaseFolded());
    }
    const auto compare = [&](uint32_t a, uint32_t b) {
        return CompareTexts(texts[a], folded[a], texts[b], folded[b]);
    };
    std::vector<uint32_t> byText(distinct.size());
    std::iota(byText.begin(), byText.end(), 0u);
    // An unstable sort is enough: texts that compare equal get the same rank below, so their order
    // among themselves does not show.
    std::sort(byText.begin(), byText.end(),
              [&](uint32_t a, uint32_t b) { return compare(a, b) < 0; });
    std::vector<uint32_t> rank(distinct.size(), 0);
    for (std::size_t i = 1; i < byText.size(); ++i) {
        // The rank rises only where neighbours differ. For the records "Bob", "alice", "Bob" the
        // ids are 0, 1, 0 and byText is {1, 0}; "alice" gets rank 0 and "Bob" rank 1, so the keys
        // become 1, 0, 1.
        rank[byText[i]] = rank[byText[i - 1]] + (compare(byText[i - 1], byText[i]) != 0 ? 1 : 0);
    }
    for (uint32_t& key : keys) {
        key = rank[key];
    }
    return keys;
}

// Each record's id as a 32-bit key, or its similarity as a 64-bit one, that
// orders as they do.
template <typename Key>
std::vector<Key> NumberKeys(const RecommendationListModel& source, LogField field)
{
    std::vector<Key> keys;
    keys.reserve(source.RecordCount());
    const bool read = source.ForEachValue(field, [&](const LogFieldValue& value) {
        // The width of the key picks the value read, so `field` must fit it: the similarity with a
        // 64-bit key, an id with a 32-bit one.
        if constexpr (sizeof(Key) == 8) {
            keys.push_back(SimilarityKey(value.similarity));
        } else {
            keys.push_back(IdKey(value.id));
        }
    });
    // As in TextRanks, an incomplete read gives equal keys, hence log order, rather than keys
    // matched to the wrong records.
    if (!read || keys.size() != source.RecordCount()) {
        return std::vector<Key>(source.RecordCount(), 0);
    }
    return keys;
}

// The rows (in log order) by key, log order among equal keys: a radix sort,
// stable, by 16 bits of the key at a time from the lowest, stepping over
// the 16 bits that all keys share.
template <typename Key> void SortByKeys(std::vector<int32_t>& rows, const std::vector<Key>& keys)
{
    // Two passes for a 32-bit key, four for a 64-bit one.
    constexpr int Digits = sizeof(Key) / 2;
    constexpr std::size_t Values = std::size_t{1} << 16;
    const std::size_t count = keys.size();
    const auto digit = [](Key key, int which) {
        return static_cast<std::size_t>((key >> (16 * which)) & 0xFFFF);
    };
    // The counts for all passes are taken in one walk over the keys. That works because how often
    // a digit occurs does not depend on the order of the rows.
    std::vector<uint32_t> counts(Digits * Values, 0);
    for (const Key key : keys) {
        for (int which = 0; which < Digits; ++which) {
            ++counts[which * Values + digit(key, which)];
        }
    }
    std::vector<int32_t> other;
    for (int which = 0; which < Digits; ++which) {
        uint32_t* const at = counts.data() + which * Values;
        // If the first key's digit accounts for all keys, this pass would move nothing. Small ids,
        // for example, share their upper 16 bits and need one pass.
        if (count == 0 || at[digit(keys[0], which)] == count) {
            continue;
        }
        uint32_t sum = 0;
        for (std::size_t value = 0; value < Values; ++value) {
            // Turns counts into start positions: counts 2, 0, 3 become 0, 2, 2, and sum ends at 5.
            sum += std::exchange(at[value], sum);
        }
        other.resize(count);
        // Rows are taken in the order the previous pass left them, and each start position moves
        // up as it is used. This keeps equal digits in their earlier order, on which sorting from
        // the lowest digit depends.
        for (const int32_t row : rows) {
            other[at[digit(keys[static_cast<std::size_t>(row)], which)]++] = row;
        }
        rows.swap(other);
    }
}
} // namespace

RecommendationSortModel::RecommendationSortModel(RecommendationListModel* source, QObject* parent)
    : QAbstractProxyModel(parent), source_(source)
{
    setSourceModel(source);
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    // The sorted column is kept, so the new log is sorted like the last. The flags are cleared
    // before MapRows, which would otherwise leave out rows by the old log's numbers.
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        // Another log: what was hidden of the last one is asked for anew.
        hidden_.clear();
        MapRows();
        endResetModel();
    });
    // Unmapped, the rows go where the source puts them, so the insertion is opened here and closed
    // in RowsInserted. Mapped, their places are not known until the records are there, and
    // RowsInserted does both.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) {
                if (!Mapped()) {
                    beginInsertRows(QModelIndex(), first, last);
                }
            });
    connect(source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { RowsInserted(first, last); });
    connect(source, &QAbstractItemModel::dataChanged, this, &RecommendationSortModel::DataChanged);
    connect(source, &QAbstractItemModel::headerDataChanged, this,
            &QAbstractItemModel::headerDataChanged);
}

void RecommendationSortModel::Unsort()
{
    // Column -1 makes Sorted() false, so MapRows drops the sorted order; hidden rows stay hidden.
    sort(-1);
}

QModelIndex RecommendationSortModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
        return {};
    }
    return createIndex(row, column);
}

QModelIndex RecommendationSortModel::parent(const QModelIndex&) const
{
    return {};
}

int RecommendationSortModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) {
        return 0;
    }
    if (Sparse()) {
        return sparseCount_;
    }
    return Mapped() ? static_cast<int>(rows_.size()) : source_->rowCount();
}

int RecommendationSortModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : source_->columnCount();
}

QModelIndex RecommendationSortModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.model() != this) {
        return {};
    }
    const auto row = static_cast<std::size_t>(proxyIndex.row());
    if (!Mapped()) {
        return source_->index(proxyIndex.row(), proxyIndex.column());
    }
    if (Sparse()) {
        // The first left-out row i with hiddenRows_[i] - i beyond the shown
        // row: i rows before it are left out.
        const int shown = proxyIndex.row();
        if (shown >= sparseCount_) {
            return {};
        }
        std::size_t low = 0;
        std::size_t high = hiddenRows_.size();
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            // hiddenRows_ ascends without duplicates, so hiddenRows_[i] - i never falls and can be
            // searched. With rows 2, 3 and 7 left out the differences are 2, 2 and 5; shown row 2
            // passes two of them and maps to source row 4.
            if (hiddenRows_[middle] - static_cast<int32_t>(middle) <= shown) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return source_->index(shown + static_cast<int>(low), proxyIndex.column());
    }
    return row < rows_.size() ? source_->index(rows_[row], proxyIndex.column()) : QModelIndex();
}

QModelIndex RecommendationSortModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid()) {
        return {};
    }
    const auto row = static_cast<std::size_t>(sourceIndex.row());
    if (!Mapped()) {
        return index(sourceIndex.row(), sourceIndex.column());
    }
    if (Sparse()) {
        if (Hides(sourceIndex.row())) {
            return {};
        }
        // The reverse of mapToSource: a row moves up by the number of hidden rows before it. With
        // 2, 3 and 7 left out, source row 8 is shown at 5.
        const auto before =
            std::lower_bound(hiddenRows_.begin(), hiddenRows_.end(), sourceIndex.row()) -
            hiddenRows_.begin();
        return index(sourceIndex.row() - static_cast<int>(before), sourceIndex.column());
    }
    // shownAt_ holds -1 for a hidden row, which therefore has no proxy index.
    return row < shownAt_.size() && shownAt_[row] >= 0 ? index(shownAt_[row], sourceIndex.column())
                                                       : QModelIndex();
}

void RecommendationSortModel::sort(int column, Qt::SortOrder order)
{
    if (column >= columnCount()) {
        column = -1;
    }
    // Announced before the persistent indexes are listed, because views may create some in answer
    // to this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList shown = persistentIndexList();
    QModelIndexList sources;
    sources.reserve(shown.size());
    for (const QModelIndex& index : shown) {
        // Translated to source rows while the old mapping still stands; after the change they are
        // mapped back to find where each one went.
        sources.push_back(mapToSource(index));
    }
    // The other way round by the same column: the same order turned round.
    const bool turned = Sorted() && column == column_ && order != order_;
    column_ = column;
    order_ = order;
    if (turned) {
        // Matches a fresh sort, since SortedRows also makes descending order by reversing the
        // ascending one. The log is not read again.
        std::reverse(rows_.begin(), rows_.end());
        IndexShownRows(0);
    } else {
        MapRows();
        if (Sorted() && column != RecommendationListModel::Date &&
            column != RecommendationListModel::Summary) {
            // The column's values are gone again: their pages go back to
            // the system rather than stay with the program for months.
            ReleaseFreeMemory();
        }
    }
    QModelIndexList moved;
    moved.reserve(shown.size());
    for (const QModelIndex& source : sources) {
        moved.push_back(mapFromSource(source));
    }
    changePersistentIndexList(shown, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void RecommendationSortModel::MapRows()
{
    rows_ = {};
    shownAt_ = {};
    hiddenRows_ = {};
    // Everything is cleared first, so that an unmapped return leaves no stale form behind and
    // Sparse() cannot hold for the dense one.
    sparse_ = false;
    if (!Mapped()) {
        return;
    }
    if (!Sorted()) {
        // Log order: the rows left out, if they are few.
        for (std::size_t row = 0; row < hidden_.size(); ++row) {
            if (hidden_[row]) {
                hiddenRows_.push_back(static_cast<int32_t>(row));
            }
        }
        // At most one record in sixteen: of 1600 records, up to 100 may be hidden in this form.
        // Beyond that rows_ and shownAt_ are built instead.
        if (hiddenRows_.size() <= hidden_.size() / 16) {
            sparse_ = true;
            sparseCount_ = source_->rowCount() - static_cast<int>(hiddenRows_.size());
            return;
        }
        hiddenRows_ = {};
    }
    rows_ = SortedRows();
    if (!hidden_.empty()) {
        std::erase_if(rows_, [this](int32_t row) { return Hides(row); });
    }
    IndexShownRows(0);
}

bool RecommendationSortModel::SetHidden(std::vector<bool> hidden)
{
    // Flags that hide nothing are stored as an empty vector, because Mapped() takes a non-empty
    // hidden_ to mean that rows are left out.
    if (std::find(hidden.begin(), hidden.end(), true) == hidden.end()) {
        hidden.clear();
    }
    if (hidden == hidden_) {
        return false;
    }
    beginResetModel();
    hidden_ = std::move(hidden);
    MapRows();
    endResetModel();
    return true;
}

void RecommendationSortModel::HideRows(const std::vector<int32_t>& sourceRows)
{
    // Where they are shown now, with the row each is.
    std::vector<std::pair<int32_t, int32_t>> shown; // shown row, source row
    for (const int32_t row : sourceRows) {
        // Looked up before the flags are set: once Hides() is true for a row, the sparse lookup no
        // longer finds its place. Rows already hidden come back invalid and are skipped.
        const QModelIndex at = mapFromSource(source_->index(row, 0));
        if (at.isValid()) {
            shown.emplace_back(at.row(), row);
        }
    }
    // Taken before hidden_ is filled, which makes Mapped() true.
    const bool wasMapped = Mapped();
    if (hidden_.empty()) {
        hidden_.assign(source_->RecordCount(), false);
    }
    for (const int32_t row : sourceRows) {
        if (row >= 0 && static_cast<std::size_t>(row) < hidden_.size()) {
            hidden_[static_cast<std::size_t>(row)] = true;
        }
    }
    if (!wasMapped && !Sorted()) {
        // From every row shown: only the ones left out are kept.
        sparse_ = true;
        hiddenRows_ = {};
        // Starts from the full count; the loop below lowers it run by run, so rowCount() agrees
        // with each removal announced.
        sparseCount_ = source_->rowCount();
    }
    std::sort(shown.begin(), shown.end());
    // A source row passed twice would otherwise be removed twice and break up a run.
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    // Removed in runs of shown rows, from the bottom up, so that the view
    // keeps its place and its selection elsewhere.
    std::size_t end = shown.size();
    while (end > 0) {
        std::size_t begin = end - 1;
        // Shown rows 3, 4, 5 and 9 go as 9 to 9, then 3 to 5. Removing the lower run first leaves
        // the numbers of those above it valid.
        while (begin > 0 && shown[begin - 1].first + 1 == shown[begin].first) {
            --begin;
        }
        const int first = shown[begin].first;
        const int last = shown[end - 1].first;
        beginRemoveRows(QModelIndex(), first, last);
        if (Sparse()) {
            for (std::size_t k = begin; k < end; ++k) {
                hiddenRows_.insert(
                    std::lower_bound(hiddenRows_.begin(), hiddenRows_.end(), shown[k].second),
                    shown[k].second);
            }
            sparseCount_ -= last - first + 1;
        } else {
            rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        }
        endRemoveRows();
        end = begin;
    }
    if (Dense()) {
        // From 0, which resets all entries to -1 first, so the removed rows do not keep their old
        // places.
        IndexShownRows(0);
    }
}

std::vector<int32_t> RecommendationSortModel::SortedRows() const
{
    const std::size_t records = source_->RecordCount();
    if (records == 0) {
        return {0}; // the one empty row
    }
    std::vector<int32_t> rows(records);
    std::iota(rows.begin(), rows.end(), 0);
    switch (column_) {
    case -1:
        break; // log order
    case RecommendationListModel::Date:
    case RecommendationListModel::Summary:
        break; // log order: dates are not parsed, summaries not all read
    case RecommendationListModel::Username:
    case RecommendationListModel::EMail:
        SortByKeys(rows, TextRanks(*source_, column_));
        break;
    case RecommendationListModel::Percent:
        SortByKeys(rows, NumberKeys<uint64_t>(*source_, LogField::Similarity));
        break;
    default:
        SortByKeys(rows, NumberKeys<uint32_t>(*source_, column_ == RecommendationListModel::YourBug
                                                            ? LogField::OwnBugId
                                                            : LogField::RecommendedBugId));
        break;
    }
    if (Sorted() && order_ == Qt::DescendingOrder) {
        // Reverses equal keys too. Before() must order ties the same way, or its binary searches
        // would run over rows not in its order.
        std::reverse(rows.begin(), rows.end());
    }
    return rows;
}

bool RecommendationSortModel::Before(int32_t a, int32_t b) const
{
    int order = 0;
    if (column_ != RecommendationListModel::Date && column_ != RecommendationListModel::Summary) {
        order = CompareRecords(source_->Record(a), source_->Record(b), column_);
    }
    if (order == 0) {
        // Row numbers break ties, as the stable radix sort does. Of equal records 5 and 9,
        // ascending shows 5 first and descending 9, since the return below turns the tie round as
        // well.
        order = a < b ? -1 : (b < a ? 1 : 0);
    }
    return order_ == Qt::AscendingOrder ? order < 0 : order > 0;
}

void RecommendationSortModel::IndexShownRows(std::size_t from)
{
    const auto rows = static_cast<std::size_t>(source_->rowCount());
    // A start above 0 rewrites only the rows from there on. The caller must have left the rows
    // before it in place; source rows added since get -1 until they are shown.
    if (from == 0) {
        shownAt_.assign(rows, -1);
    } else {
        shownAt_.resize(rows, -1);
    }
    for (std::size_t at = from; at < rows_.size(); ++at) {
        shownAt_[static_cast<std::size_t>(rows_[at])] = static_cast<int32_t>(at);
    }
}

void RecommendationSortModel::RowsInserted(int first, int last)
{
    if (!Mapped()) {
        // Closes the insertion opened by the constructor's rowsAboutToBeInserted handler.
        endInsertRows();
        return;
    }
    if (!hidden_.empty()) {
        // Keeps one flag per record. hidesNew may be unset, in which case new rows are shown.
        hidden_.resize(source_->RecordCount(), false);
        for (int row = first; row <= last; ++row) {
            hidden_[static_cast<std::size_t>(row)] = hidesNew && hidesNew(row);
        }
    }
    if (Sparse()) {
        for (int row = first; row <= last; ++row) {
            if (Hides(row)) {
                // Appended rows have the highest numbers, so pushing at the end keeps the list
                // ascending for the binary searches.
                hiddenRows_.push_back(row);
                continue;
            }
            beginInsertRows(QModelIndex(), sparseCount_, sparseCount_);
            ++sparseCount_;
            endInsertRows();
        }
        return;
    }
    if (!Sorted()) {
        // Log order: the shown ones at the end.
        IndexShownRows(rows_.size());
        for (int row = first; row <= last; ++row) {
            if (Hides(row)) {
                continue;
            }
            const int at = static_cast<int>(rows_.size());
            beginInsertRows(QModelIndex(), at, at);
            rows_.push_back(row);
            IndexShownRows(static_cast<std::size_t>(at));
            endInsertRows();
        }
        return;
    }
    // Many at once (another program appended): sorted anew.
    if (last - first >= 32) {
        beginResetModel();
        MapRows();
        endResetModel();
        return;
    }
    shownAt_.resize(static_cast<std::size_t>(source_->rowCount()), -1);
    for (int row = first; row <= last; ++row) {
        if (Hides(row)) {
            continue;
        }
        // The first place whose row does not come before the new one. Among equal keys that is the
        // end when ascending and the front when descending, as a full sort would have it.
        const auto at = static_cast<std::size_t>(
            std::partition_point(rows_.begin(), rows_.end(),
                                 [&](int32_t shown) { return Before(shown, row); }) -
            rows_.begin());
        beginInsertRows(QModelIndex(), static_cast<int>(at), static_cast<int>(at));
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), row);
        // Rows from here on have moved down by one; those before keep their entries.
        IndexShownRows(at);
        endInsertRows();
    }
}

void RecommendationSortModel::DataChanged(const QModelIndex& topLeft,
                                          const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (!Mapped()) {
        // Rows match one to one here, so the range stays a single range. Once mapped, neighbouring
        // source rows may be shown far apart, hence a signal per row below.
        emit dataChanged(mapFromSource(topLeft), mapFromSource(bottomRight), roles);
        return;
    }
    const int first = topLeft.row();
    const int last = bottomRight.row();
    if (last - first >= 8) {
        // Tooltips of many rows: the view repaints the rows it shows.
        emit dataChanged(index(0, topLeft.column()), index(rowCount() - 1, bottomRight.column()),
                         roles);
        return;
    }
    for (int row = first; row <= last; ++row) {
        // A record read again (it was cut short) may sort elsewhere now.
        if (Sorted() && (roles.isEmpty() || roles.contains(Qt::DisplayRole))) {
            // Moved first, so that the dataChanged below names the row's new place. An empty role
            // list means that any role may have changed.
            Reposition(row);
        }
        const QModelIndex shown = mapFromSource(source_->index(row, topLeft.column()));
        if (shown.isValid()) {
            emit dataChanged(shown, shown.siblingAtColumn(bottomRight.column()), roles);
        }
    }
}

void RecommendationSortModel::Reposition(int32_t sourceRow)
{
    // Hidden rows have no place to move from.
    if (static_cast<std::size_t>(sourceRow) >= shownAt_.size() ||
        shownAt_[static_cast<std::size_t>(sourceRow)] < 0) {
        return;
    }
    const auto from = static_cast<std::size_t>(shownAt_[static_cast<std::size_t>(sourceRow)]);
    // Where it belongs among the other rows.
    std::size_t low = 0;
    // The search runs over the list without the row itself, whose old place may no longer fit the
    // order; indexes from `from` on skip over it. The result is the row's index after its removal.
    std::size_t high = rows_.size() - 1;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (Before(rows_[middle < from ? middle : middle + 1], sourceRow)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // beginMoveRows refuses a move onto the row's own place, so it must not be asked for one.
    if (low == from) {
        return;
    }
    // Qt counts the destination before the row is taken out. Moving from 1 to final index 3 means
    // inserting before row 4; moving from 3 up to 1 needs no correction.
    const int destination = static_cast<int>(low < from ? low : low + 1);
    beginMoveRows(QModelIndex(), static_cast<int>(from), static_cast<int>(from), QModelIndex(),
                  destination);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(from));
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(low), sourceRow);
    // Only rows between the old and the new place change number; starting at the smaller of the
    // two covers them.
    IndexShownRows(std::min(from, low));
    endMoveRows();
}
