/*
 * Turns the pairs of a tick into notifications and hands back, through the caller's callbacks,
 * those that no server showed. Calls from the scan become steps in waiting_, which Go runs in
 * order once the server's presence is known. Sending a step records it twice under one token: in
 * sent_ for a later click, and in owed_ until its outcome is settled. The client's signals then
 * move entries of owed_ along, and TellFailed empties that queue from the front. A tick is
 * expected as TickBegins, any number of Tell, then TickEnds.
 */
#include "ui/RecommendationNotifier.h"

#include "platform/LocaleText.h"
#include "platform/TrackerLinks.h"
#include "platform/gui/DesktopNotifications.h"
#include "platform/gui/ErrorDisplay.h"

#include <QCoreApplication>

#include <utility>
#include <vector>

namespace {

// What a server shows of a notification is bounded; these are far more.
constexpr std::size_t RememberedNotifications = 256;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// Both conversions must succeed: toInt reports failure for empty text, for text such as "12a" and
// for a number beyond the range of int, and any of these gives nullopt rather than a pair holding
// 0.
std::optional<std::pair<int32_t, int32_t>> PairIdsOf(const NoticeTexts& notice)
{
    bool ownIsNumber = false;
    bool otherIsNumber = false;
    const int32_t own = Q(notice.ownBugId).toInt(&ownIsNumber);
    const int32_t other = Q(notice.recommendedBugId).toInt(&otherIsNumber);
    if (!ownIsNumber || !otherIsNumber) {
        return std::nullopt;
    }
    return std::make_pair(own, other);
}

// The client is kept by reference and not owned. Passing this as the context of the connections
// ends them when the notifier is destroyed, so no lambda runs on a dead object.
RecommendationNotifier::RecommendationNotifier(DesktopNotifications& client, QObject* parent)
    : QObject(parent), client_(client)
{
    connect(&client_, &DesktopNotifications::Answered, this, [this] { RunHandler([&] { Go(); }); });
    connect(&client_, &DesktopNotifications::ActionInvoked, this,
            [this](uint64_t token, const QString& key) {
                RunHandler([&] { ActionInvoked(token, key); });
            });
    connect(&client_, &DesktopNotifications::Taken, this,
            [this](uint64_t token) { RunHandler([&] { Decided(token, Fate::Taken); }); });
    connect(&client_, &DesktopNotifications::Failed, this,
            [this](uint64_t token) { RunHandler([&] { Decided(token, Fate::Failed); }); });
    connect(&client_, &DesktopNotifications::ServerGone, this,
            [this] { RunHandler([&] { ServerGone(); }); });
}

// The reset of the count is queued as a step instead of done here: pairs of an earlier tick may
// still be held, and they must be counted under their own tick.
void RecommendationNotifier::TickBegins()
{
    client_.Forget();
    client_.Probe();
    waiting_.push_back({Step::Kind::Begin, {}, {}});
    Go();
}

void RecommendationNotifier::TickEnds()
{
    // Steps still held are reason enough to queue the end, even with folded_ empty: whether they
    // exceed the limit shows only when they run.
    if (waiting_.empty() && folded_.empty()) {
        return; // nothing to send: the bus is not asked (a tick of the notice mode ends here too)
    }
    waiting_.push_back({Step::Kind::End, {}, {}});
    Go();
}

bool RecommendationNotifier::Tell(const NoticeTexts& pair, const std::string& trackerAddress)
{
    // With steps still held the pair joins them even if the server is now known to be absent.
    // Returning false there would let the caller show it ahead of earlier pairs; Run passes it on
    // as failed in its turn.
    if (waiting_.empty() && client_.Known() == DesktopNotifications::State::Absent) {
        return false;
    }
    waiting_.push_back({Step::Kind::Pair, pair, trackerAddress});
    Go();
    return true;
}

void RecommendationNotifier::Go()
{
    // The callbacks reached from Run may call Tell, and so come back here. The nested call leaves
    // its step in waiting_, where the running loop finds it, so that no step starts in the middle
    // of another.
    if (going_) {
        return; // a step's own callback: the loop below goes on
    }
    going_ = true;
    try {
        while (!waiting_.empty()) {
            if (client_.Known() == DesktopNotifications::State::Unknown) {
                client_.Probe();
            }
            // Read again after the probe, which may have changed the state.
            const DesktopNotifications::State known = client_.Known();
            if (known != DesktopNotifications::State::Present &&
                known != DesktopNotifications::State::Absent) {
                break; // Answered comes back here
            }
            // Taken off the queue before it runs, so that a step that throws is not run a second
            // time by the next Go.
            const Step step = std::move(waiting_.front());
            waiting_.pop_front();
            Run(step, known == DesktopNotifications::State::Present);
        }
    } catch (...) {
        // Left set, the flag would make every later Go return at once, and the held steps would
        // never run.
        going_ = false;
        throw;
    }
    going_ = false;
}

void RecommendationNotifier::Run(const Step& step, bool present)
{
    switch (step.kind) {
    case Step::Kind::Begin:
        toldThisTick_ = 0;
        folded_.clear();
        TellFailed(); // forgets what has been shown long enough
        break;
    case Step::Kind::Pair:
        if (!present) {
            // Queued as already failed instead of told directly, so that it stays behind earlier
            // notifications whose answer is still awaited.
            owed_.push_back({0, false, step.pair, {}, Fate::Failed, {}});
            TellFailed();
        } else if (toldThisTick_ >= PairsPerTick) {
            // With five pairs of numeric ids in a tick, the first three are sent and the last two
            // are gathered here for the fold.
            if (const auto ids = PairIdsOf(step.pair)) {
                folded_.push_back(*ids);
            }
        } else {
            ++toldThisTick_;
            Send(step.pair, step.trackerAddress);
        }
        break;
    case Step::Kind::End:
        if (folded_.empty()) {
            break;
        }
        if (present) {
            SendFold();
        } else {
            owed_.push_back({0, true, {}, std::move(folded_), Fate::Failed, {}});
            TellFailed();
        }
        // Needed on both paths: SendFold copies the pairs, and the move above leaves the vector in
        // an unspecified state.
        folded_.clear();
        break;
    }
}

void RecommendationNotifier::Send(const NoticeTexts& pair, const std::string& trackerAddress)
{
    const QString who = pair.handlerEmail.empty()
                            ? Q(pair.handlerName)
                            : Q(pair.handlerName) + " (" + Q(pair.handlerEmail) + ")";
    // Read at a glance: a whole percent where that does not mislead.
    const QString percent = Q(RoundedPercentText(pair.similarity, pair.threshold));
    DesktopNotifications::Notification notification;
    notification.summary =
        QCoreApplication::translate("RecommendationNotifier", "Bug %1 resembles your bug %2 (%3)")
            .arg(Q(pair.recommendedBugId), Q(pair.ownBugId), percent);
    // Both bugs the user's: nobody else to be in touch with.
    const QString sentence =
        pair.alsoYours
            ? QCoreApplication::translate("RecommendationNotifier",
                                          "Bug %1 is %2 similar to your bug %3, also assigned to "
                                          "you.")
                  .arg(Q(pair.recommendedBugId), percent, Q(pair.ownBugId))
            : QCoreApplication::translate(
                  "RecommendationNotifier",
                  "Bug %1 is %2 similar to your bug %3. Be in touch with %4.")
                  .arg(Q(pair.recommendedBugId), percent, Q(pair.ownBugId), who);
    // What the bug is about first, in its own words, so that the user can tell
    // whether it matters without opening it.
    const QString about = pair.summary.empty() ? QString()
                                               : QStringLiteral("\u201C") + Q(pair.summary) +
                                                     QStringLiteral("\u201D\n");
    // Texts from the tracker: a server that reads markup must not take them for it.
    notification.body =
        client_.Has("body-markup") ? (about + sentence).toHtmlEscaped() : about + sentence;
    notification.appIcon = DesktopEntry;
    notification.hints.insert("desktop-entry", DesktopEntry);

    bool isNumber = false;
    const int32_t bugId = Q(pair.recommendedBugId).toInt(&isNumber);
    // An empty page leaves out the "open" action below, and is stored as an empty bugUrl.
    const QUrl page = isNumber ? BugPageUrl(Q(trackerAddress), bugId) : QUrl();
    if (client_.Has("actions")) {
        if (!page.isEmpty()) {
            notification.actions.emplace_back(
                "open", QCoreApplication::translate("RecommendationNotifier", "Open bug"));
        }
        notification.actions.emplace_back(
            "show", QCoreApplication::translate("RecommendationNotifier", "Show"));
        // What servers run on a click on the notification itself (GNOME
        // Shell offers nothing else); never shown as a button.
        notification.actions.emplace_back(
            "default", QCoreApplication::translate("RecommendationNotifier", "Show"));
    }
    // The map is ordered by token, so the lowest one is dropped. A click on that notification then
    // does nothing, while its entry in owed_ still awaits its outcome.
    if (sent_.size() >= RememberedNotifications) {
        sent_.erase(sent_.begin());
    }
    const uint64_t token = client_.Notify(notification);
    sent_[token] = Sent{pair, page.toString(), false, {}};
    owed_.push_back({token, false, pair, {}, Fate::Waiting, std::chrono::steady_clock::now()});
}

void RecommendationNotifier::SendFold()
{
    DesktopNotifications::Notification fold;
    fold.summary = QCoreApplication::translate("RecommendationNotifier", "%n more similar bugs",
                                               nullptr, static_cast<int>(folded_.size()));
    fold.body = QCoreApplication::translate("RecommendationNotifier",
                                            "Open the list of recommendations to see them all.");
    fold.appIcon = DesktopEntry;
    fold.hints.insert("desktop-entry", DesktopEntry);
    if (client_.Has("actions")) {
        fold.actions = {
            {"list", QCoreApplication::translate("RecommendationNotifier", "Show list")}};
    }
    if (sent_.size() >= RememberedNotifications) {
        sent_.erase(sent_.begin());
    }
    const uint64_t token = client_.Notify(fold);
    // The pairs are copied twice, since the entries live apart: this one serves a click on "list",
    // the next opens the list if the fold is not taken.
    sent_[token] = Sent{{}, {}, true, folded_};
    owed_.push_back({token, true, {}, folded_, Fate::Waiting, std::chrono::steady_clock::now()});
}

void RecommendationNotifier::Decided(uint64_t token, Fate fate)
{
    // Only a waiting entry changes, so a late second answer cannot turn a taken notification into
    // a failed one here. Entries that were never sent carry token 0 and are already failed.
    for (Owed& owed : owed_) {
        if (owed.token == token && owed.fate == Fate::Waiting) {
            owed.fate = fate;
            break;
        }
    }
    if (fate == Fate::Failed) {
        sent_.erase(token); // nothing of it is shown: no action comes
    }
    TellFailed();
}

void RecommendationNotifier::ServerGone()
{
    // What it took lately may have gone with it, unseen.
    const auto recent = std::chrono::steady_clock::now() - ShowingTime;
    // Age counts from sending, not from the server's answer. If the server leaves at 12 s, a
    // notification taken after being sent at 5 s is told again, being 7 s old; one sent at 1 s is
    // not.
    for (Owed& owed : owed_) {
        if (owed.fate != Fate::Failed && owed.sent >= recent) {
            owed.fate = Fate::Failed;
            sent_.erase(owed.token);
        }
    }
    TellFailed();
}

void RecommendationNotifier::TellFailed()
{
    const auto seen = std::chrono::steady_clock::now() - ShowingTime;
    // Collected first and told after the loop, because a callback may lead to new entries in
    // owed_, which would invalidate the iterator.
    std::vector<Owed> failed;
    // Stops at the first entry still waiting. With A taken, B waiting and C failed, C is held back
    // until B is decided; Decided calls this again then.
    for (auto owed = owed_.begin(); owed != owed_.end() && owed->fate != Fate::Waiting;) {
        if (owed->fate == Fate::Failed) {
            failed.push_back(std::move(*owed));
            owed = owed_.erase(owed);
        } else if (owed->sent < seen) {
            owed = owed_.erase(owed); // shown long enough
        } else {
            ++owed; // kept in case its server leaves soon
        }
    }
    // The folds not taken open the list once, with all their pairs.
    bool foldFailed = false;
    Pairs folded;
    for (const Owed& owed : failed) {
        if (!owed.fold) {
            if (showFailed) {
                showFailed(owed.pair);
            } else if (showNotice) {
                showNotice(owed.pair);
            }
        } else {
            foldFailed = true;
            folded.insert(folded.end(), owed.folded.begin(), owed.folded.end());
        }
    }
    // Called once for all folds that failed in this pass, after the single pairs, so that two lost
    // folds do not open the list twice.
    if (foldFailed && showList) {
        showList(folded);
    }
}

void RecommendationNotifier::ActionInvoked(uint64_t token, const QString& actionKey)
{
    const auto found = sent_.find(token);
    if (found == sent_.end()) {
        return;
    }
    // A copy, since the callbacks below may lead to sent_ being changed and the entry erased. The
    // entry itself stays, so a further action on the same notification still works.
    const Sent sent = found->second;
    if (sent.fold) {
        if (actionKey == "list" && showList) {
            showList(sent.folded);
        }
    } else if (actionKey == "open" && openLink && !sent.bugUrl.isEmpty()) {
        openLink(sent.bugUrl);
    } else if ((actionKey == "show" || actionKey == "default") && showNotice) {
        showNotice(sent.pair);
    }
}
