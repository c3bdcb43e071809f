/*
 * Makes the same edits to a BugTable and to a plain vector of rows sorted by id, then demands that
 * both hold the same. Splice is given spans of ranges with the rows now in them, Replace single
 * ids with their new rows. The random tests carry a table through their rounds, so an edit starts
 * from the result of the one before. ExpectHolds compares the two by index, by id search and by
 * fingerprints.
 */
#include "engine/BugTable.h"
#include "engine/RangeFingerprints.h"

#include "unit/SpanRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Plain = std::vector<std::tuple<uint32_t, uint32_t, int32_t>>;

Plain PlainOf(const std::vector<BugRow>& rows)
{
    Plain plain;
    for (const BugRow& row : rows) {
        plain.emplace_back(row.id, row.handler, row.status);
    }
    return plain;
}

// Reads the table back by index and holds it against the rows, in order. An ASSERT that fails
// leaves this helper only: the calling test runs on to its next case or round, so SCOPED_TRACE is
// what tells which one failed.
void ExpectHolds(const BugTable& bugs, const std::vector<BugRow>& expected)
{
    std::vector<BugRow> held;
    for (std::size_t k = 0; k < bugs.Size(); ++k) {
        held.push_back(bugs.At(k));
        ASSERT_EQ(bugs.IdAt(k), held.back().id);
        // Searching for an id that is present must give its own index, which holds only while ids
        // ascend without repeats.
        ASSERT_EQ(bugs.FirstAtLeast(bugs.IdAt(k)), k);
    }
    ASSERT_EQ(PlainOf(held), PlainOf(expected));
    EXPECT_EQ(FingerprintsOf(bugs), FingerprintsOf(expected));
}

// Keeps the rows of `after` whose id lies in one of the spans, which is what Splice takes beside
// the spans. The call with a third argument goes to the shared helper, not back here.
std::vector<BugRow> WithinSpans(const std::vector<BugRow>& after,
                                const std::vector<RangeSpan>& spans)
{
    return WithinSpans(after, spans, [](const BugRow& row) { return row.id; });
}

constexpr uint32_t R = RangeSize;

struct SpliceCase
{
    const char* name;
    std::vector<BugRow> before;
    std::vector<BugRow> after;
    // Both ends count: {0, 2} is ranges 0, 1 and 2. Each range where before and after differ must
    // be covered, since Splice gets no rows from elsewhere.
    std::vector<RangeSpan> spans;
};

TEST(BugTable, SpliceOfSpansGivesTheRowsAsTheyAreAfter)
{
    // One bug in each of ranges 0, 1 and 2. The first and last share handler and status, so
    // changing one must leave the other as it is.
    const std::vector<BugRow> three = {{1, 7, 50}, {R + 2, 8, 90}, {2 * R + 7, 7, 50}};
    const SpliceCase cases[] = {
        {"another handler", three, {{1, 7, 50}, {R + 2, 9, 90}, {2 * R + 7, 7, 50}}, {{1, 1}}},
        {"another status, of a kind not seen before",
         three,
         {{1, 7, -3}, {R + 2, 8, 90}, {2 * R + 7, 7, 50}},
         {{0, 0}}},
        {"a bug gone", three, {{1, 7, 50}, {2 * R + 7, 7, 50}}, {{1, 1}}},
        {"new bugs in a range with none and at the end",
         three,
         {{1, 7, 50}, {R + 2, 8, 90}, {2 * R + 7, 7, 50}, {5 * R, 1, 10}, {5 * R + 1, 2, 20}},
         {{5, 5}}},
        {"two spans, one grows, one shrinks",
         three,
         {{1, 7, 50}, {2, 7, 50}, {3, 8, 50}, {R + 2, 8, 90}},
         {{0, 0}, {2, 2}}},
        {"extreme values",
         three,
         {{1, UINT32_MAX, INT32_MIN}, {R + 2, 0, INT32_MAX}, {UINT32_MAX, 7, 50}},
         {{0, 2}, {RangeOf(UINT32_MAX), RangeOf(UINT32_MAX)}}},
        {"everything gone", three, {}, {{0, 2}}},
        {"into an empty table", {}, three, {{0, 2}}},
    };
    for (const SpliceCase& c : cases) {
        SCOPED_TRACE(c.name);
        BugTable bugs(c.before);
        ExpectHolds(bugs, c.before);
        // For "a bug gone" the span {1, 1} yields no rows: the empty list together with the span
        // is what tells the table to drop bug R + 2.
        bugs.Splice(WithinSpans(c.after, c.spans), c.spans);
        ExpectHolds(bugs, c.after);
    }
}

