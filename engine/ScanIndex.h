#pragma once

#include "engine/TaggedBugList.h"
#include "storage/RecommendedPairs.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// A pair the scan would tell: its similarity reaches the threshold and the
// log does not hold it. Rows are numbered from 1, as in the lists.
struct ScanCandidate
{
    int ownRow = 0;
    int otherRow = 0;
    int32_t ownBugId = 0;
    int32_t otherBugId = 0;
    double similarity = 0.0;
    bool operator==(const ScanCandidate&) const = default;
};

// The next pair to look at: row of the own list, row of the tracker list.
struct ScanPosition
{
    int ownRow = 1;
    int otherRow = 1;
    bool operator==(const ScanPosition&) const = default;
};

struct ScanBatch
{
    std::vector<ScanCandidate> candidates;
    ScanPosition next;     // the first pair not looked at yet
    bool finished = false; // every pair from the start position on was looked at
    bool stopped = false;  // the stop flag was raised; `next` is where to go on
};

// The two lists of one tick prepared for comparison: every distinct bigram set
// built once (rows with identical texts, or texts that differ only in the order
// of their tags, share one). The search then finds, in the order of the plain
// pair-by-pair scan (own rows, inside them tracker rows, equal ids skipped),
// exactly the pairs whose rounded similarity reaches the threshold.
//
// How: the own sets of a window of rows are sorted by size and taken 64 at a
// time, a lane each. For every bigram, a 64-bit mask tells which lanes hold
// it. Each tracker set then adds the masks of its bigrams into 64 counters at
// once; the lanes whose count reaches the least passing count at their total
// size (LeastCommonBigrams) qualify. Tracker sets are kept in order of size, so
// the sizes no lane of a block can pass with are never visited. Bigrams are
// numbered with those that own sets hold first, so that each tracker set's
// bigrams in that numbering start with the ones the search counts: the rest,
// kept for patching, is never walked.
class ScanIndex
{
public:
    // Keys must be decimal bug ids (as the retrieval writes them).
    ScanIndex(const TaggedBugList& own, const TaggedBugList& all);

    int OwnRows() const { return static_cast<int>(ownIds_.size()); }
    // The own list's bug ids, in row order.
    const std::vector<int32_t>& OwnIds() const { return ownIds_; }
    int OtherRows() const { return static_cast<int>(otherIds_.size()); }
    // True when some pair has different ids: only then does a scan judge anything.
    bool HasComparablePair() const;
    std::size_t DistinctOtherSets() const { return rest_.size(); }

    // Up to `limit` candidates from `from` on, in scan order, leaving out
    // pairs that `logged` holds. `threads` 0 uses every core the process may use.
    ScanBatch FindCandidates(double threshold, const RecommendedPairs& logged, ScanPosition from,
                             std::size_t limit, const std::atomic<bool>* stop = nullptr,
                             unsigned threads = 0) const;

    // The same, of the pairs that have a row of one of `bugIds` (ascending)
    // on either side: after a search that judged every other pair, what is
    // left to judge when only those bugs' rows changed.
    ScanBatch FindCandidatesOf(const std::vector<int32_t>& bugIds, double threshold,
                               const RecommendedPairs& logged, ScanPosition from,
                               std::size_t limit) const;

    // Makes this the index of `own` and `all`, lists that differ from the
    // ones it was made of only in the rows of `bugIds` (ascending). False,
    // with the index as it was, when that does not pay or cannot be done
    // (the own side brings bigrams no own set held); build it anew then.
    bool Patch(const TaggedBugList& own, const TaggedBugList& all,
               const std::vector<int32_t>& bugIds);

    // What the index holds, independent of how its sets are numbered, and
    // whether its parts agree with each other; for comparing a patched
    // index with one built anew.
    struct Contents
    {
        std::vector<std::pair<int32_t, std::vector<uint16_t>>> ownRows;
        std::vector<std::pair<int32_t, std::vector<uint16_t>>> otherRows;
        // Per tracker row, its bigrams that some own set holds.
        std::vector<std::vector<uint16_t>> otherShared;
        std::size_t distinctOtherSets = 0;
        bool consistent = true;
        bool operator==(const Contents&) const = default;
    };
    Contents Describe() const;

private:
    struct Hit
    {
        uint32_t set;
        int32_t common;
    };
    struct Block;
    struct RowHit
    {
        int row; // of the tracker list
        float similarity;
    };
    // Scratch for ordering many hit rows without a sort.
    struct DenseRows
    {
        std::vector<uint64_t> present;
        std::vector<float> similarity;
    };

