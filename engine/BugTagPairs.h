#pragma once

#include "db/TrackerReads.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The (bug, tag) rows of the tracker copy, by (bug, tag), kept between ticks.
// A bug has three tags on average, so the rows are kept as runs: each bug id
// once, with where its run of tag ids ends, instead of the id in every row
// (six and a half bytes a row instead of eight).
class BugTagPairs
{
public:
    BugTagPairs() = default;
    // `rows` by (bug, tag), as the server sends them.
    explicit BugTagPairs(const std::vector<BugTagRow>& rows);

    std::size_t Rows() const { return tags_.size(); }
    // Bugs with at least one row, by id; bug k is BugAt(k).
    std::size_t Bugs() const { return bugs_.size(); }
    uint32_t BugAt(std::size_t k) const { return bugs_[k]; }
    // Bug k's tag ids, ascending.
    const uint32_t* TagsBegin(std::size_t k) const
    {
        return tags_.data() + (k == 0 ? 0 : ends_[k - 1]);
    }
    const uint32_t* TagsEnd(std::size_t k) const { return tags_.data() + ends_[k]; }
    // The first bug whose id is `id` or more (Bugs() when none is).
    std::size_t FirstBugAtLeast(uint32_t id) const;

    // Calls `visit(bug, tag)` for every row, in order.
    template <typename Visit> void EachRow(Visit visit) const
    {
        uint32_t row = 0;
        for (std::size_t k = 0; k < bugs_.size(); ++k) {
            for (; row < ends_[k]; ++row) {
                visit(bugs_[k], tags_[row]);
            }
        }
    }

    // Replaces the rows of the spans (ranges of bug ids, ascending) with
    // `fresh`, the server's rows of exactly those spans, by (bug, tag).
    void Splice(const std::vector<BugTagRow>& fresh, const std::vector<RangeSpan>& spans);

    // Replaces the rows of the given bugs (ascending ids) with `fresh`, the
    // server's rows of exactly those bugs, by (bug, tag).
    void Replace(const std::vector<uint32_t>& ids, const std::vector<BugTagRow>& fresh);

    std::size_t HeldBytes() const
    {
        return (bugs_.capacity() + ends_.capacity() + tags_.capacity()) * sizeof(uint32_t);
    }

private:
    std::vector<uint32_t> bugs_; // ascending
    std::vector<uint32_t> ends_; // bug k's run is [ends_[k - 1], ends_[k]) of tags_
    std::vector<uint32_t> tags_;
};
