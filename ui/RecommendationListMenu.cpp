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
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QUrl>

namespace {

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
    name.replace('&', QStringLiteral("&&"));
    return QCoreApplication::translate("RecommendationListMenu", "Write to %1").arg(name);
}

void OpenLink(const QUrl& url)
{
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
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { RunHandler([&] { ShowMenu(position); }); });
    connect(view_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { RunHandler([&] { OpenRecommendedBug(index); }); });
}

void RecommendationListMenu::OpenRecommendedBug(const QModelIndex& index) const
{
    const auto record = records_->Record(shown_->mapToSource(index).row());
    if (record) {
        OpenLink(BugPageUrl(TrackerAddress(), record->RecommendedBugId));
    }
}

QMenu* RecommendationListMenu::MenuFor(const QModelIndex& index) const
{
    const auto found = records_->Record(shown_->mapToSource(index).row());
    if (!found) {
        return nullptr;
    }
    const RecommendationRecord& record = *found; // read once, kept while the menu is open
    const QString address = TrackerAddress();
    auto* menu = new QMenu(view_);

    const auto addLink = [menu](const QString& text, const QUrl& url) {
        QAction* action = menu->addAction(text);
        action->setEnabled(!url.isEmpty());
        connect(action, &QAction::triggered, menu, [url] { RunHandler([&] { OpenLink(url); }); });
        return action;
    };
    QAction* open = addLink(QCoreApplication::translate("RecommendationListMenu", "&Open bug %1")
                                .arg(record.RecommendedBugId),
                            BugPageUrl(address, record.RecommendedBugId));
    addLink(QCoreApplication::translate("RecommendationListMenu", "Open &your bug %1")
                .arg(record.OwnBugId),
            BugPageUrl(address, record.OwnBugId));
    const QString handler = QString::fromStdString(record.HandlerName.empty() ? record.HandlerEmail
                                                                              : record.HandlerName);
    // Left out where the tracker did not show the handler's e-mail (a token
    // that may not see it): nothing is made up.
    if (!record.HandlerEmail.empty()) {
        addLink(WriteToText(handler), MailtoUrl(record.HandlerEmail));
    }
    menu->addSeparator();
    const QString cell = index.data().toString();
    QAction* copy = menu->addAction(QCoreApplication::translate("RecommendationListMenu", "&Copy"));
    connect(copy, &QAction::triggered, menu,
            [cell] { QGuiApplication::clipboard()->setText(cell); });
    const QUrl page = BugPageUrl(address, record.RecommendedBugId);
    QAction* copyLink =
        menu->addAction(QCoreApplication::translate("RecommendationListMenu", "Copy &link"));
    copyLink->setEnabled(!page.isEmpty());
    connect(copyLink, &QAction::triggered, menu,
            [page] { QGuiApplication::clipboard()->setText(page.toString()); });
    menu->setDefaultAction(open);
    return menu;
}

void RecommendationListMenu::ShowMenu(const QPoint& position)
{
    const QModelIndex index = view_->indexAt(position);
    if (!index.isValid()) {
        return;
    }
    view_->setCurrentIndex(index);
    QMenu* menu = MenuFor(index);
    if (menu == nullptr) {
        return;
    }
    QPointer<QMenu> guard(menu);
    openMenu_ = menu;
    menu->exec(view_->viewport()->mapToGlobal(position));
    openMenu_ = nullptr;
    if (guard != nullptr) {
        menu->deleteLater();
    }
}
