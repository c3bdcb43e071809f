#include "engine/ScanTick.h"

#include "storage/Config.h"
#include "storage/RecommendationLog.h"
#include "unit/MessageCapture.h"
#include "unit/TempFolder.h"
#include "unit/WaitFor.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

class NoticeListener : public ScanListener
{
public:
    void StartAnimation() override {}
    void StopAnimation() override {}
    void ShowNotice(const std::string&, const std::string&, const std::string& own,
                    const std::string& other, const std::string&) override
    {
        notices.push_back(own + ">" + other);
    }
    void RefreshList() override {}
    // Asked before each pair is told: the moment just before the log is
    // caught up with.
    bool Ending() const override
    {
        if (beforeTelling) {
            std::exchange(beforeTelling, nullptr)();
        }
        return false;
    }

    std::vector<std::string> notices;
    mutable std::function<void()> beforeTelling; // once
};

void SaveThreshold(double threshold)
{
    Config config;
    config.SetMantisUser("alice");
    config.SetThreshold(threshold);
    ASSERT_TRUE(config.Save("mr.cfg"));
}

class SearchSkipTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        SaveThreshold(0.5);
        // Both pairs that qualify are known: a full search tells nothing.
        AppendRecommendation(1, 2, 1.0, "carol", "carol@example.org");
        AppendRecommendation(1, 3, 0.8, "carol", "carol@example.org");
    }

    void RunTick()
    {
        listener_.notices.clear();
        tick_.Start(lista1_, lista2_, [](std::exception_ptr) {});
        WaitFor([this] { return !tick_.Running(); });
    }

    int argc_ = 1;
    char name_[8] = "test";
    char* argv_[1] = {name_};
    QCoreApplication application_{argc_, argv_};
    TempFolder folder_{true};
    MessageCapture capture_;
    NoticeListener listener_;
    TaggedBugList lista1_;
    TaggedBugList lista2_;
    bool extraBug_ = false;
    bool failLoad_ = false;
    std::function<void()> whileLoading_;
    ScanTick tick_{listener_,
                   [](int32_t, std::string& name, std::string& email, std::string&) {
                       name = "carol";
                       email = "carol@example.org";
                   },
                   [this](TaggedBugList& own, TaggedBugList& all, const std::string&) {
                       if (failLoad_) {
                           throw std::runtime_error("server gone");
                       }
                       if (whileLoading_) {
                           whileLoading_();
                       }
                       own.Append("1", " ab ");
                       all.Append("2", " ab ");
                       all.Append("1", " ab ");
                       all.Append("3", " abc ");
                       all.Append("4", " xyz ");
                       if (extraBug_) {
                           all.Append("5", " ab ");
                       }
                       return LoadFindings{};
                   },
                   {}};
};

struct Between
{
    const char* what;
    std::function<void(SearchSkipTest&)> change;
    bool skipped;
    std::vector<std::string> notices;
};

// After a tick that searched to the end and had nothing to tell, the next
// one skips its search exactly when nothing new can qualify.
TEST_F(SearchSkipTest, SearchIsSkippedOnlyWhenNothingNewCanQualify)
{
    const std::string log = "bugs_recomm.bug";
    const std::vector<Between> cases = {
        {"nothing changed", [](SearchSkipTest&) {}, true, {}},
        {"the threshold went up", [](SearchSkipTest&) { SaveThreshold(0.6); }, true, {}},
        {"the log grew",
         [](SearchSkipTest&) { AppendRecommendation(7, 8, 1.0, "", ""); },
         true,
         {}},
        {"the threshold went down", [](SearchSkipTest&) { SaveThreshold(0.4); }, false, {}},
        {"a list changed", [](SearchSkipTest& test) { test.extraBug_ = true; }, false, {"1>5"}},
        {"the log was deleted",
         [&](SearchSkipTest&) { std::filesystem::remove(log); },
         false,
         {"1>2", "1>3"}},
        {"the log was cut",
         [&](SearchSkipTest&) {
             std::filesystem::resize_file(log, std::filesystem::file_size(log) / 2);
         },
         false,
         {"1>3"}},
        {"the log was replaced by a copy",
         [&](SearchSkipTest&) {
             std::filesystem::copy_file(log, log + ".new");
             std::filesystem::rename(log + ".new", log);
         },
         false,
         {}},
        {"the log rewritten in place, as long as before",
         [&](SearchSkipTest&) {
             // The last record's similarity (its bytes 8-15) changed where it stands.
             std::fstream file(log, std::ios::in | std::ios::out | std::ios::binary);
             const auto size = static_cast<std::streamoff>(std::filesystem::file_size(log));
             const std::streamoff lastRecord = size / 2;
             file.seekp(lastRecord + 8);
             const double other = 0.25;
             file.write(reinterpret_cast<const char*>(&other), sizeof other);
         },
         false,
         {}},
        {"a tick failed in between",
         [](SearchSkipTest& test) {
             test.failLoad_ = true;
             test.RunTick();
             test.failLoad_ = false;
         },
         false,
         {}},
    };
    for (const Between& between : cases) {
        SCOPED_TRACE(between.what);
        std::filesystem::remove(log);
        SetUp();
        extraBug_ = false;
        // A failed tick first, so that what the last case left is forgotten.
        failLoad_ = true;
        RunTick();
        failLoad_ = false;
        RunTick();
        ASSERT_FALSE(tick_.SearchSkipped());
        ASSERT_TRUE(listener_.notices.empty());
        between.change(*this);
        RunTick();
        EXPECT_EQ(tick_.SearchSkipped(), between.skipped);
        EXPECT_EQ(listener_.notices, between.notices);
        EXPECT_EQ(lista2_.Count(), extraBug_ ? 5 : 4);
    }
}

