#pragma once

#include "db/TrackerReads.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The tag names of the tracker copy, by (id, name) as the server orders them
// (an id may have two names), kept between ticks: all names in one buffer
// with where each ends, instead of a string of 32 bytes for each, most of
// them a few letters.
class TagNames
{
public:
    TagNames() = default;
    // `rows` by (id, name), as the server sends them.
    explicit TagNames(const std::vector<TagRow>& rows);

    std::size_t Rows() const { return ids_.size(); }
    // The bytes of every name together.
    std::size_t NameBytes() const { return ends_.empty() ? 0 : ends_.back(); }
    uint32_t IdAt(std::size_t k) const { return ids_[k]; }
    std::string_view NameAt(std::size_t k) const
    {
        const uint32_t begin = k == 0 ? 0 : ends_[k - 1];
        return std::string_view(names_).substr(begin, ends_[k] - begin);
    }
    // The first row whose id is `id` or more (Rows() when none is).
    std::size_t FirstAtLeast(uint32_t id) const;
    // FirstAtLeast of every id from 0 to one past the highest, for a caller
    // that looks up the names of millions of rows: tag id k's rows are
    // [at[k], at[k + 1]) for k + 1 < at.size(), and none beyond. Empty when
    // the ids are too sparse for such a table.
    std::vector<uint32_t> FirstRowsById() const;

    // Replaces the rows of the spans (ranges of tag ids, ascending) with
    // `fresh`, the server's rows of exactly those spans, by (id, name).
    void Splice(const std::vector<TagRow>& fresh, const std::vector<RangeSpan>& spans);

    std::size_t HeldBytes() const
    {
        return (ids_.capacity() + ends_.capacity()) * sizeof(uint32_t) + names_.capacity();
    }

private:
    std::vector<uint32_t> ids_;  // ascending
    std::vector<uint32_t> ends_; // row k's name is [ends_[k - 1], ends_[k]) of names_
    std::string names_;
};
