#include "engine/ScanTick.h"

#include "platform/DatabaseError.h"
#include "storage/Config.h"
#include "storage/RecommendationLog.h"
#include "unit/MessageCapture.h"
#include "unit/TempFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class RecordingListener : public ScanListener
{
public:
    void StartAnimation() override { events.push_back("start"); }
    void StopAnimation() override { events.push_back("stop"); }
    void ShowNotice(const std::string&, const std::string&, const std::string& own,
                    const std::string& other, const std::string&) override
    {
        events.push_back("notice " + own + ">" + other);
        noticeThreads.push_back(std::this_thread::get_id());
    }
    void RefreshList() override { events.push_back("refresh"); }

    std::vector<std::string> events;
    std::vector<std::thread::id> noticeThreads;
};

// A loader that waits until the test lets it go, so that the test can look
// at the thread that started the tick meanwhile.
class Gate
{
public:
    void Open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // False when it stayed shut for `ms`.
    bool Wait(int ms)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

class ScanTickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config config;
        config.SetMantisUser("alice");
        config.SetThreshold(0.5);
        ASSERT_TRUE(config.Save("mr.cfg"));
    }

    // Runs the event loop until the tick has ended (or 10 s passed).
    void WaitForEnd(ScanTick& tick)
    {
        QElapsedTimer waited;
        waited.start();
        while (tick.Running() && waited.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }

    static void Fill(TaggedBugList& own, TaggedBugList& all)
    {
        own.Append("1", " ab ");
        all.Append("2", " ab ");
        all.Append("1", " ab ");
        all.Append("3", " abc ");
        all.Append("4", " xyz ");
    }

    int argc_ = 1;
    char name_[8] = "test";
    char* argv_[1] = {name_};
    QCoreApplication application_{argc_, argv_};
    TempFolder folder_{true};
    MessageCapture capture_;
    RecordingListener listener_;
    TaggedBugList lista1_;
    TaggedBugList lista2_;
    HandlerLookup lookup_ = [](int32_t, std::string& name, std::string& email) {
        name = "carol";
        email = "carol@example.org";
    };
};

// The loads run on a worker: while they wait, the thread that started the
// tick goes on with its events (here: the one that lets the loads go on,
// which would never come were they on the same thread). What the user sees
// happens back on that thread, in list order.
TEST_F(ScanTickTest, LoadsRunOffTheCallingThreadAndNoticesOnIt)
{
    Gate gate;
    std::thread::id loaderThread;
    std::string loadedFor;
    ScanTick tick(listener_, lookup_,
                  [&](TaggedBugList& own, TaggedBugList& all, const std::string& user) {
                      loaderThread = std::this_thread::get_id();
                      loadedFor = user;
                      ASSERT_TRUE(gate.Wait(10000));
                      Fill(own, all);
                  },
                  {});
    bool ended = false;
    std::exception_ptr failure;
    tick.Start(lista1_, lista2_, [&](std::exception_ptr error) {
        ended = true;
        failure = error;
    });
    EXPECT_TRUE(tick.Running());
    QTimer::singleShot(20, [&gate] { gate.Open(); });
    WaitForEnd(tick);

    ASSERT_TRUE(ended);
    EXPECT_FALSE(failure);
    EXPECT_NE(loaderThread, std::this_thread::get_id());
    EXPECT_EQ(loadedFor, "alice");
    const std::vector<std::string> events = {"start", "notice 1>2", "stop", "refresh",
                                             "start", "notice 1>3", "stop", "refresh"};
    EXPECT_EQ(listener_.events, events);
    for (const std::thread::id thread : listener_.noticeThreads) {
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
    EXPECT_EQ(lista1_.Count(), 1);
    EXPECT_EQ(lista2_.Count(), 4);
    EXPECT_EQ(ReadRecommendations().size(), 2u);
}

// What the worker raises reaches `finished` as it was raised, so the error
// display shows the server's own text.
TEST_F(ScanTickTest, DatabaseErrorOfTheWorkerReachesTheEndUnwrapped)
{
    ScanTick tick(listener_, lookup_,
                  [](TaggedBugList&, TaggedBugList&, const std::string&) {
                      throw DatabaseError("Lost connection to server during query", 2013);
                  },
                  {});
    std::exception_ptr failure;
    tick.Start(lista1_, lista2_, [&](std::exception_ptr error) { failure = error; });
    WaitForEnd(tick);
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "Lost connection to server during query");
        EXPECT_EQ(error.Code(), 2013u);
    } catch (...) {
        ADD_FAILURE() << "not the DatabaseError raised";
    }
    EXPECT_TRUE(listener_.events.empty());
    EXPECT_TRUE(capture_.texts.empty());
}

// Stopping (the program ends) interrupts what the worker waits for and
// waits for it; the tick then ends without a word.
TEST_F(ScanTickTest, StopInterruptsTheWorkerAndEndsSilently)
{
    Gate gate;
    std::atomic<bool> loaded{false};
    ScanTick tick(
        listener_, lookup_,
        [&](TaggedBugList& own, TaggedBugList& all, const std::string&) {
            if (!gate.Wait(10000)) {
                return;
            }
            Fill(own, all);
            loaded = true;
        },
        [&gate] { gate.Open(); });
    bool ended = false;
    tick.Start(lista1_, lista2_, [&](std::exception_ptr) { ended = true; });
    tick.Stop();
    EXPECT_TRUE(loaded); // the interrupter let it go, and Stop waited for it
    EXPECT_FALSE(tick.Running());
    QCoreApplication::processEvents();
    EXPECT_FALSE(ended);
    EXPECT_TRUE(listener_.events.empty());
    EXPECT_FALSE(std::filesystem::exists("bugs_recomm.bug"));
}

TEST_F(ScanTickTest, UnreadableConfigEndsTheTickAfterItsMessage)
{
    std::filesystem::remove("mr.cfg");
    bool loaderCalled = false;
    ScanTick tick(listener_, lookup_,
                  [&](TaggedBugList&, TaggedBugList&, const std::string&) { loaderCalled = true; },
                  {});
    bool ended = false;
    tick.Start(lista1_, lista2_, [&](std::exception_ptr failure) { ended = !failure; });
    WaitForEnd(tick);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(loaderCalled);
    EXPECT_EQ(capture_.texts, std::vector<std::string>{"Could not find config file!"});
}

} // namespace
