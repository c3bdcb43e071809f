/*
 * Checks that a BugTagPairs still holds the right (bug, tag) rows after edits, by making the same
 * edits to a plain sorted vector. Splice swaps whole ranges of bugs, Replace the tags of single
 * named bugs. The expected rows are worked out first, then the table is edited, and ExpectHolds
 * reads it back in several ways. Rows must be in order of bug and then tag before they are
 * compared.
 */
#include "engine/BugTagPairs.h"
#include "engine/RangeFingerprints.h"

#include "unit/SpanRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Plain = std::vector<std::pair<uint32_t, uint32_t>>;

Plain PlainOf(const std::vector<BugTagRow>& rows)
{
    Plain plain;
    for (const BugTagRow& row : rows) {
        plain.emplace_back(row.bug, row.tag);
    }
    return plain;
}

// Collects the rows in the order EachRow walks them, so comparing them with the expected rows
// checks that order as well.
Plain RowsOf(const BugTagPairs& pairs)
{
    Plain rows;
    pairs.EachRow([&](uint32_t bug, uint32_t tag) { rows.emplace_back(bug, tag); });
    return rows;
}

// Every way of seeing the rows agrees with the plain rows: the walk, the
// runs of each bug, the search by id and the fingerprints.
void ExpectHolds(const BugTagPairs& pairs, const std::vector<BugTagRow>& expected)
{
    ASSERT_EQ(RowsOf(pairs), PlainOf(expected));
    EXPECT_EQ(pairs.Rows(), expected.size());
    Plain runs;
    for (std::size_t k = 0; k < pairs.Bugs(); ++k) {
        // A bug without tags must not be listed, so no run may be empty.
        ASSERT_LT(pairs.TagsBegin(k), pairs.TagsEnd(k)) << "bug " << pairs.BugAt(k);
        if (k > 0) {
            ASSERT_LT(pairs.BugAt(k - 1), pairs.BugAt(k));
        }
        for (const uint32_t* tag = pairs.TagsBegin(k); tag != pairs.TagsEnd(k); ++tag) {
            runs.emplace_back(pairs.BugAt(k), *tag);
        }
        EXPECT_EQ(pairs.FirstBugAtLeast(pairs.BugAt(k)), k);
    }
    // The runs put end to end must give the rows again: an overlap or a gap between runs would
    // show here even if the walk is right.
    EXPECT_EQ(runs, PlainOf(expected));
    EXPECT_EQ(FingerprintsOf(pairs), FingerprintsOf(expected));
}

// The server's answer for the spans: the rows of `after` within them.
std::vector<BugTagRow> WithinSpans(const std::vector<BugTagRow>& after,
                                   const std::vector<RangeSpan>& spans)
{
    return WithinSpans(after, spans, [](const BugTagRow& row) { return row.bug; });
}

constexpr uint32_t R = RangeSize;

struct SpliceCase
{
    const char* name;
    std::vector<BugTagRow> before;
    std::vector<BugTagRow> after;
    std::vector<RangeSpan> spans; // at least the ranges where before and after differ
};

