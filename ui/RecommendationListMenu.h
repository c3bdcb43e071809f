#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QMenu;
class QModelIndex;
class QPoint;
class QTableView;
class RecommendationListModel;
class RecommendationSortModel;

// What a row of the list leads to: a double-click (or Enter) opens the
// recommended bug's page, and the row's context menu opens either bug, writes
// to the handler, copies, and marks rows done. The tracker's web address is
// read from the settings each time, so a saved change applies at once;
// without one the bug entries say where to set it.
class RecommendationListMenu : public QObject
{
public:
    RecommendationListMenu(QTableView* view, RecommendationSortModel* shown,
                           RecommendationListModel* records);

    // The menu for the shown row of `index`, made anew each time; null for
    // the empty row. The caller owns it.
    QMenu* MenuFor(const QModelIndex& index) const;
    // The last menu shown, while it is open (for tests and screenshots).
    QMenu* OpenMenu() const { return openMenu_; }

    // Opens the recommended bug of the shown row; without a web address of
    // the tracker, says where to set one.
    void OpenRecommendedBug(const QModelIndex& index) const;

    // "Mark as done" (true) and "Mark as not done" (false) for the selected
    // rows; which of the two the menu offers (both for a mixed selection);
    // and the switch that hides done rows.
    std::function<void(bool done)> markDone;
    struct SelectedMarks
    {
        bool someNotDone = true;
        bool someDone = false;
    };
    std::function<SelectedMarks()> selectedMarks;
    std::function<bool()> doneHidden;
    std::function<void(bool hide)> hideDone;

private:
    void ShowMenu(const QPoint& position);

    QTableView* view_;
    RecommendationSortModel* shown_;
    RecommendationListModel* records_;
    QMenu* openMenu_ = nullptr;
};

// The menu entry's text for a handler: "&" doubled, so that a name like
// "R&D" shows as written instead of making a shortcut.
QString WriteToText(const QString& handlerName);

// Tells the user that a bug's page needs the tracker's web address, and where
// it is set.
void TellHowToSetTrackerAddress();

// Opens a link in the desktop's browser or mail program; tells the user when
// nothing could open it.
void OpenLink(const class QUrl& url);
