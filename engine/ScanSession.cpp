#include "engine/ScanSession.h"

#include "platform/LocaleText.h"
#include "storage/Config.h"
#include "storage/RecommendationLog.h"

#include <algorithm>
#include <cmath>

bool IsUsableThreshold(double threshold)
{
    return std::isfinite(threshold);
}

bool IsMantisUser(const std::string& handlerName, const std::string& mantisUser)
{
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return !mantisUser.empty() && handlerName.size() == mantisUser.size() &&
           std::equal(handlerName.begin(), handlerName.end(), mantisUser.begin(),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

namespace {

// Logs and shows one pair, unless another program had logged it or the log
// could not be had (the pair is then not told: the next tick tries again).
// A pair whose write failed (a full disk) is shown all the same.
AppendResult Recommend(const ScanCandidate& pair, RecommendedPairs& logged, ScanListener& listener,
                       const HandlerLookup& lookup, double threshold, bool alsoYours,
                       const std::string& mantisUser, int& writeError)
{
    listener.StartAnimation();
    // Fresh for every pair: a handler that is not found leaves the texts
    // empty rather than naming the handler of an earlier pair.
    std::string handlerName;
    std::string handlerEmail;
    std::string summary;
    AppendResult appended = AppendResult::Unavailable;
    try {
        // The lookup may wait for the database for long: the log's lock is
        // not held meanwhile, so the log is asked once more while appending.
        lookup(pair.otherBugId, handlerName, handlerEmail, summary);
        appended = AppendUnlessLogged(logged, pair.ownBugId, pair.otherBugId, pair.similarity,
                                      handlerName, handlerEmail, &writeError);
        if (appended == AppendResult::AlreadyLogged || appended == AppendResult::Unavailable) {
            listener.StopAnimation();
            return appended;
        }
        if (appended == AppendResult::WriteFailed) {
            logged.Insert(pair.ownBugId, pair.otherBugId); // one tick tells a pair once
        }
        // The other bug is the user's too when they handle it, open or not.
        alsoYours = alsoYours || IsMantisUser(handlerName, mantisUser);
        // Logged before the notice, which may stay open for long.
        listener.ShowRecommendation({handlerName, handlerEmail, std::to_string(pair.ownBugId),
                                     std::to_string(pair.otherBugId), PercentText(pair.similarity),
                                     summary, pair.similarity, threshold, alsoYours});
    } catch (const BugOutOfSight&) {
        // Not told, and nothing to show: passed over as a pair the log knows.
        listener.StopAnimation();
        return AppendResult::AlreadyLogged;
    } catch (...) {
        // The failure goes on to the error display; the icon must not keep moving.
        listener.StopAnimation();
        throw;
    }
    listener.StopAnimation();
    listener.RefreshList();
    return appended;
}

} // namespace

ScanSession::ScanSession(const TaggedBugList& own, const TaggedBugList& all,
                         const ExclusiveFile::LockWait& wait)
    : ScanSession(ScanIndex(own, all), wait)
{
}

ScanSession::ScanSession(const TaggedBugList& own, const TaggedBugList& all,
                         RecommendedPairs logged, const LogReadResult& read)
    : ScanSession(ScanIndex(own, all), std::move(logged), read)
{
}

ScanSession::ScanSession(ScanIndex index, const ExclusiveFile::LockWait& wait)
    : index_(std::move(index))
{
    if (index_.HasComparablePair()) {
        logRead_ = logged_.CatchUp(wait);
    }
}

ScanSession::ScanSession(ScanIndex index, RecommendedPairs logged, const LogReadResult& read)
    : index_(std::move(index)), logged_(std::move(logged)), logRead_(read)
{
}

void ScanSession::SearchOnlyPairsOf(std::vector<int32_t> bugIds, double judgedAt)
{
    onlyPairsOf_ = true;
    changedBugs_ = std::move(bugIds);
    judgedAt_ = judgedAt;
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
    mantisUser_ = userName_.empty() ? config.MantisUser() : userName_;
    return IsUsableThreshold(threshold_);
}

void ScanSession::KnowPairs(const std::vector<std::pair<int32_t, int32_t>>& pairs)
{
    for (const auto& [own, other] : pairs) {
        logged_.Insert(own, other);
    }
}

bool ScanSession::JudgedEveryCandidate() const
{
    return !passedOver_ && batch_.finished && !batch_.stopped && told_ == batch_.candidates.size();
}

void ScanSession::Search(const std::atomic<bool>* stop)
{
    batchStart_ = position_;
    searchedWith_ = threshold_;
    highestThreshold_ = std::max(highestThreshold_, threshold_);
    // A threshold below the one the other pairs were judged at may pass
    // some of them: every pair is searched then.
    batch_ = onlyPairsOf_ && threshold_ >= judgedAt_
                 ? index_.FindCandidatesOf(changedBugs_, threshold_, logged_, position_, BatchLimit)
                 : index_.FindCandidates(threshold_, logged_, position_, BatchLimit, stop);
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

bool ScanSession::IsOwnBug(int32_t bugId)
{
    if (ownSorted_.empty() && index_.OwnRows() > 0) {
        ownSorted_ = index_.OwnIds();
        std::sort(ownSorted_.begin(), ownSorted_.end());
    }
    return std::binary_search(ownSorted_.begin(), ownSorted_.end(), bugId);
}

bool ScanSession::MirrorLogged(const ScanCandidate& pair)
{
    return logged_.Contains(pair.otherBugId, pair.ownBugId) && IsOwnBug(pair.otherBugId);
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
            passedOver_ = true; // nothing found could be judged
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
        highestThreshold_ = std::max(highestThreshold_, threshold_);
        if (!(pair.similarity >= threshold_) || logged_.Contains(pair.ownBugId, pair.otherBugId) ||
            MirrorLogged(pair)) {
            continue;
        }
        if (listener.Ending()) {
            return Step::Done;
        }
        // What another program logged since the log was read (one small
        // read when nothing was). A log that cannot be had now leaves the
        // pair to the next tick.
        if (!logged_.CatchUp().Ok()) {
            passedOver_ = true;
            continue;
        }
        if (logged_.Contains(pair.ownBugId, pair.otherBugId) || MirrorLogged(pair)) {
            continue;
        }
        int writeError = 0;
        const AppendResult appended = Recommend(pair, logged_, listener, lookup, threshold_,
                                                IsOwnBug(pair.otherBugId), mantisUser_, writeError);
        if (appended == AppendResult::Unavailable) {
            passedOver_ = true;
            continue;
        }
        if (appended == AppendResult::AlreadyLogged) {
            continue;
        }
        if (appendWatcher_) {
            appendWatcher_(pair, appended, writeError);
        }
        const double searchedWith = threshold_;
        if (listener.Ending()) {
            return Step::Done;
        }
        if (!ReadThreshold()) {
            passedOver_ = true;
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