TEST(BugTagPairs, SpliceOfSpansGivesTheRowsAsTheyAreAfter)
{
    const std::vector<BugTagRow> three = {
        {1, 5}, {1, 9}, {R + 2, 3}, {2 * R + 7, 1}, {2 * R + 7, 2}};
    // In "two spans" bug 1 gains a tag and bug 2 * R + 7 loses one: the total stays five, while
    // the row of bug R + 2 between them comes one place later. In the last case UINT32_MAX + 1
    // would wrap to 0, so no uint32_t can hold an end one past the last id.
    const SpliceCase cases[] = {
        {"a tag added to a bug in the middle",
         three,
         {{1, 5}, {1, 9}, {R + 2, 3}, {R + 2, 4}, {2 * R + 7, 1}, {2 * R + 7, 2}},
         {{1, 1}}},
        {"a tag removed from the first bug",
         three,
         {{1, 9}, {R + 2, 3}, {2 * R + 7, 1}, {2 * R + 7, 2}},
         {{0, 0}}},
        {"a bug's last tag removed: the bug is gone",
         three,
         {{1, 5}, {1, 9}, {2 * R + 7, 1}, {2 * R + 7, 2}},
         {{1, 1}}},
        {"a new bug in a range with none",
         three,
         {{1, 5}, {1, 9}, {R + 2, 3}, {2 * R + 7, 1}, {2 * R + 7, 2}, {5 * R, 8}},
         {{5, 5}}},
        {"a new bug before the first", {{R, 1}}, {{3, 2}, {3, 4}, {R, 1}}, {{0, 0}}},
        {"bugs replaced by others in the same range",
         three,
         {{1, 5}, {1, 9}, {R + 1, 6}, {R + 900, 6}, {R + 900, 7}, {2 * R + 7, 1}, {2 * R + 7, 2}},
         {{1, 1}}},
        {"a span over several ranges, one grows, one shrinks",
         three,
         {{1, 5}, {1, 7}, {1, 9}, {1, 11}, {2 * R + 7, 2}},
         {{0, 2}}},
        {"two spans, the first grows, the second shrinks",
         three,
         {{1, 5}, {1, 6}, {1, 9}, {R + 2, 3}, {2 * R + 7, 2}},
         {{0, 0}, {2, 2}}},
        {"a span that changes nothing", three, three, {{1, 1}}},
        {"everything gone", three, {}, {{0, 2}}},
        {"into an empty copy", {}, three, {{0, 2}}},
        {"ids at the top of the id range",
         {{1, 1}, {UINT32_MAX - 1, 2}},
         {{1, 1}, {UINT32_MAX - 1, 2}, {UINT32_MAX, 3}},
         {{RangeOf(UINT32_MAX), RangeOf(UINT32_MAX)}}},
    };
    for (const SpliceCase& c : cases) {
        SCOPED_TRACE(c.name);
        BugTagPairs pairs(c.before);
        ExpectHolds(pairs, c.before);
        pairs.Splice(WithinSpans(c.after, c.spans), c.spans);
        ExpectHolds(pairs, c.after);
    }
}

// Random edits of a copy, a few spans at a time (spliced in place) and many
// (merged anew), in turn on the same copy.
TEST(BugTagPairs, RandomEditsOfFewAndManySpansKeepTheRows)
{
    std::mt19937 random(23);
    std::vector<BugTagRow> rows;
    // Makes rows in order of bug and then tag for `bugs` ids from `firstBug` on; about a third of
    // the ids get none.
    auto make = [&](uint32_t bugs, uint32_t firstBug) {
        std::vector<BugTagRow> made;
        for (uint32_t bug = firstBug; bug < firstBug + bugs; ++bug) {
            if (random() % 3 == 0) {
                continue;
            }
            // Starting at 4 or below gives the bug at least one tag, and steps of 1 or more rule
            // out repeats: a start of 3 with steps of 15 gives 3, 18 and 33, as 48 is past the
            // limit.
            for (uint32_t tag = 1 + random() % 4; tag < 40; tag += 1 + random() % 15) {
                made.push_back({bug, tag});
            }
        }
        return made;
    };
    rows = make(40 * R, 0);
    BugTagPairs pairs(rows);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<RangeSpan> spans;
        const int count = round % 2 == 0 ? 1 + static_cast<int>(random() % 8) : 9 + round;
        for (int k = 0; k < count; ++k) {
            // Ranges 0 to 39 are filled at the start, but spans can reach range 45, so bugs are
            // also added past the end.
            const uint32_t first = static_cast<uint32_t>(random() % 45);
            spans.push_back({first, first + static_cast<uint32_t>(random() % 2)});
        }
        std::sort(spans.begin(), spans.end(),
                  [](const RangeSpan& a, const RangeSpan& b) { return a.first < b.first; });
        std::vector<RangeSpan> merged;
        for (const RangeSpan& span : spans) {
            // Spans that overlap or touch become one: {3, 4} and {5, 5} give {3, 5}. This relies
            // on the order by first range. The max is needed because a later span can end earlier,
            // as {3, 3} after {3, 4}.
            if (!merged.empty() && span.first <= merged.back().last + 1) {
                merged.back().last = std::max(merged.back().last, span.last);
            } else {
                merged.push_back(span);
            }
        }
        std::vector<BugTagRow> after;
        for (const BugTagRow& row : rows) {
            if (WithinSpans({row}, merged).empty()) {
                after.push_back(row);
            }
        }
        for (const RangeSpan& span : merged) {
            const uint32_t bugs = (span.last - span.first + 1) * R;
            // Sparser or denser than before, so that spans grow and shrink.
            std::vector<BugTagRow> fresh = make(bugs, span.first * R);
            // Drops about one row in four; a bug that loses its last tag here is gone from the
            // table.
            fresh.erase(std::remove_if(fresh.begin(), fresh.end(),
                                       [&](const BugTagRow&) { return random() % 4 == 0; }),
                        fresh.end());
            after.insert(after.end(), fresh.begin(), fresh.end());
        }
        std::sort(after.begin(), after.end(), [](const BugTagRow& a, const BugTagRow& b) {
            return a.bug != b.bug ? a.bug < b.bug : a.tag < b.tag;
        });
        pairs.Splice(WithinSpans(after, merged), merged);
        rows = after;
        ExpectHolds(pairs, rows);
    }
}