// A tick that told a pair is searched after once more (its append may have
// failed, so the pair would be due again); the one after that is skipped.
TEST_F(SearchSkipTest, TickThatToldPairsIsSearchedAfter)
{
    std::filesystem::remove("bugs_recomm.bug");
    AppendRecommendation(1, 2, 1.0, "carol", "carol@example.org");
    RunTick();
    EXPECT_EQ(listener_.notices, std::vector<std::string>{"1>3"});
    RunTick();
    EXPECT_FALSE(tick_.SearchSkipped());
    EXPECT_TRUE(listener_.notices.empty());
    RunTick();
    EXPECT_TRUE(tick_.SearchSkipped());
}

// A tick that told nothing because something kept its pair from being
// judged, or judged it at a threshold higher than the one it started with,
// left that pair untold: once the obstacle is gone, the next tick over the
// same lists searches and tells it.
struct Obstacle
{
    const char* what;
    std::function<void(SearchSkipTest&)> put; // for the next tick only
    std::function<void()> remove;
};

int heldLog = -1;

TEST_F(SearchSkipTest, APairLeftUntoldIsToldOnceTheObstacleIsGone)
{
    const std::vector<Obstacle> obstacles = {
        {"the threshold raised while the tick loaded, and lowered again",
         [](SearchSkipTest& test) { test.whileLoading_ = [] { SaveThreshold(0.8); }; },
         [] { SaveThreshold(0.5); }},
        {"the log locked by another program when the pair was due",
         [](SearchSkipTest& test) {
             test.listener_.beforeTelling = [] {
                 // Another open file: its lock shuts out this process too.
                 heldLog = ::open("bugs_recomm.bug", O_RDONLY);
                 ::flock(heldLog, LOCK_EX);
             };
         },
         [] { ::close(heldLog); }},
        {"\"mr.cfg\" gone when the pair was due",
         [](SearchSkipTest& test) {
             test.whileLoading_ = [] { std::filesystem::rename("mr.cfg", "mr.cfg.away"); };
         },
         [] { std::filesystem::rename("mr.cfg.away", "mr.cfg"); }},
    };
    for (const Obstacle& obstacle : obstacles) {
        SCOPED_TRACE(obstacle.what);
        // Only 1>3 (57 %) qualifies and is not logged.
        std::filesystem::remove("bugs_recomm.bug");
        SaveThreshold(0.5);
        AppendRecommendation(1, 2, 1.0, "carol", "carol@example.org");
        // A failed tick first, so that what the last case left is forgotten.
        failLoad_ = true;
        RunTick();
        failLoad_ = false;
        obstacle.put(*this);
        RunTick();
        EXPECT_TRUE(listener_.notices.empty());
        whileLoading_ = nullptr;
        listener_.beforeTelling = nullptr;
        obstacle.remove();
        RunTick();
        EXPECT_FALSE(tick_.SearchSkipped());
        EXPECT_EQ(listener_.notices, std::vector<std::string>{"1>3"});
    }
}

} // namespace
