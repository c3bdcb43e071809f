#include "engine/ScanSession.h"

#include "platform/LocaleText.h"
#include "storage/Config.h"
#include "storage/RecommendationLog.h"

namespace {

void Recommend(const ScanCandidate& pair, ScanListener& listener, const HandlerLookup& lookup)
{
    listener.StartAnimation();
    // Fresh for every pair: a handler that is not found leaves the texts
    // empty rather than naming the handler of an earlier pair.
    std::string handlerName;
    std::string handlerEmail;
    try {
        lookup(pair.otherBugId, handlerName, handlerEmail);
        // Logged before the notice, which may stay open for long.
        AppendRecommendation(pair.ownBugId, pair.otherBugId, pair.similarity, handlerName,
                             handlerEmail);
        listener.ShowNotice(handlerName, handlerEmail, std::to_string(pair.ownBugId),
                            std::to_string(pair.otherBugId), PercentText(pair.similarity));
    } catch (...) {
        // The failure goes on to the error display; the icon must not keep moving.
        listener.StopAnimation();
        throw;
    }
    listener.StopAnimation();
    listener.RefreshList();
}

} // namespace

ScanSession::ScanSession(const TaggedBugList& own, const TaggedBugList& all)
    : index_(own, all), logged_(RecommendedPairs::ReadLog())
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
    return true;
}

void ScanSession::Search(const std::atomic<bool>* stop)
{
    batch_ = index_.FindCandidates(threshold_, logged_, position_, BatchLimit, stop);
    told_ = 0;
    position_ = batch_.next;
}

ScanSession::Step ScanSession::Tell(ScanListener& listener, const HandlerLookup& lookup,
                                    std::chrono::steady_clock::duration slice)
{
    const auto began = std::chrono::steady_clock::now();
    while (told_ < batch_.candidates.size()) {
        const ScanCandidate pair = batch_.candidates[told_++];
        // Found with the threshold of the search; a raised one may drop it,
        // and a pair split over two rows may have been told already.
        if (pair.similarity < threshold_ || logged_.Contains(pair.ownBugId, pair.otherBugId)) {
            continue;
        }
        if (listener.Ending()) {
            return Step::Done;
        }
        // Known from here on, even should the append fail: one tick tells a
        // pair once.
        logged_.Insert(pair.ownBugId, pair.otherBugId);
        Recommend(pair, listener, lookup);
        const double searchedWith = threshold_;
        if (listener.Ending() || !ReadThreshold()) {
            return Step::Done;
        }
        if (threshold_ < searchedWith) {
            // Pairs the last search left out may pass now.
            position_ = {pair.ownRow, pair.otherRow + 1};
            batch_ = {};
            told_ = 0;
            return Step::Search;
        }
        if (slice.count() > 0 && std::chrono::steady_clock::now() - began >= slice) {
            return Step::Pause;
        }
    }
    return batch_.finished || batch_.stopped ? Step::Done : Step::Search;
}