// Bugs replaced one by one, as the journal names them: their runs grow,
// shrink, go and come, at the ends of the table too; the fingerprints
// folded along with them are those of the rows after.
TEST(BugTagPairs, ReplaceOfNamedBugsKeepsTheRowsAndFoldedFingerprints)
{
    std::mt19937 random(29);
    std::vector<BugTagRow> rows;
    // Ids 0 to 4 are left free, so that new bugs can come before the first.
    for (uint32_t bug = 5; bug < 3 * R; ++bug) {
        if (random() % 3 != 0) {
            for (uint32_t tag = 1 + random() % 4; tag < 40; tag += 1 + random() % 15) {
                rows.push_back({bug, tag});
            }
        }
    }
    BugTagPairs pairs(rows);
    std::vector<RangeFingerprint> folded = FingerprintsOf(rows);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<uint32_t> ids;
        for (int k = 1 + static_cast<int>(random() % 10); k > 0; --k) {
            ids.push_back(static_cast<uint32_t>(random() % (3 * R + 20)));
        }
        if (round % 5 == 0) {
            ids.push_back(0); // before the first bug
        }
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        auto named = [&](uint32_t id) { return std::binary_search(ids.begin(), ids.end(), id); };
        std::vector<BugTagRow> after;
        // All old rows of a named bug leave, whichever tags it gets back: Replace sets a bug's
        // whole run, not single tags.
        std::vector<BugTagRow> gone;
        for (const BugTagRow& row : rows) {
            (named(row.bug) ? gone : after).push_back(row);
        }
        std::vector<BugTagRow> fresh;
        for (const uint32_t id : ids) {
            // The chance to stop is drawn before the first tag too, so about a third of the named
            // bugs get no row and must be gone after Replace.
            for (uint32_t tag = 1 + random() % 30; tag < 40 && random() % 3 != 0;
                 tag += 1 + random() % 8) {
                fresh.push_back({id, tag});
            }
        }
        after.insert(after.end(), fresh.begin(), fresh.end());
        std::sort(after.begin(), after.end(), [](const BugTagRow& a, const BugTagRow& b) {
            return a.bug != b.bug ? a.bug < b.bug : a.tag < b.tag;
        });
        // `ids` names the bugs without fresh rows as well, as nothing else tells the table to drop
        // them.
        pairs.Replace(ids, fresh);
        FoldRows(folded, gone, -1);
        FoldRows(folded, fresh, +1);
        rows = after;
        ExpectHolds(pairs, rows);
        // `folded` is carried from round to round and compared here with fingerprints computed
        // anew from the rows.
        ASSERT_EQ(folded, FingerprintsOf(rows));
    }
}

} // namespace
