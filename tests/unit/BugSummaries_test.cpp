#include "engine/BugSummaries.h"

#include "platform/DatabaseError.h"
#include "unit/WaitFor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A tracker of three bugs (4 is gone); every statement it answers is recorded.
class BugSummariesTest : public ::testing::Test
{
protected:
    BugSummariesTest()
    {
        summaries_.SetReader([this](const std::vector<int32_t>& ids) {
            {
                const std::lock_guard lock(mutex_);
                statements_.push_back(ids);
            }
            if (failing_) {
                throw DatabaseError("Lost connection to server during query", 2013);
            }
            std::map<int32_t, std::string> found;
            for (const int32_t id : ids) {
                if (id != 4) {
                    found[id] = "Summary of " + std::to_string(id);
                }
            }
            return found;
        });
        summaries_.arrived = [this](const std::vector<int32_t>& ids) {
            arrived_.insert(arrived_.end(), ids.begin(), ids.end());
        };
    }

    std::vector<std::vector<int32_t>> Statements()
    {
        const std::lock_guard lock(mutex_);
        return statements_;
    }
    bool Settled()
    {
        return WaitFor([&] { return !summaries_.Reading(); });
    }

    int argc_ = 1;
    char name_[8] = "summary";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication application_{argc_, argv_};
    std::mutex mutex_;
    std::vector<std::vector<int32_t>> statements_;
    std::vector<int32_t> arrived_;
    std::atomic<bool> failing_{false};
    // Last: its worker is ended before what it reads and writes goes.
    BugSummaries summaries_{nullptr, nullptr};
};

TEST_F(BugSummariesTest, ReadsWhatIsShownOnceAndKeepsItForTheRun)
{
    summaries_.Want({1, 4, 1});
    ASSERT_TRUE(Settled());
    ASSERT_NE(summaries_.Find(1), nullptr);
    EXPECT_EQ(*summaries_.Find(1), "Summary of 1");
    ASSERT_NE(summaries_.Find(4), nullptr) << "a bug that is gone is known to have none";
    EXPECT_EQ(*summaries_.Find(4), "");
    EXPECT_EQ(summaries_.Find(2), nullptr) << "never shown, never read";
    EXPECT_EQ(arrived_, (std::vector<int32_t>{1, 4}));

    // Shown again with one more row, and one the scan's lookup told.
    summaries_.Know(3, "Told by the scan");
    summaries_.Want({1, 2, 3, 4});
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Statements(), (std::vector<std::vector<int32_t>>{{1, 4}, {2}}));
    EXPECT_EQ(*summaries_.Find(3), "Told by the scan");
}

TEST_F(BugSummariesTest, ALongListIsReadInBatches)
{
    std::vector<int32_t> many;
    for (int32_t id = 1; id <= static_cast<int32_t>(BugSummaries::BatchSize) + 1; ++id) {
        many.push_back(id);
    }
    summaries_.Want(many);
    ASSERT_TRUE(WaitFor([&] { return summaries_.Find(many.back()) != nullptr; }));
    const auto statements = Statements();
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[0].size(), BugSummaries::BatchSize);
    EXPECT_EQ(statements[1], std::vector<int32_t>{many.back()});
}

// The connection is used by one thread at a time: while the tick has it,
// nothing is read; the read comes when the tick gives it back.
TEST_F(BugSummariesTest, NothingIsReadWhileTheConnectionIsBusy)
{
    bool tickRuns = true;
    int idles = 0;
    summaries_.mayRead = [&] { return !tickRuns; };
    summaries_.idle = [&] { ++idles; };
    summaries_.Want({1, 2});
    WaitFor([] { return false; }, 100);
    EXPECT_FALSE(summaries_.Reading());
    EXPECT_TRUE(Statements().empty());

    tickRuns = false;
    summaries_.Resume();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Statements(), (std::vector<std::vector<int32_t>>{{1, 2}}));
    EXPECT_EQ(idles, 1) << "a waiting tick hears that the connection is free";
}

// A read that fails shows nothing extra, and its bugs are asked for again when
// they are shown again.
TEST_F(BugSummariesTest, AFailedReadLeavesTheBugsToBeReadAgain)
{
    failing_ = true;
    summaries_.Want({5});
    ASSERT_TRUE(Settled());
    EXPECT_EQ(summaries_.Find(5), nullptr);
    EXPECT_TRUE(arrived_.empty());

    failing_ = false;
    summaries_.Want({5});
    ASSERT_TRUE(Settled());
    ASSERT_NE(summaries_.Find(5), nullptr);
    EXPECT_EQ(*summaries_.Find(5), "Summary of 5");
}

} // namespace
