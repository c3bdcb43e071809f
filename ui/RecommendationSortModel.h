#pragma once

#include <QAbstractProxyModel>

#include <cstdint>
#include <functional>
#include <vector>

class RecommendationListModel;
struct RecommendationRecord;

// The list as the user sorts it, by any column: ids and the similarity as
// numbers, names and e-mails as text, and dates and summaries by their place
// in the log (date texts are never parsed: their format is the locale's of the
// day they were written; summaries are read only for the rows shown). Unsorted, the rows are in log
// order. Equal keys keep log order; descending is ascending turned round (equal keys newest first).
//
// A sort reads the log once for the column's values only (ids, similarities,
// or for names and e-mails each distinct text once and a rank per record),
// keeps the order of the rows (4 bytes a row, and 4 for the way back) and
// drops the values. A record appended while sorted is put in its place by a
// binary search that reads the records it passes; many at once (another
// program appended them) sort the list anew.
class RecommendationSortModel : public QAbstractProxyModel
{
public:
    explicit RecommendationSortModel(RecommendationListModel* source, QObject* parent = nullptr);

    // Back to log order (no column sorted).
    void Unsort();
    // Leaves out the source rows marked (one flag a record, in log order);
    // none when empty. Rows appended later are asked about through
    // `hidesNew`. False when that changed nothing.
    bool SetHidden(std::vector<bool> hidden);
    bool Hides(int sourceRow) const
    {
        return sourceRow >= 0 && static_cast<std::size_t>(sourceRow) < hidden_.size() &&
               hidden_[static_cast<std::size_t>(sourceRow)];
    }
    // Hides these source rows too (rows marked done while done rows are
    // hidden), without reading anything.
    void HideRows(const std::vector<int32_t>& sourceRows);
    std::function<bool(int sourceRow)> hidesNew;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int SortColumn() const { return column_; }

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

private:
    bool Sorted() const { return column_ >= 0; }
    // Rows are mapped (sorted, or some left out).
    bool Mapped() const { return Sorted() || !hidden_.empty(); }
    // In log order with few rows left out: only those are kept (hiddenRows_),
    // and a row's place is found by a binary search among them. Otherwise,
    // while mapped, rows_ and shownAt_ hold every shown row.
    bool Sparse() const { return sparse_ && !Sorted() && !hidden_.empty(); }
    bool Dense() const { return Mapped() && !Sparse(); }
    // The shown rows anew, from the order and what is hidden.
    void MapRows();
    // The source rows in the order of `column_` and `order_`.
    std::vector<int32_t> SortedRows() const;
    // Whether source row `a` is shown before source row `b`.
    bool Before(int32_t a, int32_t b) const;
    void IndexShownRows(std::size_t from);
    void RowsInserted(int first, int last);
    void DataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles);
    void Reposition(int32_t sourceRow);

    RecommendationListModel* source_;
    int column_ = -1;
    Qt::SortOrder order_ = Qt::AscendingOrder;
    std::vector<int32_t> rows_;    // while sorted: the source row shown in each row
    std::vector<int32_t> shownAt_; // while mapped: where each source row is shown, or -1
    std::vector<bool> hidden_;     // source rows left out
    bool sparse_ = false;
    std::vector<int32_t> hiddenRows_; // while sparse: the rows left out, ascending
    int sparseCount_ = 0;             // while sparse: the rows shown
};
