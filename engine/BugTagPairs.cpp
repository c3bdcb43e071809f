/*
 * Keeps the tags of all bugs in one flat array, cut into runs by the position where each bug's run
 * ends. Splice and Replace change the tags of some bugs, then the matching entries of bugs_ and
 * ends_, and lastly move the ends of the later runs by the growth. Positions are therefore read
 * from ends_ before anything is replaced, and ends_ is right again before the next span or bug is
 * handled. Fresh rows are walked once, forwards, so they and the spans or ids must be ascending.
 */
#include "engine/BugTagPairs.h"

#include "engine/SpanSplice.h"

#include <algorithm>
#include <iterator>

BugTagPairs::BugTagPairs(const std::vector<BugTagRow>& rows)
{
    std::size_t bugs = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        bugs += k == 0 || rows[k].bug != rows[k - 1].bug ? 1 : 0;
    }
    // Sized exactly: kept as it is until the next full read.
    bugs_.reserve(bugs);
    ends_.reserve(bugs);
    tags_.reserve(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // A new bug closes the run before it: rows (3,1), (3,4), (7,2) push the end 2 here at k =
        // 2, and the last end, 3, after the loop. That leaves bugs_ {3, 7}, ends_ {2, 3} and tags_
        // {1, 4, 2}.
        if (k > 0 && rows[k].bug != rows[k - 1].bug) {
            ends_.push_back(static_cast<uint32_t>(k));
        }
        if (k == 0 || rows[k].bug != rows[k - 1].bug) {
            bugs_.push_back(rows[k].bug);
        }
        tags_.push_back(rows[k].tag);
    }
    if (!rows.empty()) {
        ends_.push_back(static_cast<uint32_t>(rows.size()));
    }
}

std::size_t BugTagPairs::FirstBugAtLeast(uint32_t id) const
{
    return static_cast<std::size_t>(std::lower_bound(bugs_.begin(), bugs_.end(), id) -
                                    bugs_.begin());
}

void BugTagPairs::Splice(const std::vector<BugTagRow>& fresh, const std::vector<RangeSpan>& spans)
{
    // For many spans the whole set is merged and rebuilt, instead of moving the tails of three
    // arrays and the later ends for each span.
    if (spans.size() > MaxSpansInPlace) {
        std::vector<BugTagRow> rows;
        rows.reserve(Rows() + fresh.size());
        auto from = fresh.begin();
        EachRow([&](uint32_t bug, uint32_t tag) {
            if (InSpans(RangeOf(bug), spans)) {
                return;
            }
            for (; from != fresh.end() && from->bug < bug; ++from) {
                rows.push_back(*from);
            }
            rows.push_back({bug, tag});
        });
        rows.insert(rows.end(), from, fresh.end());
        *this = BugTagPairs(rows);
        return;
    }
    auto from = fresh.begin();
    std::vector<uint32_t> bugs;
    std::vector<uint32_t> ends;
    std::vector<uint32_t> tags;
    for (const RangeSpan& span : spans) {
        const auto [firstBug, lastBug, high] = RowsInSpan(bugs_, span);
        // Bug positions become row positions here. When the span holds no bugs both are equal, and
        // the fresh rows are simply inserted there.
        const uint32_t firstRow = firstBug == 0 ? 0 : ends_[firstBug - 1];
        const uint32_t lastRow = lastBug == 0 ? 0 : ends_[lastBug - 1];
        bugs.clear();
        ends.clear();
        tags.clear();
        for (; from != fresh.end() && from->bug < high; ++from) {
            if (bugs.empty() || bugs.back() != from->bug) {
                if (!bugs.empty()) {
                    // Ends count from the start of tags_, not of the span, hence the offset by
                    // firstRow.
                    ends.push_back(firstRow + static_cast<uint32_t>(tags.size()));
                }
                bugs.push_back(from->bug);
            }
            tags.push_back(from->tag);
        }
        if (!bugs.empty()) {
            ends.push_back(firstRow + static_cast<uint32_t>(tags.size()));
        }
        ReplaceRun(tags_, firstRow, lastRow, tags.begin(), tags.end());
        ReplaceRun(bugs_, firstBug, lastBug, bugs.begin(), bugs.end());
        ReplaceRun(ends_, firstBug, lastBug, ends.begin(), ends.end());
        // The runs after the span end as many rows later as it grew.
        ShiftEnds(ends_, firstBug + ends.size(),
                  static_cast<uint32_t>(tags.size()) - (lastRow - firstRow));
    }
}

void BugTagPairs::Replace(const std::vector<uint32_t>& ids, const std::vector<BugTagRow>& fresh)
{
    auto from = fresh.begin();
    std::vector<uint32_t> tags;
    for (const uint32_t id : ids) {
        for (; from != fresh.end() && from->bug < id; ++from) {
        }
        tags.clear();
        for (; from != fresh.end() && from->bug == id; ++from) {
            tags.push_back(from->tag);
        }
        const std::size_t k = FirstBugAtLeast(id);
        const bool had = k < Bugs() && bugs_[k] == id;
        // Where the bug's run starts, or where it would start if the bug has no rows yet; last
        // then equals first and nothing is removed.
        const uint32_t first = k == 0 ? 0 : ends_[k - 1];
        const uint32_t last = had ? ends_[k] : first;
        ReplaceRun(tags_, first, last, tags.begin(), tags.end());
        // Unsigned on purpose of the arithmetic: 1 tag in place of 3 gives 2^32 - 2, and adding
        // that to a 32-bit end takes 2 off.
        const uint32_t grown = static_cast<uint32_t>(tags.size()) - (last - first);
        // A bug left without tags loses its entry, as bugs_ lists only bugs with rows. The next
        // bug then stands at k, so the shift starts there.
        if (had && tags.empty()) {
            ReplaceRun(bugs_, k, k + 1, ids.end(), ids.end());
            ReplaceRun(ends_, k, k + 1, ids.end(), ids.end());
            ShiftEnds(ends_, k, grown);
        } else if (had) {
            ShiftEnds(ends_, k, grown);
        } else if (!tags.empty()) {
            // This end already counts the new tags, so the shift starts one bug later.
            const uint32_t end = first + static_cast<uint32_t>(tags.size());
            ReplaceRun(bugs_, k, k, &id, &id + 1);
            ReplaceRun(ends_, k, k, &end, &end + 1);
            ShiftEnds(ends_, k + 1, grown);
        }
    }
}
