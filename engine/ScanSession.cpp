#include "engine/ScanSession.h"

#include "platform/LocaleText.h"
#include "storage/Config.h"
#include "storage/RecommendationLog.h"

#include <cmath>

bool IsUsableThreshold(double threshold)
{
    return std::isfinite(threshold);
}

namespace {

// Logs and shows one pair; false when it was not told (another program had
// logged it, or the log could not be had: the next tick tries again).
bool Recommend(const ScanCandidate& pair, RecommendedPairs& logged, ScanListener& listener,
               const HandlerLookup& lookup)
{
    listener.StartAnimation();
    // Fresh for every pair: a handler that is not found leaves the texts
    // empty rather than naming the handler of an earlier pair.
    std::string handlerName;
    std::string handlerEmail;
    try {
        // The lookup may wait for the database for long: the log's lock is
        // not held meanwhile, so the log is asked once more while appending.
        lookup(pair.otherBugId, handlerName, handlerEmail);
        const AppendResult appended = AppendUnlessLogged(
            logged, pair.ownBugId, pair.otherBugId, pair.similarity, handlerName, handlerEmail);
        if (appended == AppendResult::AlreadyLogged || appended == AppendResult::Unavailable) {
            listener.StopAnimation();
            return false;
        }
        if (appended == AppendResult::WriteFailed) {
            logged.Insert(pair.ownBugId, pair.otherBugId); // one tick tells a pair once
        }
        // Logged before the notice, which may stay open for long. A write
        // that failed (a full disk) is not the user's to hear of here.
        listener.ShowNotice(handlerName, handlerEmail, std::to_string(pair.ownBugId),
                            std::to_string(pair.otherBugId), PercentText(pair.similarity));
    } catch (...) {
        // The failure goes on to the error display; the icon must not keep moving.
        listener.StopAnimation();
        throw;
    }
    listener.StopAnimation();
    listener.RefreshList();
    return true;
}

} // namespace

ScanSession::ScanSession(const TaggedBugList& own, const TaggedBugList& all,
                         const ExclusiveFile::LockWait& wait)
    : index_(own, all)
{
    if (index_.HasComparablePair()) {
        logRead_ = logged_.CatchUp(wait);
    }
}

ScanSession::ScanSession(const TaggedBugList& own, const TaggedBugList& all,
                         RecommendedPairs logged, const LogReadResult& read)
    : index_(own, all), logged_(std::move(logged)), logRead_(read)
{
}

bool ScanSession::ReadThreshold()
{
    Config config;
    if (!config.Load("mr.cfg")) {
        // Its message has been shown. The default threshold 0 would pass
        // every pair, so nothing can be judged.
        return false;
    }
    threshold_ = config.Threshold();
    return IsUsableThreshold(threshold_);
}

void ScanSession::Search(const std::atomic<bool>* stop)
{
    batchStart_ = position_;
    searchedWith_ = threshold_;
    batch_ = index_.FindCandidates(threshold_, logged_, position_, BatchLimit, stop);
    told_ = 0;
    thresholdChecked_ = false;
    position_ = batch_.next;
}

bool ScanSession::ThresholdWentDown(double searchedWith, ScanPosition from)
{
    if (!(threshold_ < searchedWith)) {
        return false;
    }
    // Pairs the last search left out may pass now.
    position_ = from;
    batch_ = {};
    told_ = 0;
    return true;
}

ScanSession::Step ScanSession::Tell(ScanListener& listener, const HandlerLookup& lookup,
                                    std::chrono::steady_clock::duration slice)
{
    const auto began = std::chrono::steady_clock::now();
    if (!thresholdChecked_) {
        // Saved while the search ran? The first pair found is not told
        // before the threshold of now has judged it.
        thresholdChecked_ = true;
        if (!ReadThreshold()) {
            return Step::Done;
        }
        if (ThresholdWentDown(searchedWith_, batchStart_)) {
            return Step::Search;
        }
    }
    while (told_ < batch_.candidates.size()) {
        const ScanCandidate pair = batch_.candidates[told_++];
        // Found with the threshold of the search; a raised one may drop it,
        // and a pair split over two rows may have been told already.
        if (!(pair.similarity >= threshold_) || logged_.Contains(pair.ownBugId, pair.otherBugId)) {
            continue;
        }
        if (listener.Ending()) {
            return Step::Done;
        }
        // What another program logged since the log was read (one small
        // read when nothing was). A log that cannot be had now leaves the
        // pair to the next tick.
        if (!logged_.CatchUp().Ok() || logged_.Contains(pair.ownBugId, pair.otherBugId)) {
            continue;
        }
        const bool told = Recommend(pair, logged_, listener, lookup);
        if (!told) {
            continue;
        }
        const double searchedWith = threshold_;
        if (listener.Ending() || !ReadThreshold()) {
            return Step::Done;
        }
        if (ThresholdWentDown(searchedWith, {pair.ownRow, pair.otherRow + 1})) {
            return Step::Search;
        }
        if (slice.count() > 0 && std::chrono::steady_clock::now() - began >= slice) {
            return Step::Pause;
        }
    }
    return batch_.finished || batch_.stopped ? Step::Done : Step::Search;
}
