/*
 * Tests a list of key and value texts with rows numbered from 1: appending, copying, moving,
 * batches of edits, and the memory it holds. ListOf builds lists and RowsOf reads them back, so
 * contents are compared as plain vectors of pairs. Edits are gathered first and take effect
 * together in Apply, their row numbers meaning the rows before the batch. The last test replays
 * random batches on a plain vector and on the list side by side.
 */
#include "engine/TaggedBugList.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Reads every row through both pairs of accessors, so each comparison of contents also checks that
// they agree.
Rows RowsOf(const TaggedBugList& list)
{
    Rows rows;
    for (int row = 1; row <= list.Count(); ++row) {
        EXPECT_EQ(list.Key(row), list.KeyAt(row));
        EXPECT_EQ(list.Value(row), list.ValueAt(row));
        rows.emplace_back(list.Key(row), list.Value(row));
    }
    return rows;
}

TaggedBugList ListOf(const Rows& rows)
{
    TaggedBugList list;
    for (const auto& [key, value] : rows) {
        list.Append(key, value);
    }
    return list;
}

// Texts at the edges of the record's length bytes and beyond.
const Rows Awkward = {
    {"1", " a b "},
    {"", ""},
    {"2", "key=value == "},
    {"2", std::string("nul\0inside", 10)},
    {"3", std::string(127, 'x')},
    {"4", std::string(128, 'y')},
    {std::string(200, '9'), std::string(16383, 'z')},
    {"5", std::string(16384, 'w')},
    {"6", std::string(80 * 1024 + 7, '\xff')},
    {"1", " a b "},
};

TEST(TaggedBugListTest, RowsReadBackByteForByteInAppendOrder)
{
    const TaggedBugList list = ListOf(Awkward);
    ASSERT_EQ(list.Count(), static_cast<int>(Awkward.size()));
    EXPECT_EQ(RowsOf(list), Awkward);
    // Rows run from 1 to Count(), so with the ten rows here 0, -1 and 11 must throw.
    for (const int row : {0, -1, list.Count() + 1}) {
        EXPECT_THROW(list.KeyAt(row), std::out_of_range) << row;
        EXPECT_THROW(list.Value(row), std::out_of_range) << row;
    }
    EXPECT_EQ(TaggedBugList().Count(), 0);
}

TEST(TaggedBugListTest, OnlyAnUntouchedListKeepsItsMaking)
{
    // Source and changes are set after the appends, since an Append puts both back to nothing.
    auto made = [] {
        TaggedBugList list = ListOf(Awkward);
        list.SetSource(7);
        list.SetChanges({3, {1, 2}});
        return list;
    };
    const TaggedBugList copy = made();
    EXPECT_EQ(copy.Source(), 7u);
    EXPECT_EQ(copy.ChangesSince().from, 3u);

    TaggedBugList from = made();
    TaggedBugList to(std::move(from));
    EXPECT_EQ(to.Source(), 7u);
    EXPECT_EQ(RowsOf(to), Awkward);
    EXPECT_EQ(from.Count(), 0); // what a move leaves
    EXPECT_EQ(from.Source(), 0u);
    EXPECT_TRUE(from.ChangesSince().bugIds.empty());
    from = std::move(to);
    EXPECT_EQ(RowsOf(from), Awkward);
    EXPECT_EQ(to.Count(), 0);
    EXPECT_EQ(to.Source(), 0u);

    struct Case
    {
        const char* what;
        void (*edit)(TaggedBugList&);
    };
    // Each edit must drop the source and the changes, even an Apply with no edits in it.
    const Case cases[] = {
        {"append", [](TaggedBugList& list) { list.Append("9", " t "); }},
        {"clear", [](TaggedBugList& list) { list.Clear(); }},
        {"no edits", [](TaggedBugList& list) { list.Apply({}); }},
        {"a set row",
         [](TaggedBugList& list) {
             TaggedBugList::Edits edits;
             edits.Set(1, " other ");
             list.Apply(edits);
         }},
    };
    for (const Case& c : cases) {
        TaggedBugList list = made();
        c.edit(list);
        EXPECT_EQ(list.Source(), 0u) << c.what;
        EXPECT_EQ(list.ChangesSince().from, 0u) << c.what;
        EXPECT_TRUE(list.ChangesSince().bugIds.empty()) << c.what;
    }
}

