#pragma once

#include "db/TrackerReads.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

// The splices of the tracker copy's tables: the rows of some spans of ranges
// replaced by the server's rows of exactly those spans.

// Up to this many spans (a few bugs edited), each span's run is replaced
// where it is, a memmove over the copy's pages, which stay resident between
// ticks; more are merged into a table made anew.
constexpr std::size_t MaxSpansInPlace = 8;

inline bool InSpans(uint32_t range, const std::vector<RangeSpan>& spans)
{
    return std::any_of(spans.begin(), spans.end(), [range](const RangeSpan& span) {
        return span.first <= range && range <= span.last;
    });
}

// Sets v[first, last) to [from, to), moving the tail as needed.
template <typename Container, typename It>
void ReplaceRun(Container& v, std::size_t first, std::size_t last, It from, It to)
{
    const std::size_t count = static_cast<std::size_t>(std::distance(from, to));
    const std::size_t common = std::min(last - first, count);
    std::copy(from, from + static_cast<std::ptrdiff_t>(common),
              v.begin() + static_cast<std::ptrdiff_t>(first));
    const std::size_t at = first + common;
    if (common < last - first) {
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(at),
                v.begin() + static_cast<std::ptrdiff_t>(last));
        return;
    }
    const std::size_t grown = v.size() + count - common;
    if (grown > v.capacity()) {
        // A few rows more at a time: a little room for the next ones rather
        // than twice the copy's size, which stays for the whole run.
        v.reserve(grown + grown / 16);
    }
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(at),
             from + static_cast<std::ptrdiff_t>(common), to);
}

// The rows [first, last) of `keys` (ascending) whose keys lie in the span's
// ranges, and the first key past it.
struct SpanRows
{
    std::size_t first = 0;
    std::size_t last = 0;
    uint64_t high = 0;
};
inline SpanRows RowsInSpan(const std::vector<uint32_t>& keys, const RangeSpan& span)
{
    const uint64_t low = uint64_t{span.first} * RangeSize;
    const uint64_t high = (uint64_t{span.last} + 1) * RangeSize;
    auto below = [](uint32_t key, uint64_t bound) { return key < bound; };
    const auto first = std::lower_bound(keys.begin(), keys.end(), low, below);
    const auto last = std::lower_bound(first, keys.end(), high, below);
    return {static_cast<std::size_t>(first - keys.begin()),
            static_cast<std::size_t>(last - keys.begin()), high};
}

// After a run that grew by `grown` (modulo 2^32, which a shrink wraps back
// within range), the ends from `from` on lie as much further.
inline void ShiftEnds(std::vector<uint32_t>& ends, std::size_t from, uint32_t grown)
{
    if (grown != 0) {
        for (auto end = ends.begin() + static_cast<std::ptrdiff_t>(from); end != ends.end();
             ++end) {
            *end += grown;
        }
    }
}
