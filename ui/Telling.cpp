#include "ui/Telling.h"

#include "platform/LocaleText.h"
#include "platform/gui/ApplicationEnd.h"
#include "platform/gui/DesktopNotifications.h"
#include "platform/gui/ErrorDisplay.h"
#include "platform/gui/TrayIcon.h"
#include "storage/ProgramSettings.h"
#include "ui/RecommendationListMenu.h"
#include "ui/RecommendationNotifier.h"
#include "ui/UnitRecommendation.h"

#include <QScopeGuard>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <utility>

Telling::Telling(TTrayIcon& tray, TellingWindow& owner, QObject* parent)
    : QObject(parent), tray_(tray), owner_(owner)
{
    notifications_ = new DesktopNotifications(this);
    notifier_ = new RecommendationNotifier(*notifications_, this);
    // A fold opens the list with its pairs selected, however it was told.
    notifier_->showList = [this](const RecommendationNotifier::Pairs& pairs) {
        owner_.ShowListWith(pairs);
    };
    notifier_->openLink = [](const QString& url) { OpenLink(QUrl(url)); };
    notifier_->showNotice = [this](const NoticeTexts& pair) { ShowNoticeWindow(pair); };
    notifier_->showFailed = [this](const NoticeTexts& pair) { TellUntaken(pair); };
    animationRest_ = new QTimer(this);
    animationRest_->setSingleShot(true);
    animationRest_->setInterval(NotificationAnimationMs);
    connect(animationRest_, &QTimer::timeout, this, [this] {
        tray_.SetAnimate(false);
        tray_.SetIconIndex(0);
    });
}

void Telling::StartAnimation()
{
    animationRest_->stop();
    tray_.SetAnimate(true);
}

void Telling::StopAnimation()
{
    if (toldByNotification_) {
        // Nobody closes a notification: the icon moves on for a while.
        animationRest_->start();
        return;
    }
    animationRest_->stop();
    tray_.SetAnimate(false);
    // The animation stops on whatever image it reached; show the resting one.
    tray_.SetIconIndex(0);
}

void Telling::Tell(const NoticeTexts& notice)
{
    const auto ids = PairIdsOf(notice);
    if (ids && !notice.summary.empty()) {
        owner_.KnowSummary(ids->second, notice.summary);
    }
    // Read for every pair, so a saved change applies from the next one.
    ProgramSettings settings;
    settings.Load();
    toldByNotification_ =
        settings.DesktopNotifications() && notifier_->Tell(notice, settings.TrackerAddress());
    if (toldByNotification_ || Recommendation == nullptr) {
        return;
    }
    if (noticesThisTick_ >= NoticesPerTick) {
        // Logged already; told with the others when the tick ends.
        if (ids) {
            folded_.push_back(*ids);
        }
        return;
    }
    ++noticesThisTick_;
    // Pairs logged before this one, whose notifications the server did not
    // take, are told first. Exit chosen meanwhile: the scan stops after this pair.
    AfterWaitingNotices([this, &notice] {
        FillNotice(notice);
        Recommendation->exec();
    });
}

void Telling::AfterWaitingNotices(const std::function<void()>& last)
{
    WatchNotice();
    modalNotice_ = true;
    const auto modalEnds = qScopeGuard([this] { modalNotice_ = false; });
    // An open one becomes modal, so that it is read before the next takes its place.
    if (Recommendation->isVisible()) {
        Recommendation->hide();
        Recommendation->exec();
    }
    while (!waitingNotices_.empty() && !ApplicationEndRequested()) {
        const NoticeTexts earlier = std::move(waitingNotices_.front());
        waitingNotices_.pop_front();
        FillNotice(earlier);
        Recommendation->exec();
    }
    if (!ApplicationEndRequested()) {
        last();
    }
}

void Telling::FillNotice(const NoticeTexts& notice)
{
    ProgramSettings settings;
    settings.Load();
    Recommendation->SetTrackerAddress(settings.TrackerAddress());
    Recommendation->SetHandlerName(notice.handlerName);
    Recommendation->SetHandlerEmail(notice.handlerEmail);
    Recommendation->SetOwnBugId(notice.ownBugId);
    Recommendation->SetRecommendedBugId(notice.recommendedBugId);
    // Read at a glance, as a notification shows it; the exact figure in its tooltip.
    Recommendation->SetPercentText(notice.similarity > 0.0
                                       ? RoundedPercentText(notice.similarity, notice.threshold)
                                       : notice.percentText,
                                   notice.percentText);
    Recommendation->SetSummary(notice.summary);
    Recommendation->SetAlsoYours(notice.alsoYours);
    Recommendation->SetFolded(0);
}

void Telling::TellUntaken(const NoticeTexts& notice)
{
    if (inTick_ && noticesThisTick_ >= NoticesPerTick) {
        if (const auto ids = PairIdsOf(notice)) {
            folded_.push_back(*ids);
            return;
        }
    }
    if (inTick_) {
        ++noticesThisTick_;
    }
    ShowNoticeWindow(notice);
}

void Telling::TellFolded()
{
    if (folded_.empty() || Recommendation == nullptr) {
        return;
    }
    const std::vector<std::pair<int32_t, int32_t>> pairs = std::exchange(folded_, {});
    if (ApplicationEndRequested()) {
        return;
    }
    // Told after the notices the tick showed, the ones waiting included.
    AfterWaitingNotices([this, &pairs] {
        Recommendation->SetFolded(static_cast<int>(pairs.size()));
        const bool open = Recommendation->exec() == QDialog::Accepted;
        Recommendation->SetFolded(0);
        if (open && !ApplicationEndRequested()) {
            owner_.ShowListWith(pairs);
        }
    });
}

void Telling::ShowNoticeWindow(const NoticeTexts& notice)
{
    if (Recommendation == nullptr) {
        return;
    }
    waitingNotices_.push_back(notice);
    ShowNextNotice();
}

void Telling::ShowNextNotice()
{
    // A notice open now is left alone; a modal run of the tick shows the
    // waiting ones itself.
    if (Recommendation == nullptr || modalNotice_ || Recommendation->isVisible() ||
        waitingNotices_.empty() || ApplicationEndRequested()) {
        return;
    }
    WatchNotice();
    const NoticeTexts next = std::move(waitingNotices_.front());
    waitingNotices_.pop_front();
    FillNotice(next);
    Recommendation->show();
    Recommendation->raise();
    Recommendation->activateWindow();
}

void Telling::WatchNotice()
{
    // The notice window is made after the list window: watched from its first use.
    if (watchedNotice_ == Recommendation) {
        return;
    }
    watchedNotice_ = Recommendation;
    // Queued: the next one is shown once the closed one's modal run, if any,
    // has ended.
    connect(
        Recommendation, &QDialog::finished, this,
        [this] { RunHandler([this] { ShowNextNotice(); }); }, Qt::QueuedConnection);
}

void Telling::TickBegins()
{
    noticesThisTick_ = 0;
    folded_.clear();
    inTick_ = true;
    // Only in that mode: otherwise a tick costs what it always has.
    ProgramSettings settings;
    settings.Load();
    if (settings.DesktopNotifications()) {
        notifier_->TickBegins();
    }
}

void Telling::TickEnds()
{
    notifier_->TickEnds();
    inTick_ = false;
    TellFolded();
}
