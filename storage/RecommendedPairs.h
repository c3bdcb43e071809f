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
    // Brings the pair's slot toward the cache, for a caller about to ask
    // Contains of many pairs in a row: their slots are far apart.
    void Prefetch(int32_t ownBugId, int32_t recommendedBugId) const
    {
        if (!keys_.empty()) {
            __builtin_prefetch(&keys_[Home(Key(ownBugId, recommendedBugId))]);
        }
    }
    void Insert(int32_t ownBugId, int32_t recommendedBugId);
    std::size_t Size() const { return size_; }
    // The bytes of the table, for benchmarks.
    std::size_t HeldBytes() const { return keys_.capacity() * sizeof(uint64_t); }

private:
    // Open addressing over 64-bit keys: a log of 200,000 records is looked up
    // for every qualifying pair of a tick, and node-based sets spend most of
    // their time allocating.
    static uint64_t Key(int32_t ownBugId, int32_t recommendedBugId)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(ownBugId)) << 32) |
               static_cast<uint32_t>(recommendedBugId);
    }
    std::size_t Home(uint64_t key) const
    {
        key ^= key >> 33;
        key *= 0xFF51AFD7ED558CCDull;
        key ^= key >> 33;
        return static_cast<std::size_t>(key) & (keys_.size() - 1);
    }
    void Reserve(std::size_t pairs);
    void InsertAll(const std::vector<uint64_t>& keys);

    // A free slot holds Free, so that a probe reads one array; the one pair
    // whose key is Free, (-1, -1), is kept aside.
    static constexpr uint64_t Free = ~uint64_t{0};
    std::vector<uint64_t> keys_;
    bool holdsFreeKey_ = false;
    std::size_t size_ = 0;
    LogPosition position_;
};
