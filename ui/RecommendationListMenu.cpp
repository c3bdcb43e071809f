/*
 * Gives the table of recommendations its context menu and its double click. Both map the clicked
 * index from the sorted model back to the source model, read the record there and build bug page
 * links from the tracker address in the settings; where no link comes out, a message tells the
 * user where to set the address. ShowMenu settles the current row and the selection, lets MenuFor
 * build the menu and runs it until it closes. Marking rows done and hiding them is left to
 * callbacks, and their entries appear only if those are set.
 */
#include "ui/RecommendationListMenu.h"

#include "platform/Messages.h"
#include "platform/TrackerLinks.h"
#include "platform/gui/ErrorDisplay.h"
#include "storage/ProgramSettings.h"
#include "ui/RecommendationListModel.h"
#include "ui/RecommendationSortModel.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QUrl>

namespace {

// Loads the settings on each call, so a changed address counts from the next double click or menu
// on. A menu already open keeps the links it was built with.
QString TrackerAddress()
{
    ProgramSettings settings;
    settings.Load();
    return QString::fromStdString(settings.TrackerAddress());
}

} // namespace

QString WriteToText(const QString& handlerName)
{
    QString name = handlerName;
    // A single ampersand in a menu text marks a shortcut key and is not shown; "R&D" has to be
    // passed as "R&&D" to read "R&D".
    name.replace('&', QStringLiteral("&&"));
    return QCoreApplication::translate("RecommendationListMenu", "Write to %1").arg(name);
}

void TellHowToSetTrackerAddress()
{
    ShowMessage(QCoreApplication::translate(
                    "RecommendationListMenu",
                    "No web address of the tracker is set. Enter it in Options, under \"Tracker "
                    "Web Pages\", to open bugs from here.")
                    .toStdString());
}

void OpenLink(const QUrl& url)
{
    // An empty link is passed over silently; callers that owe the user an explanation check for it
    // first.
    if (url.isEmpty()) {
        return;
    }
    if (!QDesktopServices::openUrl(url)) {
        ShowMessage(
            QCoreApplication::translate("RecommendationListMenu", "No program could open %1")
                .arg(url.toString())
                .toStdString());
    }
}

RecommendationListMenu::RecommendationListMenu(QTableView* view, RecommendationSortModel* shown,
                                               RecommendationListModel* records)
    : QObject(view), view_(view), shown_(shown), records_(records)
{
    // The view emits customContextMenuRequested only under this policy.
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { RunHandler([&] { ShowMenu(position); }); });
    connect(view_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { RunHandler([&] { OpenRecommendedBug(index); }); });
}

void RecommendationListMenu::OpenRecommendedBug(const QModelIndex& index) const
{
    // The index belongs to the sorted and filtered model, whose row numbers differ from those of
    // the records.
    const auto record = records_->Record(shown_->mapToSource(index).row());
    if (!record) {
        return;
    }
    const QUrl page = BugPageUrl(TrackerAddress(), record->RecommendedBugId);
    if (page.isEmpty()) {
        TellHowToSetTrackerAddress();
        return;
    }
    OpenLink(page);
}

