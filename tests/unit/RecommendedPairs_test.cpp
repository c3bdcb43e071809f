/*
 * Holds RecommendedPairs to a std::set given the same pairs: each insert goes to both, then
 * ExpectSameAs compares them. Every edge pair gets a round of its own with a new table, first as
 * the sole entry, then among thousands.
 */
#include "storage/RecommendedPairs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <utility>

namespace {

using Pair = std::pair<int32_t, int32_t>;

constexpr int32_t Lowest = std::numeric_limits<int32_t>::min();
constexpr int32_t Highest = std::numeric_limits<int32_t>::max();

// Ids at the edges of their range: (-1, -1) is the one pair whose 64-bit key
// has every bit set, the pattern of a free slot.
const Pair EdgePairs[] = {{-1, -1}, {-1, 0},           {0, -1},       {0, 0},
                          {1, 1},   {Lowest, Highest}, {Highest, -1}, {Lowest, Lowest}};

// Membership is checked for the edge pairs and the expected ones; any other pair wrongly held
// shows only through Size().
void ExpectSameAs(const RecommendedPairs& pairs, const std::set<Pair>& expected)
{
    EXPECT_EQ(pairs.Size(), expected.size());
    for (const Pair& pair : EdgePairs) {
        EXPECT_EQ(pairs.Contains(pair.first, pair.second), expected.count(pair) > 0)
            << pair.first << ", " << pair.second;
    }
    for (const Pair& pair : expected) {
        EXPECT_TRUE(pairs.Contains(pair.first, pair.second)) << pair.first << ", " << pair.second;
    }
}

TEST(RecommendedPairs, EdgeIdsAloneAndAmongManyAsASetHoldsThem)
{
    for (const Pair& first : EdgePairs) {
        SCOPED_TRACE(std::to_string(first.first) + ", " + std::to_string(first.second));
        RecommendedPairs pairs;
        std::set<Pair> expected;
        // Still empty: (-1, -1) must be absent although free slots carry its pattern.
        ExpectSameAs(pairs, expected);
        // Alone, and inserted twice.
        pairs.Insert(first.first, first.second);
        // The repeat must leave Size() at 1.
        pairs.Insert(first.first, first.second);
        expected.insert(first);
        ExpectSameAs(pairs, expected);
        // Among many, through several growths of the table.
        std::mt19937 random(static_cast<uint32_t>(first.first ^ first.second));
        // Starts below zero so that random pairs can also have negative ids.
        std::uniform_int_distribution<int32_t> id(-4, 4000);
        for (int n = 0; n < 5000; ++n) {
            const Pair pair{id(random), id(random)};
            pairs.Insert(pair.first, pair.second);
            expected.insert(pair);
        }
        // Inserts `first` a third time, now after the growths, so a copy lost or doubled by
        // rehashing shows.
        for (const Pair& pair : EdgePairs) {
            pairs.Insert(pair.first, pair.second);
            expected.insert(pair);
        }
        ExpectSameAs(pairs, expected);
    }
}

} // namespace
