#include "ui/RecommendationNotifier.h"

#include "platform/TrackerLinks.h"
#include "platform/gui/DesktopNotifications.h"
#include "platform/gui/ErrorDisplay.h"

#include <QTimer>

namespace {

// What a server shows of a notification is bounded; these are far more.
constexpr std::size_t RememberedNotifications = 256;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

RecommendationNotifier::RecommendationNotifier(DesktopNotifications& client, QObject* parent)
    : QObject(parent), client_(client)
{
    connect(&client_, &DesktopNotifications::ActionInvoked, this,
            [this](uint64_t token, const QString& key) {
                RunHandler([&] { ActionInvoked(token, key); });
            });
    connect(&client_, &DesktopNotifications::Failed, this,
            [this](uint64_t token) { RunHandler([&] { Failed(token); }); });
}

void RecommendationNotifier::TickBegins()
{
    toldThisTick_ = 0;
    folded_ = 0;
    client_.Forget();
    client_.Probe();
}

void RecommendationNotifier::TickEnds()
{
    if (folded_ == 0) {
        return;
    }
    DesktopNotifications::Notification fold;
    fold.summary = QString::number(folded_) + QStringLiteral(" more similar bugs");
    fold.body = QStringLiteral("Open the list of recommendations to see them all.");
    fold.appIcon = DesktopEntry;
    fold.hints.insert("desktop-entry", DesktopEntry);
    if (client_.Has("actions")) {
        fold.actions = {{"list", "Show list"}};
    }
    folded_ = 0;
    if (client_.Available()) {
        sent_[client_.Notify(fold)] = Sent{{}, {}, true};
    }
}

bool RecommendationNotifier::Tell(const NoticeTexts& pair, const std::string& trackerAddress)
{
    if (!client_.Available()) {
        return false;
    }
    if (toldThisTick_ >= PairsPerTick) {
        ++folded_;
        return true;
    }
    ++toldThisTick_;

    const QString who = pair.handlerEmail.empty()
                            ? Q(pair.handlerName)
                            : Q(pair.handlerName) + " (" + Q(pair.handlerEmail) + ")";
    DesktopNotifications::Notification notification;
    notification.summary = "Bug " + Q(pair.recommendedBugId) + " resembles your bug " +
                           Q(pair.ownBugId) + " (" + Q(pair.percentText) + ")";
    QString body = "Bug " + Q(pair.recommendedBugId) + " is " + Q(pair.percentText) +
                   " similar to your bug " + Q(pair.ownBugId) + ". Be in touch with " + who + ".";
    // Texts from the tracker: a server that reads markup must not take them for it.
    notification.body = client_.Has("body-markup") ? body.toHtmlEscaped() : body;
    notification.appIcon = DesktopEntry;
    notification.hints.insert("desktop-entry", DesktopEntry);

    bool isNumber = false;
    const int32_t bugId = Q(pair.recommendedBugId).toInt(&isNumber);
    const QUrl page = isNumber ? BugPageUrl(Q(trackerAddress), bugId) : QUrl();
    if (client_.Has("actions")) {
        if (!page.isEmpty()) {
            notification.actions.emplace_back("open", "Open bug");
        }
        notification.actions.emplace_back("show", "Show");
    }
    if (sent_.size() >= RememberedNotifications) {
        sent_.erase(sent_.begin());
    }
    sent_[client_.Notify(notification)] = Sent{pair, page.toString(), false};
    return true;
}

void RecommendationNotifier::ActionInvoked(uint64_t token, const QString& actionKey)
{
    const auto found = sent_.find(token);
    if (found == sent_.end()) {
        return;
    }
    const Sent sent = found->second;
    if (sent.fold) {
        if (actionKey == "list" && showList) {
            showList();
        }
    } else if (actionKey == "open" && openLink && !sent.bugUrl.isEmpty()) {
        openLink(sent.bugUrl);
    } else if (actionKey == "show" && showNotice) {
        showNotice(sent.pair);
    }
}

void RecommendationNotifier::Failed(uint64_t token)
{
    const auto found = sent_.find(token);
    if (found == sent_.end()) {
        return;
    }
    const Sent sent = found->second;
    sent_.erase(found);
    // Logged but not told: told through the notice after all, once this
    // answer has been dealt with.
    if (!sent.fold && showNotice) {
        QTimer::singleShot(0, this,
                           [this, pair = sent.pair] { RunHandler([&] { showNotice(pair); }); });
    }
}
