#pragma once

#include "engine/ListsLoader.h"
#include "engine/ScanSession.h"
#include "engine/SearchSkip.h"
#include "engine/TaggedBugList.h"
#include "engine/WorkerThreads.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// One scan tick with its blocking work off the thread that owns the windows:
// the two tracker loads and every search run on a worker thread; reading
// "mr.cfg", the handler lookups, the log appends and everything the listener
// shows run on the thread that started the tick, in the order of the plain
// scan. The worker and that thread never run at the same time, so the one
// database connection is used by one thread at a time.
class ProgramStatus;

class ScanTick : public QObject
{
public:
    // Fills the two lists for the given Mantis user name; runs on the worker.
    // The lists come empty, or, when the last tick's were built from a kept
    // copy (their Source), as that tick left them: a loader whose copy has
    // not changed may leave them be.
    using Loader = ListsLoader;
    // Ends a statement that the worker waits for; called from this thread.
    using Interrupter = std::function<void()>;
    // The tick has ended; `failure` holds what it raised (a database error
    // from the worker, or a failed lookup), or nothing.
    using Finished = std::function<void(std::exception_ptr failure)>;

    ScanTick(ScanListener& listener, HandlerLookup lookup, Loader loader, Interrupter interrupter,
             QObject* parent = nullptr);
    // Stops a running tick first.
    ~ScanTick() override;
    ScanTick(const ScanTick&) = delete;
    ScanTick& operator=(const ScanTick&) = delete;

    // The loaders of the real tracker, through DataModule1.
    static LoadFindings LoadTrackerLists(TaggedBugList& own, TaggedBugList& all,
                                         const std::string& mantisUser);

    // How long the worker waits for the log's lock when it reads the log's
    // pairs. Another program may hold it for a while: a second Tagwise
    // reading a big log for its list window, an append waiting for its
    // fsync on a busy disk, a backup tool copying the file. Ten seconds
    // covers these with room to spare and is far from the minute between
    // ticks; a lock held longer is held on purpose, and the next tick tries
    // again. Stop ends the wait at once.
    static constexpr std::chrono::milliseconds LogPatience{10000};
    // Ticks in a row whose log could not be read before the user is told.
    static constexpr int UnreadableTicksToReport = 3;

    // Reads "mr.cfg" here (its failure ends the tick after its message),
    // then loads and compares on the worker. The loaded lists are moved into
    // `lista1` and `lista2` on this thread. `finished` is called once, on
    // this thread, unless the tick is stopped; it gets whatever the tick
    // raised (Start itself raises nothing), and Running() is false by then.
    // A log whose pairs cannot be read ends the tick telling nothing; after
    // UnreadableTicksToReport such ticks in a row the user is told once.
    void Start(TaggedBugList& lista1, TaggedBugList& lista2, Finished finished);
    bool Running() const { return running_; }
    // Whether the last tick skipped its search, as nothing new could qualify.
    bool SearchSkipped() const { return skipped_; }
    // Raises the stop flag, interrupts a statement in flight and waits for
    // the worker: nothing of the tick runs afterwards, and nothing is written
    // half, as the worker writes nothing.
    void Stop();

    // Told when a tick reads the tracker and how it ended; none by default.
    void SetStatus(ProgramStatus* status) { status_ = status; }
    // The wait before the next tick, as the one who arms the ticks will
    // choose it after this one: a failed tick says when it tries again.
    // The standard minute by default.
    using IntervalSource = std::function<std::chrono::milliseconds()>;
    void SetNextInterval(IntervalSource next) { nextInterval_ = std::move(next); }

    // For tests: how threads are started, and how long the log is waited for.
    void SetThreadStarter(ThreadStarter starter) { starter_ = std::move(starter); }
    void SetLogPatience(std::chrono::milliseconds patience) { logPatience_ = patience; }
    // The log's pairs kept for the next tick, if any; for benchmarks.
    const RecommendedPairs* KeptPairs() const { return keptPairs_.get(); }

private:
    void RunOnWorker(std::function<void()> work, std::function<void()> then);
    void WorkerEnded();
    void Continue();
    void End(std::exception_ptr failure);
    // Tells the status how the tick ended.
    void ReportEnd(std::exception_ptr failure);
    // The log's pairs could not be read this tick (or could, again).
    void NoteLogRead(const LogReadResult& read);
    // Patches the kept index for the lists just loaded, or lets it go.
    void KeepIndexUpToDate();
    // A pair was told; its append worked, or failed with `writeError`.
    void NoteAppend(const ScanCandidate& pair, AppendResult result, int writeError);

    ScanListener& listener_;
    HandlerLookup lookup_;
    Loader loader_;
    Interrupter interrupter_;
    ThreadStarter starter_ = StartThread;
    std::chrono::milliseconds logPatience_ = LogPatience;
    int unreadableTicks_ = 0;
    // Pairs told in this run whose append failed (a full disk): the log does
    // not know them, so the run does, and each is told once.
    std::vector<std::pair<int32_t, int32_t>> unlogged_;
    bool appendFailureShown_ = false;

    bool running_ = false;
    std::atomic<bool> stop_{false};
    std::thread worker_;
    // The worker's end is watched from this thread: a flag set last by the
    // worker (release) and polled here (acquire), so that all it wrote is seen
    // here, by ThreadSanitizer too. Qt's queued calls order the two threads
    // through locks of its own that the sanitizer cannot see.
    std::atomic<bool> workerDone_{false};
    std::exception_ptr workerFailure_;
    std::function<void()> then_;
    QTimer poll_;
    Finished finished_;
    TaggedBugList* lista1_ = nullptr;
    TaggedBugList* lista2_ = nullptr;
    // Handed from the worker to this thread when the worker has ended.
    TaggedBugList own_;
    TaggedBugList all_;
    std::unique_ptr<ScanSession> session_;
    // Skips the search of a tick that can find nothing new; see SearchSkip.
    SearchSkip skip_;
    bool loaded_ = false;
    bool skipped_ = false;
    int told_ = 0;  // pairs looked up to be told
    int shown_ = 0; // pairs told
    LoadFindings findings_;
    std::string mantisUser_;
    ProgramStatus* status_ = nullptr;
    IntervalSource nextInterval_;
    SearchSkip::Lists lists_;
    double threshold_ = 0.0;
    // The index of the last lists searched, with their copy's version:
    // between ticks, as only the worker and End touch it, never both at once.
    std::unique_ptr<ScanIndex> kept_;
    uint64_t keptFor_ = 0;
    // The log's pairs the remembered tick read (SearchSkip), while it is.
    std::unique_ptr<RecommendedPairs> keptPairs_;
};
