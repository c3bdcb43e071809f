#pragma once

#include <QSortFilterProxyModel>

class RecommendationListModel;

// The list as the user sorts it, by any column: ids and the similarity as
// numbers, names and e-mails as text, and dates by their place in the log
// (date texts are never parsed: their format is the locale's of the day they
// were written). Unsorted, the rows are in log order. Equal keys keep log order.
class RecommendationSortModel : public QSortFilterProxyModel
{
public:
    explicit RecommendationSortModel(RecommendationListModel* source, QObject* parent = nullptr);

    // Back to log order (no column sorted).
    void Unsort();

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    RecommendationListModel* source_;
};