// Apply must take all of a batch or none: a row number outside the list raises out_of_range, two
// edits of one row invalid_argument, and either way the rows read as before, untouched by valid
// edits in the same batch.
TEST(TaggedBugListTest, EditsNamingNoRowOrOneRowTwiceLeaveTheListAsItWas)
{
    struct Case
    {
        const char* what;
        void (*edits)(TaggedBugList::Edits&, int count);
        bool outOfRange;
    };
    // Insert takes one row number more than Set and Remove: with ten rows, 11 adds at the end and
    // 12 is the first that must throw.
    const Case cases[] = {
        {"row 0 set", [](TaggedBugList::Edits& e, int) { e.Set(0, "x"); }, true},
        {"row past the end removed", [](TaggedBugList::Edits& e, int n) { e.Remove(n + 1); }, true},
        {"insert past the end", [](TaggedBugList::Edits& e, int n) { e.Insert(n + 2, "k", "v"); },
         true},
        {"set twice",
         [](TaggedBugList::Edits& e, int) {
             e.Set(2, "x");
             e.Set(2, "y");
         },
         false},
        {"set and removed, valid edits besides",
         [](TaggedBugList::Edits& e, int) {
             e.Insert(1, "k", "v");
             e.Remove(3);
             e.Set(1, "x");
             e.Set(3, "y");
         },
         false},
    };
    for (const Case& c : cases) {
        TaggedBugList list = ListOf(Awkward);
        list.SetSource(5);
        TaggedBugList::Edits edits;
        c.edits(edits, list.Count());
        if (c.outOfRange) {
            EXPECT_THROW(list.Apply(edits), std::out_of_range) << c.what;
        } else {
            EXPECT_THROW(list.Apply(edits), std::invalid_argument) << c.what;
        }
        EXPECT_EQ(RowsOf(list), Awkward) << c.what;
    }
}

