#include "engine/ScanTick.h"

#include "db/UnitData.h"
#include "engine/ProgramStatus.h"
#include "engine/RecommendationScan.h"
#include "engine/TrackerCopy.h"
#include "platform/HeapMemory.h"
#include "platform/Messages.h"
#include "storage/Config.h"
#include "storage/LogReader.h"
#include "storage/RecommendedPairs.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// Pairs told without waiting for the user (desktop notifications) come in
// floods: the window's thread gets its events at least this often.
constexpr std::chrono::milliseconds TellSlice{25};

// Reads the log's pairs on a thread of its own while the worker loads the
// tracker, for a tick that will search whatever it loads: the two take about
// as long on their own, so the first tick of a run is that much sooner.
class LogReadAhead
{
public:
    explicit LogReadAhead(const ExclusiveFile::LockWait& wait) : wait_(wait)
    {
        try {
            reader_ = StartThread([this] {
                try {
                    read_ = pairs_.CatchUp(wait_);
                } catch (...) {
                    failure_ = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No thread now: read when the pairs are needed.
            read_ = pairs_.CatchUp(wait_);
        }
    }
    ~LogReadAhead()
    {
        if (reader_.joinable()) {
            reader_.join();
        }
    }
    LogReadAhead(const LogReadAhead&) = delete;
    LogReadAhead& operator=(const LogReadAhead&) = delete;

    std::unique_ptr<ScanSession> Session(ScanIndex index)
    {
        if (reader_.joinable()) {
            reader_.join();
        }
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        return std::make_unique<ScanSession>(std::move(index), std::move(pairs_), read_);
    }

private:
    ExclusiveFile::LockWait wait_;
    RecommendedPairs pairs_;
    LogReadResult read_;
    std::exception_ptr failure_;
    std::thread reader_;
};

} // namespace

ScanTick::ScanTick(ScanListener& listener, HandlerLookup lookup, Loader loader,
                   Interrupter interrupter, QObject* parent)
    : QObject(parent), listener_(listener), lookup_(std::move(lookup)), loader_(std::move(loader)),
      interrupter_(std::move(interrupter))
{
    // Often enough that the wait adds nothing a user could notice, rarely
    // enough to cost nothing; it runs only while the worker does.
    poll_.setInterval(5);
    QObject::connect(&poll_, &QTimer::timeout, this, [this] { WorkerEnded(); });
}

ScanTick::~ScanTick()
{
    Stop();
}

LoadFindings ScanTick::LoadTrackerLists(TaggedBugList& own, TaggedBugList& all,
                                        const std::string& mantisUser)
{
    TrackerCopy copy(DataModule1->ZReadOnlyQuery1);
    copy.Load(own, all, mantisUser);
    return {copy.UserFound()};
}

void ScanTick::Start(TaggedBugList& lista1, TaggedBugList& lista2, Finished finished)
{
    if (running_) {
        return;
    }
    running_ = true;
    stop_ = false;
    finished_ = std::move(finished);
    loaded_ = false;
    skipped_ = false;
    told_ = 0;
    shown_ = 0;
    findings_ = {};
    lista1_ = &lista1;
    lista2_ = &lista2;
    listener_.TickBegins();
    // Called from the timer's slot: whatever fails here (a huge "mr.cfg", a
    // thread that cannot be made) ends this tick like any failed tick, so the
    // next one still comes.
    try {
        // Read here, not on the worker: a load there could meet a save of the
        // dialog, whose exclusive open does not wait for long.
        Config config;
        if (!config.Load("mr.cfg") || !IsUsableThreshold(config.Threshold())) {
            End(nullptr); // its message has been shown; no user, no threshold
            return;
        }
        const std::string mantisUser = config.MantisUser();
        mantisUser_ = mantisUser;
        const double threshold = config.Threshold();
        threshold_ = threshold;
        const ExclusiveFile::LockWait logWait{logPatience_, &stop_};
        // The last tick's lists go to the loader: lists it built from a copy
        // that has not changed since are kept as they are.
        own_ = std::move(*lista1_);
        all_ = std::move(*lista2_);
        if (own_.Source() == 0 || own_.Source() != all_.Source()) {
            own_.Clear();
            all_.Clear();
        }
        if (status_ != nullptr) {
            status_->ScanBegins();
        }
        RunOnWorker(
            [this, mantisUser, threshold, logWait] {
                // A tick that may skip its search reads the log only if it
                // searches after all.
                std::optional<LogReadAhead> readAhead;
                if (!skip_.Remembers()) {
                    readAhead.emplace(logWait);
                }
                findings_ = loader_(own_, all_, mantisUser);
                lists_ = SearchSkip::IdentityOf(own_, all_);
                loaded_ = true;
                const TaggedBugList::Changes& changes = all_.ChangesSince();
                KeepIndexUpToDate();
                skipped_ = skip_.NothingNewCanQualify(lists_, threshold, logWait);
                if (skipped_) {
                    return;
                }
                const bool onlyChanged =
                    own_.ChangesSince().from == changes.from &&
                    skip_.OnlyChangedCanQualify(changes.from, threshold, logWait);
                ScanIndex index = kept_ ? std::move(*kept_) : ScanIndex(own_, all_);
                kept_.reset();
                std::unique_ptr<RecommendedPairs> pairs = std::move(keptPairs_);
                if (readAhead) {
                    session_ = readAhead->Session(std::move(index));
                } else if (onlyChanged && pairs != nullptr) {
                    // The log holds what the remembered tick read of it, and
                    // more: only what was appended since is read.
                    const LogReadResult read = pairs->CatchUp(logWait);
                    session_ =
                        std::make_unique<ScanSession>(std::move(index), std::move(*pairs), read);
                } else {
                    session_ = std::make_unique<ScanSession>(std::move(index), logWait);
                }
                if (onlyChanged) {
                    session_->SearchOnlyPairsOf(changes.bugIds, skip_.JudgedAt());
                }
                session_->SetThreshold(threshold);
                session_->SetUserName(findings_.userName);
                session_->KnowPairs(unlogged_);
                if (session_->HasComparablePair() && session_->LogRead().Ok()) {
                    session_->Search(&stop_);
                }
            },
            [this] {
                *lista1_ = std::move(own_);
                *lista2_ = std::move(all_);
                if (skipped_ || !session_->HasComparablePair()) {
                    End(nullptr);
                    return;
                }
                NoteLogRead(session_->LogRead());
                if (!session_->LogRead().Ok()) {
                    End(nullptr); // a log that cannot be read is no empty log
                    return;
                }
                session_->WatchAppends(
                    [this](const ScanCandidate& pair, AppendResult result, int writeError) {
                        NoteAppend(pair, result, writeError);
                    });
                Continue();
            });
    } catch (...) {
        End(std::current_exception());
    }
}

void ScanTick::KeepIndexUpToDate()
{
    // Only lists of a kept copy say what they hold without being read; an
    // index of others is made anew.
    if (kept_ == nullptr || !lists_.fromCopy) {
        kept_.reset();
        return;
    }
    if (keptFor_ == lists_.value) {
        return;
    }
    const TaggedBugList::Changes& changes = all_.ChangesSince();
    if (changes.from != keptFor_ || own_.ChangesSince().from != keptFor_ ||
        !kept_->Patch(own_, all_, changes.bugIds)) {
        kept_.reset();
        return;
    }
    keptFor_ = lists_.value;
}

void ScanTick::NoteLogRead(const LogReadResult& read)
{
    if (read.Ok()) {
        unreadableTicks_ = 0;
        return;
    }
    if (++unreadableTicks_ != UnreadableTicksToReport) {
        return; // told once, until the log reads again
    }
    const QString reason =
        read.error == EWOULDBLOCK
            ? QCoreApplication::translate("ScanTick", "another program keeps it locked")
            : QString::fromLocal8Bit(std::strerror(read.error));
    ShowMessage(QCoreApplication::translate(
                    "ScanTick",
                    "Could not read the recommendation log \"%1\" in the last %2 scans: %3.\n"
                    "No recommendation is shown until it can be read.")
                    .arg(QString::fromLatin1(LogFileName))
                    .arg(UnreadableTicksToReport)
                    .arg(reason)
                    .toStdString());
}

void ScanTick::NoteAppend(const ScanCandidate& pair, AppendResult result, int writeError)
{
    ++shown_; // only a pair told comes here: not one gone from sight at its lookup
    if (result == AppendResult::Appended) {
        appendFailureShown_ = false;
        return;
    }
    // Shown all the same, but the log does not know the pair: without this
    // it would be told again at every tick.
    unlogged_.emplace_back(pair.ownBugId, pair.otherBugId);
    if (appendFailureShown_) {
        return; // told once, until an append works again
    }
    appendFailureShown_ = true;
    ShowMessage(QCoreApplication::translate(
                    "ScanTick",
                    "Could not write to the recommendation log \"%1\": %2.\n"
                    "Recommendations are still shown, each once while the program runs, but not "
                    "logged until the log can be written again.")
                    .arg(QString::fromLatin1(LogFileName),
                         QString::fromLocal8Bit(std::strerror(writeError)))
                    .toStdString());
}

void ScanTick::Continue()
{
    ScanSession::Step step = ScanSession::Step::Done;
    try {
        step = session_->Tell(
            listener_,
            [this](int32_t bugId, std::string& name, std::string& email, std::string& summary) {
                ++told_; // every pair told is looked up first
                lookup_(bugId, name, email, summary);
            },
            TellSlice);
        if (step == ScanSession::Step::Pause && !stop_) {
            // Events in between, then on from the next pair.
            QTimer::singleShot(0, this, [this] {
                if (running_ && !stop_ && session_ != nullptr) {
                    Continue();
                }
            });
            return;
        }
        if (step == ScanSession::Step::Search && !stop_) {
            RunOnWorker([this] { session_->Search(&stop_); }, [this] { Continue(); });
            return;
        }
    } catch (...) {
        End(std::current_exception());
        return;
    }
    End(nullptr);
}

void ScanTick::RunOnWorker(std::function<void()> work, std::function<void()> then)
{
    then_ = std::move(then);
    workerFailure_ = nullptr;
    workerDone_.store(false, std::memory_order_relaxed);
    worker_ = starter_([this, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            // Carried over as it is, so the error display shows the server's
            // own text rather than a wrapper's.
            workerFailure_ = std::current_exception();
        }
        workerDone_.store(true, std::memory_order_release);
    });
    poll_.start();
}

void ScanTick::WorkerEnded()
{
    if (!workerDone_.load(std::memory_order_acquire)) {
        return;
    }
    poll_.stop();
    worker_.join();
    const std::exception_ptr failure = std::exchange(workerFailure_, nullptr);
    const std::function<void()> then = std::exchange(then_, nullptr);
    if (!running_ || stop_) {
        return;
    }
    if (failure) {
        End(failure);
        return;
    }
    // A slot of the event loop: nothing may escape it.
    try {
        then();
    } catch (...) {
        if (running_) {
            End(std::current_exception());
        }
    }
}

void ScanTick::End(std::exception_ptr failure)
{
    // Only a tick that searched to the end and found nothing to tell is one
    // the next tick may skip its search after, and only if every candidate
    // found was judged: a pair passed over for a failure (a threshold or a
    // log that could not be read) is due again. The threshold remembered is
    // the highest that judged any pair, as one raised on the way dropped
    // pairs that a lower one lets in again. One that told pairs is searched
    // after once more: a threshold may have changed on the way.
    const bool judgedAll = session_ == nullptr ||
                           (session_->LogRead().Ok() &&
                            (!session_->HasComparablePair() || session_->JudgedEveryCandidate()));
    if (failure || stop_ || !loaded_ || told_ > 0 || listener_.Ending() || !judgedAll) {
        skip_.Forget();
        keptPairs_.reset();
    } else if (!skipped_) {
        skip_.Remember(lists_,
                       session_ ? std::max(threshold_, session_->HighestThreshold()) : threshold_,
                       session_ ? session_->LoggedPairs().Position() : LogPosition{});
        // The log's pairs as the remembered tick read them, for catching up.
        keptPairs_.reset();
        if (session_ != nullptr && session_->LogRead().Ok()) {
            keptPairs_ = std::make_unique<RecommendedPairs>(session_->TakeLoggedPairs());
        }
    }
    running_ = false;
    // The index stays for the next tick, which patches it when the lists
    // change in a few rows.
    if (session_ != nullptr && loaded_ && lists_.fromCopy) {
        kept_ = std::make_unique<ScanIndex>(session_->TakeIndex());
        keptFor_ = lists_.value;
    }
    session_.reset();
    ReportEnd(failure);
    listener_.TickEnds();
    // Between ticks the heap gives back the pages of all else the search used.
    ReleaseFreeMemory();
    Finished finished = std::move(finished_);
    finished_ = nullptr;
    if (finished) {
        finished(failure);
    }
}

void ScanTick::ReportEnd(std::exception_ptr failure)
{
    if (status_ == nullptr || stop_) {
        return;
    }
    if (failure) {
        const std::chrono::milliseconds retryIn =
            nextInterval_ ? nextInterval_() : std::chrono::minutes(1);
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            status_->TrackerFailed(error.what(), retryIn);
        } catch (...) {
            status_->TrackerFailed(std::string(), retryIn);
        }
    } else if (loaded_ && !findings_.userFound) {
        status_->UserNotFound(mantisUser_);
    } else if (loaded_) {
        status_->ScanEnded(QDateTime::currentDateTime(), shown_);
    }
}

void ScanTick::Stop()
{
    stop_ = true;
    poll_.stop();
    if (worker_.joinable()) {
        if (interrupter_) {
            interrupter_();
        }
        worker_.join();
    }
    workerFailure_ = nullptr;
    then_ = nullptr;
    running_ = false;
    session_.reset();
    kept_.reset();
    keptPairs_.reset();
    skip_.Forget();
    finished_ = nullptr;
}