// More (handler, status) kinds than a kind's number holds: the rest are kept
// aside, also through edits of a few spans (in place) and of many (merged).
TEST(BugTable, KindsBeyondTheNumberedOnesAndRandomEditsKeepTheRows)
{
    std::mt19937 random(5);
    std::vector<BugRow> rows;
    for (uint32_t id = 0; id < 100 * R; ++id) {
        if (random() % 5 != 0) {
            // Each handler a kind of its own, in a random order of ids.
            rows.push_back(
                {id, static_cast<uint32_t>(random()), static_cast<int32_t>(random() % 3)});
        }
    }
    BugTable bugs(rows);
    ExpectHolds(bugs, rows);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int count = round % 2 == 0 ? 1 + static_cast<int>(random() % 8) : 9 + round;
        std::vector<uint32_t> ranges;
        for (int k = 0; k < count; ++k) {
            // The starting rows lie in ranges 0 to 99, so 100 to 103 add bugs past the end.
            ranges.push_back(static_cast<uint32_t>(random() % 104));
        }
        std::sort(ranges.begin(), ranges.end());
        ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end());
        const std::vector<RangeSpan> spans = SpansOf(ranges);
        std::vector<BugRow> after;
        for (const BugRow& row : rows) {
            if (WithinSpans({row}, spans).empty()) {
                after.push_back(row);
            }
        }
        for (const RangeSpan& span : spans) {
            for (uint32_t id = span.first * R; id < (span.last + 1) * R; ++id) {
                if (random() % 3 != 0) {
                    // Old kinds and new ones.
                    const uint32_t handler =
                        random() % 2 == 0 ? rows[random() % rows.size()].handler : random();
                    after.push_back({id, handler, static_cast<int32_t>(random() % 3)});
                }
            }
        }
        std::sort(after.begin(), after.end(),
                  [](const BugRow& a, const BugRow& b) { return a.id < b.id; });
        bugs.Splice(WithinSpans(after, spans), spans);
        rows = after;
        ExpectHolds(bugs, rows);
    }
}

// Bugs replaced one by one, as the journal names them: kept, changed, gone
// and new ones, of numbered kinds and of kinds aside; the fingerprints
// folded along with them are those of the rows after.
TEST(BugTable, ReplaceOfNamedBugsKeepsTheRowsAndFoldedFingerprints)
{
    for (const bool manyKinds : {false, true}) {
        SCOPED_TRACE(manyKinds ? "kinds aside" : "few kinds");
        std::mt19937 random(11);
        auto handler = [&] {
            return manyKinds ? static_cast<uint32_t>(random())
                             : 1 + static_cast<uint32_t>(random() % 9);
        };
        std::vector<BugRow> rows;
        for (uint32_t id = 0; id < (manyKinds ? 70 : 3) * R; ++id) {
            if (random() % 5 != 0) {
                rows.push_back({id, handler(), static_cast<int32_t>(random() % 3)});
            }
        }
        BugTable bugs(rows);
        std::vector<RangeFingerprint> folded = FingerprintsOf(rows);
        const uint32_t end = rows.back().id + 50;
        for (int round = 0; round < 30; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            std::vector<uint32_t> ids;
            for (int k = 1 + static_cast<int>(random() % 10); k > 0; --k) {
                ids.push_back(static_cast<uint32_t>(random() % end));
            }
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            auto named = [&](uint32_t id) {
                return std::binary_search(ids.begin(), ids.end(), id);
            };
            std::vector<BugRow> after;
            // A named bug's old row goes here even when the bug comes back below, since its old
            // values must be taken out of the fingerprints.
            std::vector<BugRow> gone;
            for (const BugRow& row : rows) {
                (named(row.id) ? gone : after).push_back(row);
            }
            std::vector<BugRow> fresh;
            for (const uint32_t id : ids) {
                // About one named id in four gets no new row: a bug held under it goes, and an id
                // not held stays absent.
                if (random() % 4 != 0) {
                    fresh.push_back({id, handler(), static_cast<int32_t>(random() % 3)});
                }
            }
            after.insert(after.end(), fresh.begin(), fresh.end());
            std::sort(after.begin(), after.end(),
                      [](const BugRow& a, const BugRow& b) { return a.id < b.id; });
            bugs.Replace(ids, fresh);
            // Folding the old rows out and the new ones in brings the fingerprints up to date.
            // `folded` is not computed afresh between rounds, so an error in one round would stay
            // and show.
            FoldRows(folded, gone, -1);
            FoldRows(folded, fresh, +1);
            rows = after;
            ExpectHolds(bugs, rows);
            ASSERT_EQ(folded, FingerprintsOf(rows));
        }
    }
}

} // namespace
