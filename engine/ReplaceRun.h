#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>

// Sets v[first, last) to [from, to), moving the tail as needed: the runs of
// the tracker copy's compact tables, replaced where they are.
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
