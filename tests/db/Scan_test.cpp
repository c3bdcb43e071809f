/*
 * Runs whole scan ticks against the demo tracker and checks who gets told what. A tick fills one
 * list with the configured user's bugs and another with all tagged bugs, compares them, and
 * reports each new match to the listener and to the log on disk. The tests work out the expected
 * pairs themselves from the filled lists and hold notices, refreshes and log against them. The log
 * is also the memory between ticks, which keeps a pair from being told twice.
 */
#include "db/TrackerTest.h"
#include "db/UnitData.h"
#include "engine/RecommendationScan.h"
#include "engine/TaggedBugList.h"
#include "engine/Unitsimilarity.h"
#include "platform/Messages.h"
#include "storage/Config.h"
#include "storage/RecommendationLog.h"
#include "unit/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

class CountingListener : public ScanListener
{
public:
    // Counts up on start and down on stop, so zero after a tick means that every start was matched
    // by a stop.
    void StartAnimation() override { ++animations; }
    void StopAnimation() override { --animations; }
    void ShowNotice(const std::string& handlerName, const std::string& handlerEmail,
                    const std::string& ownBugId, const std::string& recommendedBugId,
                    const std::string&) override
    {
        // Ids are stored as numbers, own bug first, in the same order as the pairs from
        // AlikePairs, so the two can be compared directly.
        notices.emplace_back(std::stoi(ownBugId), std::stoi(recommendedBugId), handlerName,
                             handlerEmail);
    }
    void RefreshList() override { ++refreshes; }

    int animations = 0;
    int refreshes = 0;
    std::vector<std::tuple<int, int, std::string, std::string>> notices;
};

class ScanTest : public TrackerTest
{
protected:
    TaggedBugList lista1;
    TaggedBugList lista2;
    CountingListener listener;
};

// The handler of each tagged bug of the demo tracker.
const std::map<int, std::pair<std::string, std::string>> HandlerOfBug = [] {
    const std::pair<std::string, std::string> alice{"alice", "alice.martin@example.com"};
    const std::pair<std::string, std::string> bob{"bob.dev", "Bob.Nguyen@Example.org"};
    const std::pair<std::string, std::string> carol{"carol", "carol@example.net"};
    const std::pair<std::string, std::string> frank{"frank", "frank.weber@example.com"};
    return std::map<int, std::pair<std::string, std::string>>{
        {3, bob},
        {4, alice},
        {6, alice},
        {7, alice},
        {9, frank},
        {12, alice},
        {14, carol},
        {15, bob},
        {16, bob},
        {17, frank},
        {19, alice},
        {22, bob},
        {23, alice},
        {26, carol},
        {27, {"o'neil", "o'neil@example.com"}},
        {28, {"back\\slash", "bea@example.com"}}};
}();

// The ordered pairs of distinct bugs that have some rows alike enough. The
// tracker returns rows without an order, so a bug may come as several rows.
std::set<std::pair<int, int>> AlikePairs(const TaggedBugList& own, const TaggedBugList& all,
                                         double threshold)
{
    // A set, so a bug spread over several rows still gives one pair. Order counts: (9, 17) and
    // (17, 9) are two pairs, and both can occur when one user owns both bugs.
    std::set<std::pair<int, int>> pairs;
    for (int i = 1; i <= own.Count(); ++i) {
        for (int j = 1; j <= all.Count(); ++j) {
            const int ownId = std::stoi(own.Key(i));
            const int otherId = std::stoi(all.Key(j));
            // Rows of the same bug are skipped even when they differ, and a similarity exactly at
            // the threshold qualifies.
            if (ownId != otherId && BigramSimilarity(own.Value(i), all.Value(j)) >= threshold) {
                pairs.emplace(ownId, otherId);
            }
        }
    }
    return pairs;
}

TEST_F(ScanTest, TickRecommendsTheUsersLookalikesOnceWithTheirHandlers)
{
    Config config;
    config.SetMantisUser("frank");
    config.SetThreshold(0.6);
    // Must be saved before the tick, which takes the user and the threshold from this file.
    ASSERT_TRUE(config.Save("mr.cfg"));

    RunScanTick(lista1, lista2, listener);

    std::set<int> ownBugs;
    for (int row = 1; row <= lista1.Count(); ++row) {
        ownBugs.insert(std::stoi(lista1.Key(row)));
    }
    EXPECT_EQ(ownBugs, (std::set<int>{9, 17})); // frank's open tagged bugs
    // Read from the lists the tick has just filled, so it has to come after it. Without the check
    // for emptiness below, a tick that told nothing could pass.
    const std::set<std::pair<int, int>> expected = AlikePairs(lista1, lista2, 0.6);
    ASSERT_FALSE(expected.empty());

    std::set<std::pair<int, int>> told;
    for (const auto& [own, other, name, email] : listener.notices) {
        told.emplace(own, other);
        // The handler belongs to the recommended bug, not to the user's own. at() throws for a bug
        // missing from the table, which fails the test too.
        EXPECT_EQ(std::make_pair(name, email), HandlerOfBug.at(other)) << "bug " << other;
    }
    EXPECT_EQ(told, expected);
    // The set above hides repeats: if (9, 12) were told twice, told would stay the same but this
    // size would be one too large.
    EXPECT_EQ(listener.notices.size(), expected.size()); // each pair once
    EXPECT_EQ(listener.refreshes, static_cast<int>(expected.size()));
    EXPECT_EQ(listener.animations, 0);

    // The log holds them in the order they were told.
    const std::vector<RecommendationRecord> log = ReadRecommendations();
    ASSERT_EQ(log.size(), listener.notices.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].OwnBugId, std::get<0>(listener.notices[i]));
        EXPECT_EQ(log[i].RecommendedBugId, std::get<1>(listener.notices[i]));
        EXPECT_EQ(log[i].HandlerName, std::get<2>(listener.notices[i]));
        EXPECT_GE(log[i].Similarity, 0.6);
    }

    // The next tick finds them all in the log.
    RunScanTick(lista1, lista2, listener);
    // The listener is not reset between ticks, so an unchanged total means the second tick told
    // nothing.
    EXPECT_EQ(listener.notices.size(), expected.size());
    EXPECT_EQ(ReadRecommendations().size(), expected.size());
    EXPECT_TRUE(messages.empty());
}

TEST_F(ScanTest, TickWithoutConfigurationComparesNothing)
{
    // No configuration was saved here, so there is no user to load bugs for. The list of all bugs
    // needs none and is filled anyway, but without own rows there is nothing to pair it with.
    RunScanTick(lista1, lista2, listener);
    EXPECT_EQ(lista1.Count(), 0);
    EXPECT_GT(lista2.Count(), 0);
    EXPECT_TRUE(listener.notices.empty());
    // Only the user's list read "mr.cfg"; the scan had no pair to judge.
    EXPECT_EQ(messages, std::vector<std::string>{"Could not find config file!"});
}

} // namespace