    // The tracker rows of one own set's hits (`rows` of them), ascending.
    void OrderHits(const std::vector<Hit>& hits, int32_t ownSize, std::size_t rows,
                   std::vector<RowHit>& out, DenseRows& dense) const;

    // Counts the block's lanes against the tracker sets it can pass with and
    // adds the hits per lane. False when stopped.
    bool SearchBlock(const Block& block, const std::atomic<bool>* stop, unsigned threads,
                     std::vector<std::vector<Hit>*>& laneHits) const;

    // Patch's tracker side: edited where the arrays are when only a few rows
    // changed or were added, else made anew. False, with nothing changed,
    // when that cannot be done.
    bool PatchOtherInPlace(const TaggedBugList& all, const std::vector<int32_t>& bugIds);
    bool PatchOtherAnew(const TaggedBugList& all, const std::vector<int32_t>& bugIds);

    // Ranks with a mask in the search: those of the bigrams own sets hold,
    // and at least one, so that a set's other bigrams number fewer than 65536.
    int32_t SearchedRanks() const { return std::max<int32_t>(heldCount_, 1); }
    // How many of a set's codes (ranks, ascending) the search does not count.
    uint16_t RestOf(const uint16_t* codes, std::size_t size) const
    {
        return static_cast<uint16_t>(codes + size -
                                     std::lower_bound(codes, codes + size, SearchedRanks()));
    }
    // The size group of a tracker set, and where its codes begin.
    std::size_t GroupOf(uint32_t set) const;
    std::size_t CodesBegin(std::size_t group, uint32_t set) const
    {
        return codeBegins_[group] +
               std::size_t{set - sizeBegins_[group]} * static_cast<std::size_t>(sizes_[group]);
    }
    // The set that holds exactly these codes (ranks, ascending), or UINT32_MAX.
    uint32_t SetHolding(const uint16_t* codes, uint32_t size) const;
    // The sets of these tracker rows (ascending), in one pass over the rows.
    std::vector<uint32_t> SetsOfRows(const std::vector<int>& rows) const;
    // Every tracker row's set.
    std::vector<uint32_t> SetOfEveryRow() const;
    // A row out of its set; true when that left the set empty and it went,
    // the sets after it one number down.
    bool LeaveSet(uint32_t set, int row);
    // A new set, without rows yet, where its size puts it; the sets from its
    // number on one up.
    uint32_t AddSet(const uint16_t* codes, uint32_t size);
    void JoinSet(uint32_t set, int row);

    // Own side: per row its id and set; per set its codes.
    std::vector<int32_t> ownIds_;
    std::vector<uint32_t> ownSetOfRow_;
    std::vector<uint32_t> ownOffsets_{0};
    std::vector<uint16_t> ownCodes_;
    // Each bigram code's rank and back: the codes some own set held when the
    // index was built first (ascending), then the others (ascending). Both
    // runs keep the order of the codes, so an own set's codes are ascending
    // in ranks too.
    std::vector<uint16_t> rankOf_;
    std::vector<uint16_t> codeOfRank_;
    int32_t heldCount_ = 0;

    // Tracker side, sets in ascending order of size, the sets of one size one
    // after the other in `codes_`, each with its bigrams' ranks ascending: the
    // searched ranks first, then the `rest_` others. Per set its rows
    // (ascending); per size its first set and its first code.
    std::vector<int32_t> otherIds_;
    std::vector<uint16_t> codes_;
    std::vector<uint16_t> rest_;
    std::vector<uint32_t> rowOffsets_{0};
    std::vector<int> rowsOfSet_;
    std::vector<int32_t> sizes_;          // distinct set sizes, ascending
    std::vector<uint32_t> sizeBegins_;    // first set of each size, and the end
    std::vector<std::size_t> codeBegins_; // first code of each size's sets, and the end
    int32_t maxOwnSize_ = 0;
    int32_t maxOtherSize_ = 0;
};
