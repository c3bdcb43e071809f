#include "engine/DiceBounds.h"
#include "engine/ScanIndex.h"
#include "storage/RecommendedPairs.h"
#include "unit/SetSimilarity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace {

// The plain way: every pair in list order, scored on its own.
std::vector<ScanCandidate> PlainScan(const TaggedBugList& own, const TaggedBugList& all,
                                     double threshold, const RecommendedPairs& logged)
{
    std::vector<ScanCandidate> found;
    for (int i = 1; i <= own.Count(); ++i) {
        for (int j = 1; j <= all.Count(); ++j) {
            const int32_t ownId = std::stoi(own.Key(i));
            const int32_t otherId = std::stoi(all.Key(j));
            if (ownId == otherId) {
                continue;
            }
            const double similarity = SetSimilarity(own.Value(i), all.Value(j));
            if (similarity >= threshold && !logged.Contains(ownId, otherId)) {
                found.push_back({i, j, ownId, otherId, similarity});
            }
        }
    }
    return found;
}

// Compares float bits too: == on doubles would let -0/+0 or NaN slip.
void ExpectSame(const std::vector<ScanCandidate>& fast, const std::vector<ScanCandidate>& plain)
{
    ASSERT_EQ(fast.size(), plain.size());
    for (std::size_t k = 0; k < fast.size(); ++k) {
        SCOPED_TRACE("candidate " + std::to_string(k));
        EXPECT_EQ(fast[k].ownRow, plain[k].ownRow);
        EXPECT_EQ(fast[k].otherRow, plain[k].otherRow);
        EXPECT_EQ(fast[k].ownBugId, plain[k].ownBugId);
        EXPECT_EQ(fast[k].otherBugId, plain[k].otherBugId);
        EXPECT_EQ(std::bit_cast<uint64_t>(fast[k].similarity),
                  std::bit_cast<uint64_t>(plain[k].similarity));
    }
}

std::vector<ScanCandidate> FastScan(const ScanIndex& index, double threshold,
                                    const RecommendedPairs& logged, unsigned threads = 1)
{
    const ScanBatch batch = index.FindCandidates(threshold, logged, {}, SIZE_MAX, nullptr, threads);
    EXPECT_TRUE(batch.finished);
    return batch.candidates;
}

// Random trackers with what makes the fast way hard: few tag names, so texts
// repeat and overlap; repeated keys (a bug split over several runs of rows);
// one-byte and empty texts; bytes above 127; now and then a long text.
// A positive `zipf` skews the names' use as real trackers do (rank r in
// proportion to 1 / (r + 1)^zipf): a few texts then stand for a large share of
// the rows, of both lists.
class RandomTracker
{
public:
    explicit RandomTracker(uint32_t seed, double zipf = 0.0) : random_(seed), zipf_(zipf)
    {
        const int names = Pick(3, 40);
        for (int n = 0; n < names; ++n) {
            std::string name;
            const int length = Pick(0, 6);
            for (int c = 0; c < length; ++c) {
                // Mostly a small alphabet, so that bigrams meet; some high bytes.
                name += Pick(0, 9) == 0 ? static_cast<char>(Pick(128, 255))
                                        : static_cast<char>('a' + Pick(0, 5));
            }
            vocabulary_.push_back(name);
            weights_.push_back(std::pow(static_cast<double>(n + 1), -zipf));
        }
    }

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    double Fraction() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }

    std::string Text()
    {
        switch (Pick(0, 19)) {
        case 0:
            return "";
        case 1:
            return std::string(1, static_cast<char>(Pick(0, 255)));
        case 2: {
            // Long enough for many bit planes.
            std::string text = " ";
            for (int n = Pick(50, 400); n > 0; --n) {
                text += static_cast<char>(Pick(0, 255));
            }
            return text;
        }
        default: {
            std::string text = " ";
            for (int n = Pick(1, 4); n > 0; --n) {
                text += vocabulary_[static_cast<std::size_t>(Name())];
                text += ' ';
            }
            return text;
        }
        }
    }

    TaggedBugList List(int rows, int idRange)
    {
        TaggedBugList list;
        for (int row = 0; row < rows; ++row) {
            list.Append(std::to_string(Pick(-3, idRange)), Text());
        }
        return list;
    }

    RecommendedPairs Logged(int count, int idRange)
    {
        RecommendedPairs pairs;
        for (int n = 0; n < count; ++n) {
            pairs.Insert(Pick(-3, idRange), Pick(-3, idRange));
        }
        return pairs;
    }

private:
    int Name()
    {
        if (zipf_ <= 0.0) {
            return Pick(0, static_cast<int>(vocabulary_.size()) - 1);
        }
        return std::discrete_distribution<int>(weights_.begin(), weights_.end())(random_);
    }

    std::mt19937 random_;
    double zipf_;
    std::vector<std::string> vocabulary_;
    std::vector<double> weights_;
};

