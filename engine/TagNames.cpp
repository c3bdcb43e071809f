/*
 * Builds, searches and patches the packed table of tag names. Each entry of ends_ is also where
 * the next name begins, so a name that changes length moves every later end. Lookups search the
 * ascending ids, or read the table FirstRowsById makes, which a later Splice leaves out of date.
 * Splice rebuilds everything through the constructor for many spans and patches the three buffers
 * in place for few.
 */
#include "engine/TagNames.h"

#include "engine/SpanSplice.h"

#include <algorithm>

TagNames::TagNames(const std::vector<TagRow>& rows)
{
    std::size_t letters = 0;
    for (const TagRow& row : rows) {
        letters += row.name.size();
    }
    // Sized exactly: kept as it is until the next full read.
    ids_.reserve(rows.size());
    ends_.reserve(rows.size());
    names_.reserve(letters);
    for (const TagRow& row : rows) {
        ids_.push_back(row.id);
        names_ += row.name;
        ends_.push_back(static_cast<uint32_t>(names_.size()));
    }
}

std::size_t TagNames::FirstAtLeast(uint32_t id) const
{
    return static_cast<std::size_t>(std::lower_bound(ids_.begin(), ids_.end(), id) - ids_.begin());
}

std::vector<uint32_t> TagNames::FirstRowsById() const
{
    std::vector<uint32_t> at;
    // Four bytes an id: a few times the rows' own, for ids as a tracker
    // hands them out; far sparser ones are searched instead.
    constexpr std::size_t SlotsPerRow = 16;
    if (ids_.empty() || ids_.back() >= (ids_.size() + 4096) * SlotsPerRow) {
        return at;
    }
    at.resize(std::size_t{ids_.back()} + 2);
    std::size_t row = 0;
    // Ids 2, 2, 5 give 0, 0, 0, 2, 2, 2, 3: id 2 has rows [0, 2), id 4 has [2, 2), none.
    for (std::size_t id = 0; id < at.size(); ++id) {
        while (row < ids_.size() && ids_[row] < id) {
            ++row;
        }
        at[id] = static_cast<uint32_t>(row);
    }
    return at;
}

void TagNames::Splice(const std::vector<TagRow>& fresh, const std::vector<RangeSpan>& spans)
{
    if (spans.size() > MaxSpansInPlace) {
        std::vector<TagRow> rows;
        rows.reserve(Rows() + fresh.size());
        auto from = fresh.begin();
        for (std::size_t k = 0; k < Rows(); ++k) {
            if (InSpans(RangeOf(ids_[k]), spans)) {
                continue;
            }
            // A kept id lies outside the spans and so never equals a fresh one; comparing ids
            // alone keeps the order.
            for (; from != fresh.end() && from->id < ids_[k]; ++from) {
                rows.push_back(*from);
            }
            rows.push_back({ids_[k], std::string(NameAt(k))});
        }
        rows.insert(rows.end(), from, fresh.end());
        *this = TagNames(rows);
        return;
    }
    auto from = fresh.begin();
    std::vector<uint32_t> ids;
    std::vector<uint32_t> ends;
    std::string names;
    for (const RangeSpan& span : spans) {
        // Searched in ids_ as the earlier spans left it, so ids_ and ends_ must agree again before
        // each pass.
        const auto [first, last, high] = RowsInSpan(ids_, span);
        const uint32_t firstLetter = first == 0 ? 0 : ends_[first - 1];
        const uint32_t lastLetter = last == 0 ? 0 : ends_[last - 1];
        ids.clear();
        ends.clear();
        names.clear();
        for (; from != fresh.end() && from->id < high; ++from) {
            ids.push_back(from->id);
            names += from->name;
            // Counted from the start of names_: with firstLetter 10, fresh names "ab" and "c" end
            // at 12 and 13, and need no shift.
            ends.push_back(firstLetter + static_cast<uint32_t>(names.size()));
        }
        ReplaceRun(names_, firstLetter, lastLetter, names.begin(), names.end());
        ReplaceRun(ids_, first, last, ids.begin(), ids.end());
        ReplaceRun(ends_, first, last, ends.begin(), ends.end());
        // The names after the span end as many letters later as it grew.
        ShiftEnds(ends_, first + ends.size(),
                  static_cast<uint32_t>(names.size()) - (lastLetter - firstLetter));
    }
}
