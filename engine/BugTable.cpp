/*
 * Keeps bug rows as two parallel arrays, ids and kind numbers, where a kind is one distinct pair
 * of handler and status. KindOf turns a pair into its number through a hash table, and At in the
 * header turns the number back. Entry k of ids_ and of kinds_ belongs to the same bug, so each
 * insertion or removal is made in both. A bug marked Aside also has its whole row in aside_,
 * sorted by id. Splice and Replace walk their fresh rows once, forwards, which needs both
 * arguments in ascending order.
 */
#include "engine/BugTable.h"

#include "engine/SpanSplice.h"

#include <algorithm>
#include <iterator>

BugTable::BugTable(const std::vector<BugRow>& rows)
{
    // Sized exactly: kept as it is until the next full read.
    ids_.reserve(rows.size());
    kinds_.reserve(rows.size());
    for (const BugRow& row : rows) {
        ids_.push_back(row.id);
        const uint16_t kind = KindOf(row.handler, row.status);
        kinds_.push_back(kind);
        if (kind == Aside) {
            aside_.push_back(row);
        }
    }
}

// Mixes both values before masking, since the mask keeps only the low bits and those would
// otherwise come from the status alone. The cast stops a negative status from spreading its sign
// over the handler's half. slots_ must not be empty, and its size must be a power of two.
std::size_t BugTable::Slot(uint32_t handler, int32_t status) const
{
    uint64_t key = (uint64_t{handler} << 32) | static_cast<uint32_t>(status);
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDull;
    key ^= key >> 33;
    return static_cast<std::size_t>(key) & (slots_.size() - 1);
}

uint16_t BugTable::KindOf(uint32_t handler, int32_t status)
{
    if (!slots_.empty()) {
        for (std::size_t slot = Slot(handler, status);; slot = (slot + 1) & (slots_.size() - 1)) {
            const uint16_t kind = slots_[slot];
            if (kind == Aside) {
                break;
            }
            if (kindValues_[kind].handler == handler && kindValues_[kind].status == status) {
                return kind;
            }
        }
    }
    // Numbers run from 0 to 65,534, because 0xFFFF marks both a free slot and a row kept aside.
    if (kindValues_.size() >= Aside) {
        return Aside;
    }
    // At most half full.
    if (slots_.size() < (kindValues_.size() + 1) * 2) {
        // Doubling from 64 keeps the size a power of two: the 33rd kind needs 66 slots, so 128 are
        // made. Each kind is placed again because the mask has changed. The free half is also what
        // ends a probe for an unknown pair.
        slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), Aside);
        for (std::size_t kind = 0; kind < kindValues_.size(); ++kind) {
            std::size_t slot = Slot(kindValues_[kind].handler, kindValues_[kind].status);
            while (slots_[slot] != Aside) {
                slot = (slot + 1) & (slots_.size() - 1);
            }
            slots_[slot] = static_cast<uint16_t>(kind);
        }
    }
    std::size_t slot = Slot(handler, status);
    while (slots_[slot] != Aside) {
        slot = (slot + 1) & (slots_.size() - 1);
    }
    const auto kind = static_cast<uint16_t>(kindValues_.size());
    slots_[slot] = kind;
    kindValues_.push_back({handler, status});
    return kind;
}

// The id must belong to a bug marked Aside: the search result is used without a check for the end.
BugRow BugTable::RowAside(uint32_t id) const
{
    return *std::lower_bound(aside_.begin(), aside_.end(), id,
                             [](const BugRow& row, uint32_t wanted) { return row.id < wanted; });
}

std::size_t BugTable::FirstAtLeast(uint32_t id) const
{
    return static_cast<std::size_t>(std::lower_bound(ids_.begin(), ids_.end(), id) - ids_.begin());
}

void BugTable::Splice(const std::vector<BugRow>& fresh, const std::vector<RangeSpan>& spans)
{
    auto inSpans = [&spans](uint32_t id) { return InSpans(RangeOf(id), spans); };
    // For many spans, one merge of kept and fresh rows avoids moving the tail once per span. The
    // rebuilt table also numbers its kinds anew, which drops those that no bug has any more.
    if (spans.size() > MaxSpansInPlace) {
        std::vector<BugRow> rows;
        rows.reserve(Size() + fresh.size());
        auto from = fresh.begin();
        for (std::size_t k = 0; k < Size(); ++k) {
            if (inSpans(ids_[k])) {
                continue;
            }
            for (; from != fresh.end() && from->id < ids_[k]; ++from) {
                rows.push_back(*from);
            }
            rows.push_back(At(k));
        }
        rows.insert(rows.end(), from, fresh.end());
        *this = BugTable(rows);
        return;
    }
    // Rows aside within the spans go; those of the fresh rows come.
    aside_.erase(std::remove_if(aside_.begin(), aside_.end(),
                                [&](const BugRow& row) { return inSpans(row.id); }),
                 aside_.end());
    // The kept rows before this mark and the fresh ones appended after it are each ascending, so
    // one merge at the end restores the order.
    const std::size_t asideKept = aside_.size();
    auto from = fresh.begin();
    std::vector<uint32_t> ids;
    std::vector<uint16_t> kinds;
    for (const RangeSpan& span : spans) {
        // Looked up span by span, since the splices before this one have moved the positions.
        const auto [first, last, high] = RowsInSpan(ids_, span);
        ids.clear();
        kinds.clear();
        for (; from != fresh.end() && from->id < high; ++from) {
            ids.push_back(from->id);
            kinds.push_back(KindOf(from->handler, from->status));
            if (kinds.back() == Aside) {
                aside_.push_back(*from);
            }
        }
        ReplaceRun(ids_, first, last, ids.begin(), ids.end());
        ReplaceRun(kinds_, first, last, kinds.begin(), kinds.end());
    }
    const auto by = [](const BugRow& a, const BugRow& b) { return a.id < b.id; };
    std::inplace_merge(aside_.begin(), aside_.begin() + static_cast<std::ptrdiff_t>(asideKept),
                       aside_.end(), by);
}

void BugTable::Replace(const std::vector<uint32_t>& ids, const std::vector<BugRow>& fresh)
{
    const auto byId = [](const BugRow& row, uint32_t id) { return row.id < id; };
    auto from = fresh.begin();
    for (const uint32_t id : ids) {
        for (; from != fresh.end() && from->id < id; ++from) {
        }
        const BugRow* row = from != fresh.end() && from->id == id ? &*from : nullptr;
        const std::size_t k = FirstAtLeast(id);
        const bool had = k < Size() && ids_[k] == id;
        // The old whole row goes before the new one is considered, so a bug that stays aside is
        // not held there twice.
        if (had && kinds_[k] == Aside) {
            aside_.erase(std::lower_bound(aside_.begin(), aside_.end(), id, byId));
        }
        if (row == nullptr) {
            if (had) {
                ReplaceRun(ids_, k, k + 1, ids.end(), ids.end());
                const uint16_t* none = &Aside;
                ReplaceRun(kinds_, k, k + 1, none, none);
            }
            continue;
        }
        const uint16_t kind = KindOf(row->handler, row->status);
        if (kind == Aside) {
            aside_.insert(std::lower_bound(aside_.begin(), aside_.end(), id, byId), *row);
        }
        if (had) {
            kinds_[k] = kind;
        } else {
            ReplaceRun(ids_, k, k, &id, &id + 1);
            ReplaceRun(kinds_, k, k, &kind, &kind + 1);
        }
    }
}