TEST(LeastCommonBigramsTest, IsTheLeastCountWhoseRoundedScorePasses)
{
    std::mt19937 random(7);
    std::vector<double> thresholds = {0.0, 0.5, 1.0, -1.0, 1.5, 0.8, 0.6, 0.7};
    for (int percent = 1; percent <= 100; ++percent) {
        thresholds.push_back(percent / 100.0);
    }
    for (int n = 0; n < 200; ++n) {
        thresholds.push_back(std::uniform_real_distribution<double>(0.0, 1.0)(random));
    }
    for (const double threshold : thresholds) {
        for (int32_t total = 0; total <= 300; ++total) {
            int32_t expected = Unreachable;
            for (int32_t common = 0; common <= total / 2; ++common) {
                if (static_cast<double>(DiceOf(common, total)) >= threshold) {
                    expected = common;
                    break;
                }
            }
            ASSERT_EQ(LeastCommonBigrams(total, threshold), expected)
                << "total " << total << " threshold " << threshold;
        }
    }
    // Sets of 3 and 2 bigrams sharing 2 score exactly 0.8: they pass at 80 %.
    EXPECT_EQ(LeastCommonBigrams(5, 0.8), 2);
    // 7 of 20 is held just below 0.7, 3 of 10 just above 0.6.
    EXPECT_EQ(LeastCommonBigrams(20, 0.7), 8);
    EXPECT_EQ(LeastCommonBigrams(10, 0.6), 3);
}

// Seeds 1-150 draw names evenly; 151-250 with the skew of real trackers.
double ZipfOf(uint32_t seed)
{
    return seed <= 150 ? 0.0 : seed % 2 == 0 ? 0.9 : 1.2;
}

TEST(ScanIndexTest, FindsExactlyThePairsOfThePlainScanOnRandomTrackers)
{
    for (uint32_t seed = 1; seed <= 250; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomTracker tracker(seed, ZipfOf(seed));
        const int idRange = tracker.Pick(2, 60);
        const TaggedBugList own = tracker.List(tracker.Pick(0, 90), idRange);
        const TaggedBugList all = tracker.List(tracker.Pick(0, 120), idRange);
        const RecommendedPairs logged = tracker.Logged(tracker.Pick(0, 200), idRange);
        const ScanIndex index(own, all);

        std::vector<double> thresholds = {0.5, 0.0, tracker.Pick(1, 100) / 100.0,
                                          tracker.Fraction()};
        if (seed <= 2) {
            for (int percent = 1; percent <= 100; ++percent) {
                thresholds.push_back(percent / 100.0);
            }
        }
        for (const double threshold : thresholds) {
            SCOPED_TRACE("threshold " + std::to_string(threshold));
            ExpectSame(FastScan(index, threshold, logged), PlainScan(own, all, threshold, logged));
        }
    }
}

// The worker searches in batches and may be stopped: wherever a batch ends,
// the next one goes on at the pair after it.
TEST(ScanIndexTest, BatchesResumeWhereTheLastOneEnded)
{
    for (uint32_t seed = 200; seed < 250; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomTracker tracker(seed, seed < 230 ? 0.0 : ZipfOf(seed));
        const TaggedBugList own = tracker.List(tracker.Pick(1, 40), 20);
        const TaggedBugList all = tracker.List(tracker.Pick(1, 60), 20);
        const RecommendedPairs logged = tracker.Logged(30, 20);
        const ScanIndex index(own, all);
        const double threshold = tracker.Pick(0, 100) / 100.0;
        const std::size_t limit = static_cast<std::size_t>(tracker.Pick(1, 7));

        std::vector<ScanCandidate> joined;
        ScanPosition position;
        for (int round = 0;; ++round) {
            ASSERT_LT(round, 100000);
            const ScanBatch batch = index.FindCandidates(threshold, logged, position, limit);
            ASSERT_LE(batch.candidates.size(), limit);
            joined.insert(joined.end(), batch.candidates.begin(), batch.candidates.end());
            position = batch.next;
            if (batch.finished) {
                break;
            }
        }
        ExpectSame(joined, PlainScan(own, all, threshold, logged));
    }
}

// A skewed tracker large enough that one text stands for hundreds of rows of
// each list: own rows that share a set share its ordered hits, and sets of many
// rows are ordered through the bit map. Batches end inside such a run of hits.
TEST(ScanIndexTest, SkewedTrackerGivesThePlainScansPairsWholeAndInBatches)
{
    RandomTracker tracker(77, 1.2);
    const TaggedBugList own = tracker.List(150, 3000);
    const TaggedBugList all = tracker.List(3000, 3000);
    const RecommendedPairs logged = tracker.Logged(3000, 3000);
    const ScanIndex index(own, all);
    for (const double threshold : {0.6, 0.35}) {
        SCOPED_TRACE("threshold " + std::to_string(threshold));
        const std::vector<ScanCandidate> plain = PlainScan(own, all, threshold, logged);
        ASSERT_GT(plain.size(), 10000u);
        ExpectSame(FastScan(index, threshold, logged, 2), plain);

        std::vector<ScanCandidate> joined;
        ScanPosition position;
        for (int round = 0;; ++round) {
            ASSERT_LT(round, 1000);
            const ScanBatch batch = index.FindCandidates(threshold, logged, position, 997);
            joined.insert(joined.end(), batch.candidates.begin(), batch.candidates.end());
            position = batch.next;
            if (batch.finished) {
                break;
            }
        }
        ExpectSame(joined, plain);
    }
}

