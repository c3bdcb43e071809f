#pragma once

#include "platform/ExclusiveFile.h"
#include "storage/LogPosition.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// How a reading of the log went. A log that is missing reads as empty
// (Done); one that exists but cannot be read is never taken for empty.
struct LogReadResult
{
    enum Status
    {
        Done,
        Unreadable, // `error`: EWOULDBLOCK (its lock stayed held), ECANCELED, EACCES, ...
    };
    Status status = Done;
    int error = 0;
    bool Ok() const { return status == Done; }
};

// The ordered pairs (own bug, recommended bug) that the log "bugs_recomm.bug"
// holds, read once so that a scan asks memory instead of the file for every
// qualifying pair, and caught up with what others appended since.
class RecommendedPairs
{
public:
    // Every record's two ids, from the 16 fixed bytes of each record; the
    // texts are skipped. A record cut short at the end of the file counts
    // with its ids as read (missing bytes as zero), as WasRecommended takes
    // it. For the benchmarks and the fuzz target: a log that cannot be opened
    // gives no pairs here; the scan uses CatchUp, which says so.
    static RecommendedPairs ReadLog();

    // Adds the pairs of the records appended since the last reading (the
    // whole log the first time, and again when it was replaced or rewritten:
    // pairs known before stay known). Opens the log with `wait`.
    LogReadResult CatchUp(const ExclusiveFile::LockWait& wait = {});
    // The same on the log that the caller holds open.
    bool CatchUpOpen(ExclusiveFile& file);
    const LogPosition& Position() const { return position_; }

    bool Contains(int32_t ownBugId, int32_t recommendedBugId) const;
    void Insert(int32_t ownBugId, int32_t recommendedBugId);
    std::size_t Size() const { return size_; }

private:
    // Open addressing over 64-bit keys: a log of 200,000 records is looked up
    // for every qualifying pair of a tick, and node-based sets spend most of
    // their time allocating.
    static uint64_t Key(int32_t ownBugId, int32_t recommendedBugId)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(ownBugId)) << 32) |
               static_cast<uint32_t>(recommendedBugId);
    }
    std::size_t Home(uint64_t key) const;
    void Reserve(std::size_t pairs);

    std::vector<uint64_t> keys_;
    std::vector<bool> used_;
    std::size_t size_ = 0;
    LogPosition position_;
};
