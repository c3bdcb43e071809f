#pragma once

#include <cstdint>
#include <unordered_set>

// The ordered pairs (own bug, recommended bug) that the log "bugs_recomm.bug"
// holds, read once so that a scan asks memory instead of the file for every
// qualifying pair. Whoever appends to the log adds the pair here too.
class RecommendedPairs
{
public:
    // Every record's two ids, from the 16 fixed bytes of each record; the
    // texts are skipped. A missing or unopenable log gives no pairs, as
    // WasRecommended answers false then. A record cut short at the end of the
    // file counts with its ids as read (missing bytes as zero), as there.
    static RecommendedPairs ReadLog();

    bool Contains(int32_t ownBugId, int32_t recommendedBugId) const
    {
        return pairs_.count(Key(ownBugId, recommendedBugId)) != 0;
    }
    void Insert(int32_t ownBugId, int32_t recommendedBugId)
    {
        pairs_.insert(Key(ownBugId, recommendedBugId));
    }
    std::size_t Size() const { return pairs_.size(); }

private:
    static uint64_t Key(int32_t ownBugId, int32_t recommendedBugId)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(ownBugId)) << 32) |
               static_cast<uint32_t>(recommendedBugId);
    }

    std::unordered_set<uint64_t> pairs_;
};