// Builds the menu for one row, or returns null if the row has no record. The view is its parent,
// but the caller should delete it after use, or menus pile up until the view goes. The actions run
// after this method has returned, so they capture links and texts by value.
QMenu* RecommendationListMenu::MenuFor(const QModelIndex& index) const
{
    const auto found = records_->Record(shown_->mapToSource(index).row());
    if (!found) {
        return nullptr;
    }
    const RecommendationRecord& record = *found; // read once, kept while the menu is open
    const QString address = TrackerAddress();
    auto* menu = new QMenu(view_);

    // Tested once, with the recommended bug, and used for both bug entries.
    const bool hasAddress = !BugPageUrl(address, record.RecommendedBugId).isEmpty();
    // A bug's page without an address: the entry says where to set one.
    const auto addBugLink = [menu, hasAddress](const QString& text, const QUrl& url) {
        QAction* action = menu->addAction(text);
        connect(action, &QAction::triggered, menu, [url, hasAddress] {
            RunHandler([&] {
                if (hasAddress) {
                    OpenLink(url);
                } else {
                    TellHowToSetTrackerAddress();
                }
            });
        });
        return action;
    };
    QAction* open = addBugLink(QCoreApplication::translate("RecommendationListMenu", "&Open bug %1")
                                   .arg(record.RecommendedBugId),
                               BugPageUrl(address, record.RecommendedBugId));
    addBugLink(QCoreApplication::translate("RecommendationListMenu", "Open &your bug %1")
                   .arg(record.OwnBugId),
               BugPageUrl(address, record.OwnBugId));
    // A handler without a name is shown by e-mail address.
    const QString handler = QString::fromStdString(record.HandlerName.empty() ? record.HandlerEmail
                                                                              : record.HandlerName);
    // Left out where the tracker did not show the handler's e-mail (a token
    // that may not see it): nothing is made up.
    if (!record.HandlerEmail.empty()) {
        const QUrl mail = MailtoUrl(record.HandlerEmail);
        QAction* write = menu->addAction(WriteToText(handler));
        // The entry stays visible but greyed if no mail link could be made from the address.
        write->setEnabled(!mail.isEmpty());
        connect(write, &QAction::triggered, menu, [mail] { RunHandler([&] { OpenLink(mail); }); });
    }
    menu->addSeparator();
    // The text of the clicked cell only, taken now, so a later change of the list does not alter
    // what is copied.
    const QString cell = index.data().toString();
    QAction* copy = menu->addAction(QCoreApplication::translate("RecommendationListMenu", "&Copy"));
    connect(copy, &QAction::triggered, menu,
            [cell] { QGuiApplication::clipboard()->setText(cell); });
    const QUrl page = BugPageUrl(address, record.RecommendedBugId);
    QAction* copyLink =
        menu->addAction(QCoreApplication::translate("RecommendationListMenu", "Copy &link"));
    // Stays enabled without an address, so that choosing it explains what to set instead of doing
    // nothing.
    connect(copyLink, &QAction::triggered, menu, [page] {
        RunHandler([&] {
            if (page.isEmpty()) {
                TellHowToSetTrackerAddress();
            } else {
                QGuiApplication::clipboard()->setText(page.toString());
            }
        });
    });
    if (markDone) {
        menu->addSeparator();
        // The marks describe the whole selection, not just the clicked row. A selection with both
        // done and open rows gets both entries.
        const SelectedMarks marks = selectedMarks ? selectedMarks() : SelectedMarks{};
        const auto addMark = [this, menu](const QString& text, bool done) {
            QAction* action = menu->addAction(text);
            connect(action, &QAction::triggered, menu,
                    [this, done] { RunHandler([this, done] { markDone(done); }); });
        };
        if (marks.someNotDone) {
            addMark(QCoreApplication::translate("RecommendationListMenu", "Mark as &done"), true);
        }
        // A misclick is taken back.
        if (marks.someDone) {
            addMark(QCoreApplication::translate("RecommendationListMenu", "Mark as &not done"),
                    false);
        }
    }
    // Both callbacks are needed: one gives the state to show, the other takes the change.
    if (doneHidden && hideDone) {
        QAction* hide = menu->addAction(
            QCoreApplication::translate("RecommendationListMenu", "&Hide done rows"));
        hide->setCheckable(true);
        // Set before `toggled` is connected; the other way round, building the menu with done rows
        // hidden would already call `hideDone`.
        hide->setChecked(doneHidden());
        connect(hide, &QAction::toggled, menu,
                [this](bool on) { RunHandler([this, on] { hideDone(on); }); });
    }
    // Shown emphasised as the default; it opens the same page as a double click on the row.
    menu->setDefaultAction(open);
    return menu;
}

void RecommendationListMenu::ShowMenu(const QPoint& position)
{
    const QModelIndex index = view_->indexAt(position);
    if (!index.isValid()) {
        return;
    }
    // A row of the selection keeps it, so that the menu acts on them all.
    if (view_->selectionModel()->isSelected(index)) {
        // NoUpdate moves the current index alone: with three rows selected, a right click on the
        // second leaves all three selected.
        view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    } else {
        // A click outside the selection makes this row the current one first, so that the mark
        // entries do not act on rows selected elsewhere.
        view_->setCurrentIndex(index);
    }
    QMenu* menu = MenuFor(index);
    if (menu == nullptr) {
        return;
    }
    // exec runs an event loop of its own, in which the menu may be deleted; the pointer then reads
    // null and deleteLater is skipped.
    QPointer<QMenu> guard(menu);
    // Set only while the menu is open.
    openMenu_ = menu;
    // The position is relative to the viewport, not to the view with its headers, so it is the
    // viewport that maps it to the screen.
    menu->exec(view_->viewport()->mapToGlobal(position));
    openMenu_ = nullptr;
    if (guard != nullptr) {
        menu->deleteLater();
    }
}
