#pragma once

#include "db/TrackerReads.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The bug rows of the tracker copy (id, handler, status), by id, kept between
// ticks. A tracker's bugs share a few hundred handlers and a handful of
// statuses, so each bug keeps its id and the number of its (handler, status)
// kind: six bytes instead of twelve. Kinds beyond the 65,535 that a number
// holds are kept as whole rows aside.
class BugTable
{
public:
    BugTable() = default;
    // `rows` by id, as the server sends them.
    explicit BugTable(const std::vector<BugRow>& rows);

    std::size_t Size() const { return ids_.size(); }
    uint32_t IdAt(std::size_t k) const { return ids_[k]; }
    BugRow At(std::size_t k) const
    {
        if (kinds_[k] == Aside) {
            return RowAside(ids_[k]);
        }
        const Kind& kind = kindValues_[kinds_[k]];
        return {ids_[k], kind.handler, kind.status};
    }
    // The first bug whose id is `id` or more (Size() when none is).
    std::size_t FirstAtLeast(uint32_t id) const;

    // Replaces the rows of the spans (ranges of ids, ascending) with `fresh`,
    // the server's rows of exactly those spans, by id.
    void Splice(const std::vector<BugRow>& fresh, const std::vector<RangeSpan>& spans);

    // Replaces the rows of the given bugs (ascending ids) with `fresh`, the
    // server's rows of exactly those bugs, by id: a bug without one is gone.
    void Replace(const std::vector<uint32_t>& ids, const std::vector<BugRow>& fresh);

    std::size_t HeldBytes() const
    {
        return ids_.capacity() * sizeof(uint32_t) + kinds_.capacity() * sizeof(uint16_t) +
               kindValues_.capacity() * sizeof(Kind) + slots_.capacity() * sizeof(uint16_t) +
               aside_.capacity() * sizeof(BugRow);
    }

private:
    struct Kind
    {
        uint32_t handler = 0;
        int32_t status = 0;
    };
    static constexpr uint16_t Aside = 0xFFFF; // the row is in aside_
    uint16_t KindOf(uint32_t handler, int32_t status);
    std::size_t Slot(uint32_t handler, int32_t status) const;
    BugRow RowAside(uint32_t id) const;

    std::vector<uint32_t> ids_;    // ascending
    std::vector<uint16_t> kinds_;  // per bug, a kind's number or Aside
    std::vector<Kind> kindValues_; // by number
    std::vector<uint16_t> slots_;  // kinds by (handler, status), open addressing; Aside: free
    std::vector<BugRow> aside_;    // the rows of bugs of no numbered kind, by id
};
