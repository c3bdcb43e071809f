#include "ui/RecommendationSortModel.h"

#include "ui/RecommendationListModel.h"

RecommendationSortModel::RecommendationSortModel(RecommendationListModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), source_(source)
{
    setSourceModel(source);
    setSortLocaleAware(true);
}

void RecommendationSortModel::Unsort()
{
    sort(-1);
}

bool RecommendationSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const RecommendationRecord* a = source_->Record(left.row());
    const RecommendationRecord* b = source_->Record(right.row());
    if (a == nullptr || b == nullptr) {
        return a == nullptr && b != nullptr;
    }
    const auto inLogOrder = [&] { return left.row() < right.row(); };
    switch (left.column()) {
    case RecommendationListModel::YourBug:
        return a->OwnBugId != b->OwnBugId ? a->OwnBugId < b->OwnBugId : inLogOrder();
    case RecommendationListModel::BugRecomm:
        return a->RecommendedBugId != b->RecommendedBugId
                   ? a->RecommendedBugId < b->RecommendedBugId
                   : inLogOrder();
    case RecommendationListModel::Percent:
        // A damaged record's NaN sorts first rather than breaking the order.
        if (a->Similarity < b->Similarity ||
            (a->Similarity != a->Similarity && b->Similarity == b->Similarity)) {
            return true;
        }
        if (b->Similarity < a->Similarity || b->Similarity != b->Similarity) {
            return false;
        }
        return inLogOrder();
    case RecommendationListModel::Date:
        return inLogOrder();
    default: {
        // Names and e-mails as people read them: "alice" before "Bob".
        const QString a = left.data().toString();
        const QString b = right.data().toString();
        int order = QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
        if (order == 0) {
            order = QString::localeAwareCompare(a, b);
        }
        return order != 0 ? order < 0 : inLogOrder();
    }
    }
}