// The list is kept between ticks: what it holds beyond its rows is memory
// resident for nothing.
TEST(TaggedBugListTest, KeepsLittleMemoryBeyondItsRows)
{
    TaggedBugList list;
    for (int i = 0; i < 20000; ++i) {
        list.Append(std::to_string(100000 + i), " tag" + std::to_string(i % 97) + " other ");
    }
    // Allows a sixteenth over the store plus 64 bytes: a store of 160000 bytes may hold up to
    // 170064.
    const auto near = [&list] { return list.HeldBytes() <= list.StoreBytes() * 17 / 16 + 64; };
    list.Trim();
    EXPECT_TRUE(near()) << list.HeldBytes() << " for " << list.StoreBytes();
    // Edits that outgrow the room grow the store by a little, not twice over.
    for (int row = 1; row <= 2000; ++row) {
        TaggedBugList::Edits edits;
        edits.Set(row, std::string(40, 'x'));
        edits.Insert(row, "1", " new ");
        list.Apply(edits);
        ASSERT_TRUE(near()) << "row " << row << ": " << list.HeldBytes() << " for "
                            << list.StoreBytes();
    }
    const TaggedBugList copy = list;
    list = TaggedBugList();
    EXPECT_EQ(list.HeldBytes(), 0u) << "a list assigned an empty one gives back its memory";
    list = copy;
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// Rounds of random edits, each compared with a list appended anew from the
// rows it should hold; enough of them that the store is compacted many times.
TEST(TaggedBugListTest, RandomEditsMatchAListBuiltAnew)
{
    for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto pick = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        // One text in ten has 100 to 20000 bytes, the others at most 40, and any byte value can
        // occur, zero included.
        auto text = [&] {
            // Mostly short tag texts, now and then one across a length byte.
            const int size = pick(0, 9) == 0 ? pick(100, 20000) : pick(0, 40);
            std::string t(static_cast<std::size_t>(size), ' ');
            for (char& c : t) {
                c = static_cast<char>(pick(0, 255));
            }
            return t;
        };
        Rows rows;
        for (int i = 0; i < 200; ++i) {
            rows.emplace_back(std::to_string(i), text());
        }
        TaggedBugList list = ListOf(rows);
        for (int round = 0; round < 300; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const int count = static_cast<int>(rows.size());
            // At most one set or removal per row, inserts anywhere.
            std::vector<int> kinds(static_cast<std::size_t>(count) + 1, 0); // 1 set, 2 removed
            // Entry i holds what goes in before row i + 1, so the last entry is for additions at
            // the end; `kinds` and `values` are indexed by the row number itself.
            std::vector<Rows> inserts(static_cast<std::size_t>(count) + 1);
            std::vector<std::string> values(static_cast<std::size_t>(count) + 1);
            TaggedBugList::Edits edits;
            const bool reshape = pick(0, 2) == 0;
            for (int n = pick(0, 6); n > 0; --n) {
                // About one round in three mixes sets, removals and inserts; the others only set.
                // An empty list has no row to set or remove and gets inserts only.
                const int what = count == 0 ? 2 : reshape ? pick(0, 2) : 0;
                const int row = pick(1, count + (what == 2 ? 1 : 0));
                if (what == 2) {
                    const std::string key = std::to_string(pick(0, 999));
                    const std::string value = text();
                    edits.Insert(row, key, value);
                    inserts[static_cast<std::size_t>(row - 1)].emplace_back(key, value);
                } else if (kinds[static_cast<std::size_t>(row)] == 0) {
                    // Marks the row so that later draws pass it over, as naming it twice would
                    // make Apply throw. Adding 1 turns the drawn 0 and 1 into kinds 1 and 2.
                    kinds[static_cast<std::size_t>(row)] = what + 1;
                    if (what == 0) {
                        values[static_cast<std::size_t>(row)] = text();
                        edits.Set(row, values[static_cast<std::size_t>(row)]);
                    } else {
                        edits.Remove(row);
                    }
                }
            }
            list.Apply(edits);
            Rows expected;
            // Takes what was inserted before each old row, then the row itself unless removed.
            // With three rows, an insert at 2, row 2 removed and row 3 set, this gives row 1, the
            // new row, and row 3 with its old key and new value. The step to count + 1 collects
            // the inserts at the end.
            for (int row = 1; row <= count + 1; ++row) {
                const auto at = static_cast<std::size_t>(row);
                expected.insert(expected.end(), inserts[at - 1].begin(), inserts[at - 1].end());
                if (row > count || kinds[at] == 2) {
                    continue;
                }
                expected.emplace_back(rows[at - 1].first,
                                      kinds[at] == 1 ? values[at] : rows[at - 1].second);
            }
            rows = std::move(expected);
            ASSERT_EQ(RowsOf(list), RowsOf(ListOf(rows)));
            // Garbage is given back: the store stays near what its rows hold.
            std::size_t held = 0;
            // Each row may cost 10 bytes beyond its texts, and the whole a quarter more: 1000
            // bytes counted allow a store of 1250.
            for (const auto& [key, value] : rows) {
                held += key.size() + value.size() + 6 + 4;
            }
            ASSERT_LE(list.StoreBytes(), held + held / 4);
        }
        // A copy of an edited list is a list of its own.
        TaggedBugList copy = list;
        TaggedBugList::Edits edits;
        // Changing the copy must not show in `list`, as it would if the two wrote to one store.
        edits.Set(1, "changed");
        copy.Apply(edits);
        EXPECT_EQ(RowsOf(list), rows);
    }
}

} // namespace
