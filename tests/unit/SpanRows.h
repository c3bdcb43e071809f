#pragma once

#include "db/TrackerReads.h"

#include <algorithm>
#include <vector>

// The server's answer for spans of ranges, for tests of the tracker copy's
// tables: the rows of `rows` whose key (`keyOf`) lies in one of them.
template <typename Row, typename KeyOf>
std::vector<Row> WithinSpans(const std::vector<Row>& rows, const std::vector<RangeSpan>& spans,
                             KeyOf keyOf)
{
    std::vector<Row> fresh;
    for (const Row& row : rows) {
        const uint32_t range = RangeOf(keyOf(row));
        if (std::any_of(spans.begin(), spans.end(), [range](const RangeSpan& span) {
                return span.first <= range && range <= span.last;
            })) {
            fresh.push_back(row);
        }
    }
    return fresh;
}
