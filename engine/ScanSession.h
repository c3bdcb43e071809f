#pragma once

#include "engine/ScanIndex.h"
#include "engine/ScanListener.h"
#include "engine/TaggedBugList.h"
#include "platform/ExclusiveFile.h"
#include "storage/RecommendationLog.h"
#include "storage/RecommendedPairs.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

// Reads the name and e-mail of a bug's handler, and the bug's summary, into
// the three texts; leaves them as they are when nothing is found.
using HandlerLookup = std::function<void(int32_t bugId, std::string& handlerName,
                                         std::string& handlerEmail, std::string& summary)>;

// Raised by a lookup for a bug that is gone, or that the user may no longer
// see: the pair is neither logged nor shown, as if it had not qualified.
class BugOutOfSight : public std::exception
{
public:
    const char* what() const noexcept override { return "the bug is gone or out of sight"; }
};

// A threshold that can judge a pair: `similarity >= threshold` tells none for
// NaN, and a threshold of -infinity would tell every pair, +infinity none;
// a damaged "mr.cfg" is the only source of these.
bool IsUsableThreshold(double threshold);

// Whether a handler's user name is the configured Mantis user's: compared
// without regard to ASCII case, as the tracker's database compares names.
bool IsMantisUser(const std::string& handlerName, const std::string& mantisUser);

// One scan of two lists, in steps that may run on different threads: the
// preparation and every search are pure work (a worker may do them), telling
// the user is not (the thread that owns the windows does it). The steps
// alternate and never overlap.
//
// The result is exactly that of comparing every pair in list order with the
// threshold of "mr.cfg" and asking the log about each qualifying pair: the
// threshold is read again after every search and after every notice (the
// user may save a new one at any time the telling thread is free), and a
// lowered one makes the search go on with it from the first pair not yet
// told; the log's pairs are read once, caught up with whatever another
// program appended before each pair is told, and checked once more in the
// same hold of the log's lock that appends the pair.
class ScanSession
{
public:
    enum class Step
    {
        Search, // search on from Position(), then Tell again
        Pause,  // the time slice is used up: Tell again later
        Done
    };

    // Builds the index of both lists and reads the log's pairs, waiting for
    // its lock as `wait` allows. A log that cannot be read (LogRead()) must
    // not be taken for an empty one: nothing may then be told.
    ScanSession(const TaggedBugList& own, const TaggedBugList& all,
                const ExclusiveFile::LockWait& wait = {});
    // The same with the log's pairs read already (`read` tells how that went).
    ScanSession(const TaggedBugList& own, const TaggedBugList& all, RecommendedPairs logged,
                const LogReadResult& read);
    // The same with the index made already (kept from an earlier tick).
    ScanSession(ScanIndex index, const ExclusiveFile::LockWait& wait);
    ScanSession(ScanIndex index, RecommendedPairs logged, const LogReadResult& read);

    // Every pair without a row of `bugIds` (ascending) was judged at
    // `judgedAt` or a lower threshold, with a log that has only grown since:
    // while the threshold is no lower, searches look at the other pairs only.
    void SearchOnlyPairsOf(std::vector<int32_t> bugIds, double judgedAt);

    const LogReadResult& LogRead() const { return logRead_; }
    // The log's pairs as read and caught up with so far.
    const RecommendedPairs& LoggedPairs() const { return logged_; }
    // False when no pair has two different ids: nothing is judged, nothing read.
    bool HasComparablePair() const { return index_.HasComparablePair(); }
    // Reads the threshold of "mr.cfg"; false when it cannot (after its
    // message) or when the threshold can judge nothing.
    bool ReadThreshold();
    void SetThreshold(double threshold) { threshold_ = threshold; }
    // Whose handled bugs are also the user's, where the tracker named the
    // user (the API token's user): kept over the name of "mr.cfg".
    void SetUserName(std::string userName) { userName_ = std::move(userName); }
    double Threshold() const { return threshold_; }

    // The next candidates from Position() on. With `stop` raised it returns
    // early; Stopped() then tells so.
    void Search(const std::atomic<bool>* stop = nullptr);
    bool Stopped() const { return batch_.stopped; }

    // Tells the candidates found, in order: each one still passing the
    // threshold and not in the log is logged and shown. Raises what the
    // lookup raises, after the animation has stopped. With a `slice`, it
    // pauses once that long has passed, so that a flood of pairs told without
    // waiting for the user does not hold the caller's thread.
    Step Tell(ScanListener& listener, const HandlerLookup& lookup,
              std::chrono::steady_clock::duration slice = {});

    // Pairs to take as logged although the log does not hold them: told in
    // this run while their append failed.
    void KnowPairs(const std::vector<std::pair<int32_t, int32_t>>& pairs);
    // Hears of every pair told, after its notice: whether its append worked
    // (Appended) or failed (WriteFailed, with the errno value).
    using AppendWatcher =
        std::function<void(const ScanCandidate& pair, AppendResult result, int writeError)>;
    void WatchAppends(AppendWatcher watcher) { appendWatcher_ = std::move(watcher); }

    // Whether the telling came to the end of the search with every candidate
    // judged: none left for a failure (a threshold or a log that could not
    // be read, an append that could not be made) or by a stop.
    bool JudgedEveryCandidate() const;
    // The highest threshold that searched or judged any pair so far.
    double HighestThreshold() const { return highestThreshold_; }

    const ScanIndex& Index() const { return index_; }
    // The index, for a later tick; the session is done with then.
    ScanIndex TakeIndex() { return std::move(index_); }
    RecommendedPairs TakeLoggedPairs() { return std::move(logged_); }
    ScanPosition Position() const { return position_; }

    // Candidates one search hands over at most: each is a notice the user
    // closes, so more would only cost memory.
    static constexpr std::size_t BatchLimit = 4096;

private:
    // Goes on searching from `from` when the threshold read now is lower
    // than the one the batch was searched with.
    bool ThresholdWentDown(double searchedWith, ScanPosition from);
    // Whether a bug is one of the user's own in this scan.
    bool IsOwnBug(int32_t bugId);
    // Two of the user's bugs are one piece of news: the pair the other way
    // round, once logged, stands for this one.
    bool MirrorLogged(const ScanCandidate& pair);

    ScanIndex index_;
    RecommendedPairs logged_;
    LogReadResult logRead_;
    double threshold_ = 0.0;
    std::string mantisUser_; // of "mr.cfg", read with the threshold, unless userName_ is set
    std::string userName_;
    ScanPosition position_;
    ScanBatch batch_;
    ScanPosition batchStart_;
    double searchedWith_ = 0.0;
    bool thresholdChecked_ = false; // read again since the batch was found
    std::size_t told_ = 0;          // candidates of batch_ already dealt with
    double highestThreshold_ = -std::numeric_limits<double>::infinity();
    bool passedOver_ = false; // a candidate was left untold by a failure
    AppendWatcher appendWatcher_;
    bool onlyPairsOf_ = false;
    std::vector<int32_t> changedBugs_;
    std::vector<int32_t> ownSorted_; // made at the first question
    double judgedAt_ = 0.0;
};
