#pragma once

#include "engine/WorkerThreads.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

// What recommended bugs are about, for the list window: read on demand for the
// rows shown, a batch at a time on a worker thread, and kept for the run, so
// that neither a long log nor the window's thread waits for the tracker.
//
// The one connection is used by one thread at a time: a read starts only while
// `mayRead` says that nobody else uses it (no tick runs), and a tick that
// comes while a read runs waits for `idle`.
class BugSummaries : public QObject
{
public:
    // Runs on the worker: the summaries of the given bugs by id; a bug that
    // is not in the result is gone. Raises what the database raises.
    using Reader = std::function<std::map<int32_t, std::string>(const std::vector<int32_t>&)>;
    // Ends a statement that the worker waits for; called from this thread.
    using Interrupter = std::function<void()>;
    // Bugs one statement reads at most: more than a window shows.
    static constexpr std::size_t BatchSize = 64;

    BugSummaries(Reader reader, Interrupter interrupter, QObject* parent = nullptr);
    // Stops a read in flight first.
    ~BugSummaries() override;
    BugSummaries(const BugSummaries&) = delete;
    BugSummaries& operator=(const BugSummaries&) = delete;

    // The summary of the bug as read (empty for a bug that is gone), or null
    // while it has not been read.
    const std::string* Find(int32_t bugId) const;
    // Every summary known so far, by bug id.
    const std::map<int32_t, std::string>& Known() const { return known_; }
    // A summary read elsewhere (the scan's handler lookup reads it too).
    void Know(int32_t bugId, const std::string& summary);
    // Asks for the bugs not known yet, and reads them if the connection is free.
    void Want(const std::vector<int32_t>& bugIds);
    // Reads what is still wanted, if the connection is free now.
    void Resume();
    bool Reading() const { return reading_; }
    // Interrupts and waits for a read in flight; what it would have read is
    // asked for again by the next Want.
    void Stop();

    // Whether the connection is free; asked on this thread before each read.
    std::function<bool()> mayRead;
    // Summaries have come, on this thread, for these bugs.
    std::function<void(const std::vector<int32_t>& bugIds)> arrived;
    // A read has ended: the connection is free again.
    std::function<void()> idle;

    // For tests: the reader, and how threads are started.
    void SetReader(Reader reader) { reader_ = std::move(reader); }
    void SetThreadStarter(ThreadStarter starter) { starter_ = std::move(starter); }

private:
    void Ended();

    Reader reader_;
    Interrupter interrupter_;
    ThreadStarter starter_ = StartThread;
    std::map<int32_t, std::string> known_;
    // Wanted, in the order asked for; `wanted_` holds the same ids for lookups.
    std::vector<int32_t> queue_;
    std::set<int32_t> wanted_;

    bool reading_ = false;
    std::thread worker_;
    std::vector<int32_t> batch_;
    std::map<int32_t, std::string> read_;
    std::exception_ptr failure_;
    // Set last by the worker (release), polled here (acquire); see ScanTick.
    std::atomic<bool> done_{false};
    QTimer poll_;
};