// Above a few thousand tracker sets the search is shared between threads.
// One thread is held to the plain scan above; here the others are held to it.
TEST(ScanIndexTest, ThreadsFindWhatOneThreadFinds)
{
    RandomTracker tracker(99);
    const TaggedBugList own = tracker.List(70, 80000);
    const TaggedBugList all = tracker.List(80000, 80000);
    const RecommendedPairs logged = tracker.Logged(20000, 80000);
    const ScanIndex index(own, all);
    ASSERT_GT(index.DistinctOtherSets(), 8192u);
    // A big list's sets are also built on several threads: a few own rows
    // against all of it, held to the plain scan.
    TaggedBugList few;
    for (int row = 1; row <= 3; ++row) {
        few.Append(own.Key(row), own.Value(row));
    }
    ExpectSame(FastScan(ScanIndex(few, all), 0.3, logged), PlainScan(few, all, 0.3, logged));

    for (const double threshold : {0.3, 0.61, 0.9}) {
        const std::vector<ScanCandidate> one = FastScan(index, threshold, logged, 1);
        ASSERT_FALSE(one.empty());
        ExpectSame(FastScan(index, threshold, logged, 2), one);
        ExpectSame(FastScan(index, threshold, logged, 3), one);
    }
}

// A text holding every one of the 65536 bigrams: each byte pair in turn.
std::string EveryBigram()
{
    std::string text;
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            text += static_cast<char>(a);
            text += static_cast<char>(b);
        }
    }
    return text;
}

// The extremes of what own sets hold against a tracker set of every bigram:
// none of them (texts too short for one), all of them, and one.
TEST(ScanIndexTest, SetOfEveryBigramGivesThePlainScansPairs)
{
    const std::string every = EveryBigram();
    struct Case
    {
        const char* name;
        std::vector<std::string> own;
        std::vector<std::string> tracker;
    };
    const Case cases[] = {
        {"own sets hold no bigram", {"", "x"}, {every, " ab ", "y", std::string(2, '\0')}},
        {"own sets hold every bigram", {every, " ab "}, {every, " ab ", "\xff\xfe"}},
        {"own sets hold one bigram", {"ab"}, {every, "ab", "\xff\xfe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaggedBugList own;
        TaggedBugList all;
        int id = 1;
        for (const std::string& text : c.own) {
            own.Append(std::to_string(id++), text);
        }
        for (const std::string& text : c.tracker) {
            all.Append(std::to_string(id++), text);
        }
        const ScanIndex index(own, all);
        for (const double threshold : {0.0, 2.0 / 65537.0, 0.5, 1.0}) {
            SCOPED_TRACE("threshold " + std::to_string(threshold));
            ExpectSame(FastScan(index, threshold, {}), PlainScan(own, all, threshold, {}));
        }
    }
}

TEST(ScanIndexTest, RaisedStopFlagEndsTheSearchWhereItBegan)
{
    RandomTracker tracker(5);
    const ScanIndex index(tracker.List(10, 50), tracker.List(50, 50));
    const std::atomic<bool> stop{true};
    const ScanBatch batch = index.FindCandidates(0.0, RecommendedPairs(), {3, 7}, 100, &stop);
    EXPECT_TRUE(batch.stopped);
    EXPECT_FALSE(batch.finished);
    EXPECT_TRUE(batch.candidates.empty());
    EXPECT_EQ(batch.next, (ScanPosition{3, 7}));
}

TEST(ScanIndexTest, ComparablePairNeedsTwoDifferentIds)
{
    auto list = [](std::initializer_list<const char*> keys) {
        TaggedBugList result;
        for (const char* key : keys) {
            result.Append(key, " a ");
        }
        return result;
    };
    EXPECT_FALSE(ScanIndex(list({}), list({"1"})).HasComparablePair());
    EXPECT_FALSE(ScanIndex(list({"1"}), list({})).HasComparablePair());
    EXPECT_FALSE(ScanIndex(list({"1", "1"}), list({"1"})).HasComparablePair());
    EXPECT_TRUE(ScanIndex(list({"1"}), list({"1", "2"})).HasComparablePair());
    EXPECT_TRUE(ScanIndex(list({"1", "2"}), list({"1"})).HasComparablePair());
}

} // namespace
