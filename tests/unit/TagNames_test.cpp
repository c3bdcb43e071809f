/*
 * Tests that a table of tag names changed by Splice ends up with the rows it should hold. A plain
 * vector of rows serves as the truth: Splice is handed only those of its rows that lie in the
 * changed spans, and ExpectHolds compares the whole table with the vector. Rows outside the spans
 * must therefore survive from before.
 */
#include "engine/RangeFingerprints.h"
#include "engine/TagNames.h"

#include "unit/SpanRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Plain = std::vector<std::pair<uint32_t, std::string>>;

Plain PlainOf(const std::vector<TagRow>& rows)
{
    Plain plain;
    for (const TagRow& row : rows) {
        plain.emplace_back(row.id, row.name);
    }
    return plain;
}

// Checks the rows in order, then the lookups against them. A failed ASSERT leaves only this
// function, so the calling test goes on.
void ExpectHolds(const TagNames& names, const std::vector<TagRow>& expected)
{
    Plain held;
    for (std::size_t k = 0; k < names.Rows(); ++k) {
        held.emplace_back(names.IdAt(k), std::string(names.NameAt(k)));
    }
    ASSERT_EQ(held, PlainOf(expected));
    // The table by id gives each id's rows as the search does.
    const std::vector<uint32_t> byId = names.FirstRowsById();
    for (std::size_t id = 0; id + 1 < byId.size(); ++id) {
        const uint32_t wanted = static_cast<uint32_t>(id);
        ASSERT_EQ(byId[id], names.FirstAtLeast(wanted)) << id;
        ASSERT_EQ(byId[id + 1], names.FirstAtLeast(wanted + 1)) << id;
    }
    // The table has an entry for each id from 0 to the last and one for the end: a last id of 5
    // makes 7 entries. Larger ids are left out, as a far id may go without a table.
    if (names.Rows() > 0 && names.IdAt(names.Rows() - 1) < 100000) {
        EXPECT_EQ(byId.size(), names.IdAt(names.Rows() - 1) + 2u);
    }
    // Rows that share an id must all lead to the first of them: with ids 1, 5, 5, 9 the row at 2
    // gives 1.
    for (std::size_t k = 0; k < names.Rows(); ++k) {
        const std::size_t first = names.FirstAtLeast(names.IdAt(k));
        EXPECT_TRUE(first <= k && names.IdAt(first) == names.IdAt(k) &&
                    (first == 0 || names.IdAt(first - 1) < names.IdAt(k)));
    }
}

// Hides the header's template from ordinary lookup; the call with three arguments still reaches it
// through the namespace of the argument types.
std::vector<TagRow> WithinSpans(const std::vector<TagRow>& after,
                                const std::vector<RangeSpan>& spans)
{
    return WithinSpans(after, spans, [](const TagRow& row) { return row.id; });
}

constexpr uint32_t R = RangeSize;

// The spans must cover all that differs between `before` and `after`, since Splice is told of
// nothing else.
struct SpliceCase
{
    const char* name;
    std::vector<TagRow> before;
    std::vector<TagRow> after;
    std::vector<RangeSpan> spans;
};

TEST(TagNames, SpliceOfSpansGivesTheNamesAsTheyAreAfter)
{
    const std::vector<TagRow> three = {{1, "ui"}, {R + 5, "database"}, {2 * R, "x"}};
    const SpliceCase cases[] = {
        {"a longer name in the middle",
         three,
         {{1, "ui"}, {R + 5, "database-layer"}, {2 * R, "x"}},
         {{1, 1}}},
        {"a shorter name first", three, {{1, "u"}, {R + 5, "database"}, {2 * R, "x"}}, {{0, 0}}},
        {"a second name for an id, and an empty one",
         three,
         {{1, "ui"}, {R + 5, ""}, {R + 5, "database"}, {R + 5, "db"}, {2 * R, "x"}},
         {{1, 1}}},
        {"a tag gone", three, {{1, "ui"}, {2 * R, "x"}}, {{1, 1}}},
        {"new tags after the last",
         three,
         {{1, "ui"}, {R + 5, "database"}, {2 * R, "x"}, {7 * R, "new"}, {7 * R + 1, "newer"}},
         {{7, 7}}},
        {"two spans, one grows, one shrinks",
         three,
         {{1, "user interface"}, {R + 5, "database"}, {2 * R + 3, ""}},
         {{0, 0}, {2, 2}}},
        {"an id far beyond the others: no table by id",
         three,
         {{1, "ui"}, {R + 5, "database"}, {2 * R, "x"}, {4000000000u, "far"}},
         {{RangeOf(4000000000u), RangeOf(4000000000u)}}},
        {"everything gone", three, {}, {{0, 2}}},
        {"into an empty copy", {}, three, {{0, 2}}},
    };
    for (const SpliceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TagNames names(c.before);
        ExpectHolds(names, c.before);
        // A span without fresh rows means its old rows go: for "a tag gone", {1, 1} selects
        // nothing from `after`, and the row at R + 5 must vanish.
        names.Splice(WithinSpans(c.after, c.spans), c.spans);
        ExpectHolds(names, c.after);
    }
}

// Random renames, a few spans at a time (in place) and many (merged anew).
TEST(TagNames, RandomRenamesOfFewAndManySpansKeepTheNames)
{
    std::mt19937 random(7);
    // Each id gets zero to two names, so some ids are missing and others repeat. The 'c' name is
    // made before the 'b' name, hence the sort.
    auto make = [&](uint32_t first, uint32_t count) {
        std::vector<TagRow> made;
        for (uint32_t id = first; id < first + count; ++id) {
            for (uint32_t names = random() % 3; names > 0; --names) {
                made.push_back({id, std::string(random() % 20, static_cast<char>('a' + names))});
            }
        }
        std::sort(made.begin(), made.end(), [](const TagRow& a, const TagRow& b) {
            return a.id != b.id ? a.id < b.id : a.name < b.name;
        });
        return made;
    };
    std::vector<TagRow> rows = make(0, 30 * R);
    TagNames names(rows);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int count = round % 2 == 0 ? 1 + static_cast<int>(random() % 8) : 9 + round;
        std::vector<uint32_t> ranges;
        for (int k = 0; k < count; ++k) {
            // The rows start out in ranges 0 to 29, so 30 to 33 add ids past the end.
            ranges.push_back(static_cast<uint32_t>(random() % 34));
        }
        std::sort(ranges.begin(), ranges.end());
        ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end());
        const std::vector<RangeSpan> spans = SpansOf(ranges);
        std::vector<TagRow> after;
        for (const TagRow& row : rows) {
            if (WithinSpans({row}, spans).empty()) {
                after.push_back(row);
            }
        }
        for (const RangeSpan& span : spans) {
            const std::vector<TagRow> fresh =
                make(span.first * R, (span.last - span.first + 1) * R);
            after.insert(after.end(), fresh.begin(), fresh.end());
        }
        // Spans cover whole ranges, so an id's rows are all kept or all made anew, and a stable
        // sort by id leaves their order by name intact.
        std::stable_sort(after.begin(), after.end(),
                         [](const TagRow& a, const TagRow& b) { return a.id < b.id; });
        names.Splice(WithinSpans(after, spans), spans);
        rows = after;
        ExpectHolds(names, rows);
    }
}

} // namespace
