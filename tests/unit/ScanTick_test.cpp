#include "engine/ProgramStatus.h"
#include "engine/ScanTick.h"

#include "platform/DatabaseError.h"
#include "storage/Config.h"
#include "storage/RecommendationLog.h"
#include "unit/ChildProcess.h"
#include "unit/LogBytes.h"
#include "unit/MessageCapture.h"
#include "unit/TempFolder.h"
#include "unit/WaitFor.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <sched.h>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>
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
        if (whileNoticeOpen) {
            whileNoticeOpen(own + ">" + other);
        }
    }
    void RefreshList() override { events.push_back("refresh"); }

    std::vector<std::string> Notices() const
    {
        std::vector<std::string> notices;
        for (const std::string& event : events) {
            if (event.rfind("notice ", 0) == 0) {
                notices.push_back(event.substr(7));
            }
        }
        return notices;
    }

    std::vector<std::string> events;
    std::vector<std::thread::id> noticeThreads;
    // What happens while the user has the notice of a pair ("1>2") open.
    std::function<void(const std::string& pair)> whileNoticeOpen;
};

void SaveThreshold(double threshold)
{
    Config config;
    config.Load("mr.cfg");
    config.SetThreshold(threshold);
    ASSERT_TRUE(config.Save("mr.cfg"));
}

// Another program appends to the log: a child process, so that nothing it
// remembers is shared with the tick.
void LogInAnotherProcess(const std::vector<std::pair<int32_t, int32_t>>& pairs)
{
    ASSERT_EQ(InChild([&pairs] {
                  for (const auto& [own, other] : pairs) {
                      AppendRecommendation(own, other, 0.5, "x", "x@y");
                  }
                  return 0;
              }),
              0);
}

std::size_t RecordsOf(int32_t own, int32_t other)
{
    const auto records = ReadRecommendations();
    return static_cast<std::size_t>(
        std::count_if(records.begin(), records.end(), [&](const RecommendationRecord& r) {
            return r.OwnBugId == own && r.RecommendedBugId == other;
        }));
}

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

    // Runs one whole tick over the given rows (bug id, tag text) and
    // returns what it raised.
    std::exception_ptr RunTick(ScanTick& tick)
    {
        std::exception_ptr failure;
        bool ended = false;
        tick.Start(lista1_, lista2_, [&](std::exception_ptr error) {
            ended = true;
            failure = error;
        });
        WaitForEnd(tick);
        EXPECT_TRUE(ended);
        return failure;
    }

    using Rows = std::vector<std::pair<std::string, std::string>>;
    static ScanTick::Loader LoaderOf(Rows own, Rows all, std::function<void()> whileLoading = {})
    {
        return [own, all, whileLoading](TaggedBugList& ownList, TaggedBugList& allList,
                                        const std::string&) {
            if (whileLoading) {
                whileLoading();
            }
            for (const auto& [id, text] : own) {
                ownList.Append(id, text);
            }
            for (const auto& [id, text] : all) {
                allList.Append(id, text);
            }
            return LoadFindings{};
        };
    }

    // Runs the event loop until the tick has ended (or 10 s passed).
    static void WaitForEnd(ScanTick& tick)
    {
        WaitFor([&] { return !tick.Running(); });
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
    HandlerLookup lookup_ = [](int32_t, std::string& name, std::string& email, std::string&) {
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
                      EXPECT_TRUE(gate.Wait(10000));
                      Fill(own, all);
                      return LoadFindings{};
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

// A way in that names the user (an API token's user) decides whose handled
// bugs are also the user's; without one, the Mantis user of "mr.cfg" does.
TEST_F(ScanTickTest, TheUserTheTrackerNamedDecidesWhatIsAlsoYours)
{
    struct Told : RecordingListener
    {
        void ShowRecommendation(const NoticeTexts& notice) override
        {
            told.push_back(notice.recommendedBugId + (notice.alsoYours ? " also yours" : ""));
        }
        std::vector<std::string> told;
    };
    const HandlerLookup lookup = [](int32_t bugId, std::string& name, std::string&, std::string&) {
        name = bugId == 2 ? "Dave" : "alice"; // bug 3 is handled by the user of "mr.cfg"
    };
    const struct
    {
        const char* userName;
        std::vector<std::string> told;
    } cases[] = {{"dave", {"2 also yours", "3"}}, {"", {"2", "3 also yours"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userName);
        std::filesystem::remove("bugs_recomm.bug");
        Told told;
        const std::string userName = c.userName;
        ScanTick tick(told, lookup,
                      [userName](TaggedBugList& own, TaggedBugList& all, const std::string&) {
                          Fill(own, all);
                          return LoadFindings{true, userName};
                      },
                      {});
        EXPECT_FALSE(RunTick(tick));
        EXPECT_EQ(told.told, c.told);
    }
}

// Lists a kept copy patched: after a tick that judged every pair, only the
// pairs of the changed bugs are searched, unless the threshold went down,
// when pairs judged before may pass and every pair is searched.
TEST_F(ScanTickTest, PatchedListsAreSearchedForTheChangedBugsOrWhollyAfterALowerThreshold)
{
    struct Copy
    {
        Rows all;
        uint64_t version = 100;
        uint64_t from = 0;
        std::vector<int32_t> changed;
    } copy;
    copy.all = {{"1", " ab "}, {"2", " xy "}, {"3", " abxy "}};
    auto patch = [&copy](const std::string& id, const std::string& text) {
        copy.from = copy.version++;
        copy.changed = {std::stoi(id)};
        for (auto& row : copy.all) {
            if (row.first == id) {
                row.second = text;
            }
        }
    };
    ScanTick tick(listener_, lookup_,
                  [&copy](TaggedBugList& own, TaggedBugList& all, const std::string&) {
                      if (own.Source() == copy.version && all.Source() == copy.version) {
                          return LoadFindings{};
                      }
                      own.Clear();
                      all.Clear();
                      own.Append(copy.all[0].first, copy.all[0].second);
                      for (const auto& [id, text] : copy.all) {
                          all.Append(id, text);
                      }
                      for (TaggedBugList* list : {&own, &all}) {
                          list->SetSource(copy.version);
                          list->SetChanges({copy.from, copy.changed});
                      }
                      return LoadFindings{};
                  },
                  {});
    SaveThreshold(0.9); // 1>3 has 0.5
    EXPECT_FALSE(RunTick(tick));
    EXPECT_TRUE(listener_.Notices().empty());

    patch("2", " ab ");
    EXPECT_FALSE(RunTick(tick));
    EXPECT_EQ(listener_.Notices(), std::vector<std::string>{"1>2"});
    EXPECT_FALSE(RunTick(tick)); // searched whole once after telling, and remembered
    EXPECT_EQ(listener_.Notices().size(), 1u);

    SaveThreshold(0.4);
    patch("2", " zz ");
    EXPECT_FALSE(RunTick(tick));
    EXPECT_EQ(listener_.Notices(), (std::vector<std::string>{"1>2", "1>3"}));
}

// The status hears how each tick ended: a user name that matches no one, the
// pairs told, a tracker that could not be read; a state met again at the next
// tick is not said again.
TEST_F(ScanTickTest, TheStatusHearsHowEachTickEnded)
{
    bool userFound = false;
    bool fail = false;
    ScanTick tick(listener_, lookup_,
                  [&](TaggedBugList& own, TaggedBugList& all, const std::string&) {
                      if (fail) {
                          throw DatabaseError("Lost connection to server during query", 2013);
                      }
                      if (userFound) {
                          Fill(own, all);
                      }
                      return LoadFindings{userFound};
                  },
                  {});
    ProgramStatus status;
    tick.SetStatus(&status);
    std::vector<QString> said;
    QObject::connect(&status, &ProgramStatus::Changed,
                     [&said](const QString& line) { said.push_back(line); });

    for (int n = 0; n < 3; ++n) {
        EXPECT_FALSE(RunTick(tick));
        EXPECT_EQ(status.Current(), ProgramStatus::State::NoSuchUser);
    }
    EXPECT_TRUE(status.Text().contains("\"alice\""));
    // Scanning, then the user's absence, said once for the three ticks.
    EXPECT_EQ(said, (std::vector<QString>{"Scanning the tracker", status.Text()}));

    userFound = true;
    EXPECT_FALSE(RunTick(tick));
    EXPECT_EQ(status.Current(), ProgramStatus::State::Scanned);
    ASSERT_EQ(listener_.Notices().size(), 2u) << "1>2 and 1>3 at 50 %";
    EXPECT_TRUE(status.Text().endsWith(": 2 new recommendations")) << status.Text().toStdString();

    fail = true;
    EXPECT_TRUE(RunTick(tick));
    EXPECT_EQ(status.Current(), ProgramStatus::State::TrackerFailed);
    EXPECT_TRUE(status.Text().contains("Lost connection to server during query"));
    EXPECT_TRUE(status.Text().endsWith("trying again in a minute")) << status.Text().toStdString();

    // Where the ticks are spaced further apart, the failed tick says the
    // wait that follows it, asked for as the tick ends.
    tick.SetNextInterval([] { return std::chrono::seconds(150); });
    EXPECT_TRUE(RunTick(tick));
    EXPECT_TRUE(status.Text().endsWith("trying again in 3 minutes")) << status.Text().toStdString();
}

// A pair whose other bug has gone from sight at its lookup (deleted, moved
// out of reach) is not told, nor counted among the scan's new ones.
TEST_F(ScanTickTest, APairGoneFromSightIsNotCountedAsTold)
{
    ScanTick tick(
        listener_,
        [this](int32_t bug, std::string& name, std::string& email, std::string& summary) {
            if (bug == 3) {
                throw BugOutOfSight();
            }
            lookup_(bug, name, email, summary);
        },
        [](TaggedBugList& own, TaggedBugList& all, const std::string&) {
            Fill(own, all);
            return LoadFindings{true};
        },
        {});
    ProgramStatus status;
    tick.SetStatus(&status);
    EXPECT_FALSE(RunTick(tick));
    ASSERT_EQ(listener_.Notices().size(), 1u) << "1>2 told, 1>3 gone";
    EXPECT_TRUE(status.Text().endsWith(": 1 new recommendation")) << status.Text().toStdString();
}

// What the worker raises reaches `finished` as it was raised, so the error
// display shows the server's own text.
TEST_F(ScanTickTest, DatabaseErrorOfTheWorkerReachesTheEndUnwrapped)
{
    ScanTick tick(listener_, lookup_,
                  [](TaggedBugList&, TaggedBugList&, const std::string&) -> LoadFindings {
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
                return LoadFindings{};
            }
            Fill(own, all);
            loaded = true;
            return LoadFindings{};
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
                  [&](TaggedBugList&, TaggedBugList&, const std::string&) {
                      loaderCalled = true;
                      return LoadFindings{};
                  },
                  {});
    bool ended = false;
    tick.Start(lista1_, lista2_, [&](std::exception_ptr failure) { ended = !failure; });
    WaitForEnd(tick);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(loaderCalled);
    EXPECT_EQ(capture_.texts, std::vector<std::string>{"Could not find config file!"});
}

// Notices stay open for minutes; meanwhile another program may log pairs in
// the same log. Neither a pair it logged before the lookup nor one it logged
// during the lookup is told again, and the log gets no second record of it.
struct OtherWriterCase
{
    const char* name;
    bool duringLookup; // else while the notice of 1>2 is open
    int32_t lookupOf;  // the lookup during which the other program writes
    std::vector<std::pair<int32_t, int32_t>> logged;
    std::vector<std::string> notices;
};

void PrintTo(const OtherWriterCase& c, std::ostream* out)
{
    *out << c.name;
}

class OtherWriter : public ScanTickTest, public testing::WithParamInterface<OtherWriterCase>
{
};

TEST_P(OtherWriter, PairsItLoggedAreNotToldAgain)
{
    const OtherWriterCase& c = GetParam();
    HandlerLookup lookup = [&c](int32_t bug, std::string& name, std::string& email, std::string&) {
        if (c.duringLookup && bug == c.lookupOf) {
            LogInAnotherProcess(c.logged);
        }
        name = "carol";
        email = "carol@example.org";
    };
    listener_.whileNoticeOpen = [&c](const std::string& pair) {
        if (!c.duringLookup && pair == "1>2") {
            LogInAnotherProcess(c.logged);
        }
    };
    ScanTick tick(listener_, lookup,
                  LoaderOf({{"1", " ab "}}, {{"2", " ab "}, {"3", " ab "}, {"4", " ab "}}), {});
    EXPECT_FALSE(RunTick(tick));
    EXPECT_EQ(listener_.Notices(), c.notices);
    for (const auto& [own, other] : c.logged) {
        EXPECT_EQ(RecordsOf(own, other), 1u) << own << ">" << other;
    }
    EXPECT_EQ(listener_.events.back(), "refresh") << "the animation stopped";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OtherWriter,
    testing::Values(OtherWriterCase{"WhileANoticeIsOpen", false, 0, {{1, 3}, {1, 4}}, {"1>2"}},
                    OtherWriterCase{"DuringTheLookup", true, 3, {{1, 3}}, {"1>2", "1>4"}}),
    [](const testing::TestParamInfo<OtherWriterCase>& info) {
        return std::string(info.param.name);
    });

// Holds the log's lock in a child process for `ms`; returns once it is held.
pid_t HoldLogLockInChild(int ms)
{
    int ready[2];
    if (::pipe(ready) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open("bugs_recomm.bug", O_RDONLY);
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        const char byte = held ? 1 : 0;
        (void)!::write(ready[1], &byte, 1);
        ::usleep(static_cast<useconds_t>(ms) * 1000);
        ::_exit(0);
    }
    char byte = 0;
    ::close(ready[1]);
    const bool held = child > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 1;
    ::close(ready[0]);
    return held ? child : -1;
}

// Another program holds the log's lock for longer than an append waits (the
// list window of a second start reading a big log, an append and its fsync):
// the tick's one reading of the log waits for it rather than taking the log
// for empty, so the pairs already in it are not told again.
TEST_F(ScanTickTest, ALogLockedWhileTheTickStartsIsWaitedFor)
{
    AppendRecommendation(1, 2, 1.0, "carol", "");
    AppendRecommendation(1, 3, 0.5, "carol", "");
    const std::string before = ReadBytes("bugs_recomm.bug");
    const pid_t holder = HoldLogLockInChild(5 * ExclusiveFile::LockPatienceMs);
    ASSERT_GT(holder, 0);
    ScanTick tick(listener_, lookup_, LoaderOf({{"1", " ab "}}, {{"2", " ab "}, {"3", " abc "}}),
                  {});
    EXPECT_FALSE(RunTick(tick));
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(listener_.events.empty());
    EXPECT_EQ(ReadBytes("bugs_recomm.bug"), before);
    EXPECT_TRUE(capture_.texts.empty());
}

// A log that still cannot be read after the wait (held for good, or no file
// that can be read at all) ends each tick telling nothing; the user hears of
// it once, after a few ticks in a row, and the file and the reason are named.
struct UnreadableLogCase
{
    const char* name;
    std::function<int()> makeUnreadable; // returns an fd to close afterwards, or -1
    const char* reason;
};

void PrintTo(const UnreadableLogCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnreadableLog : public ScanTickTest, public testing::WithParamInterface<UnreadableLogCase>
{
};

TEST_P(UnreadableLog, TellsNothingAndIsReportedOnce)
{
    const UnreadableLogCase& c = GetParam();
    const int held = c.makeUnreadable();
    ScanTick tick(listener_, lookup_, LoaderOf({{"1", " ab "}}, {{"2", " ab "}}), {});
    tick.SetLogPatience(std::chrono::milliseconds(20));
    for (int n = 1; n <= ScanTick::UnreadableTicksToReport + 2; ++n) {
        EXPECT_FALSE(RunTick(tick));
    }
    EXPECT_TRUE(listener_.events.empty());
    ASSERT_EQ(capture_.texts.size(), 1u);
    EXPECT_NE(capture_.texts[0].find("bugs_recomm.bug"), std::string::npos) << capture_.texts[0];
    EXPECT_NE(capture_.texts[0].find(c.reason), std::string::npos) << capture_.texts[0];
    if (held >= 0) {
        ::close(held);
        // Readable again: the tick goes on as usual.
        EXPECT_FALSE(RunTick(tick));
        EXPECT_EQ(listener_.Notices(), std::vector<std::string>{"1>2"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableLog,
    testing::Values(UnreadableLogCase{"LockedForGood",
                                      [] {
                                          AppendRecommendation(5, 6, 1.0, "", "");
                                          // Another open file: its lock
                                          // shuts out this process too.
                                          const int fd = ::open("bugs_recomm.bug", O_RDONLY);
                                          ::flock(fd, LOCK_EX);
                                          return fd;
                                      },
                                      "locked"},
                    UnreadableLogCase{"NotAFile",
                                      [] {
                                          std::filesystem::create_directory("bugs_recomm.bug");
                                          return -1;
                                      },
                                      "Is a directory"}),
    [](const testing::TestParamInfo<UnreadableLogCase>& info) {
        return std::string(info.param.name);
    });

// Exit while the worker waits for the log's lock: Stop ends the wait at
// once (a wait that ignored it would hang this test).
TEST_F(ScanTickTest, StopEndsTheWaitForTheLog)
{
    AppendRecommendation(5, 6, 1.0, "", "");
    const int fd = ::open("bugs_recomm.bug", O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ScanTick tick(listener_, lookup_, LoaderOf({{"1", " ab "}}, {{"2", " ab "}}), {});
    tick.SetLogPatience(std::chrono::hours(1));
    bool ended = false;
    tick.Start(lista1_, lista2_, [&](std::exception_ptr) { ended = true; });
    tick.Stop();
    ::close(fd);
    EXPECT_FALSE(tick.Running());
    EXPECT_FALSE(ended);
    EXPECT_TRUE(listener_.events.empty());
}

// The threshold saved while the worker loads and searches (the UI thread is
// free then) judges the pairs found before any is told: one raised drops
// the first pair found, one lowered lets in pairs the search left out, in
// the order of the lists.
struct SavedDuringSearchCase
{
    const char* name;
    double atStart;
    double saved;
    std::vector<std::string> notices;
};

void PrintTo(const SavedDuringSearchCase& c, std::ostream* out)
{
    *out << c.name;
}

class SavedDuringSearch : public ScanTickTest,
                          public testing::WithParamInterface<SavedDuringSearchCase>
{
};

TEST_P(SavedDuringSearch, JudgesThePairsFound)
{
    const SavedDuringSearchCase& c = GetParam();
    SaveThreshold(c.atStart);
    // 1>3 is 4/7 (57 %), 1>2 is 100 %.
    ScanTick tick(listener_, lookup_,
                  LoaderOf({{"1", " ab "}}, {{"3", " abc "}, {"2", " ab "}},
                           [&c] { SaveThreshold(c.saved); }),
                  {});
    EXPECT_FALSE(RunTick(tick));
    EXPECT_EQ(listener_.Notices(), c.notices);
    EXPECT_EQ(RecordsOf(1, 3), c.notices.size() == 2 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SavedDuringSearch,
                         testing::Values(SavedDuringSearchCase{"Raised", 0.5, 0.9, {"1>2"}},
                                         SavedDuringSearchCase{
                                             "Lowered", 0.9, 0.5, {"1>3", "1>2"}}),
                         [](const testing::TestParamInfo<SavedDuringSearchCase>& info) {
                             return std::string(info.param.name);
                         });

// A damaged "mr.cfg" saved while a notice is open: a threshold that is not a
// number, or infinite, lets no further pair through.
class NonFiniteThreshold : public ScanTickTest, public testing::WithParamInterface<double>
{
};

TEST_P(NonFiniteThreshold, SavedWhileANoticeIsOpenTellsNoMore)
{
    const double saved = GetParam();
    listener_.whileNoticeOpen = [saved](const std::string&) { SaveThreshold(saved); };
    ScanTick tick(listener_, lookup_,
                  LoaderOf({{"1", " ab "}}, {{"2", " ab "}, {"3", " ab "}, {"4", " abc "}}), {});
    EXPECT_FALSE(RunTick(tick));
    EXPECT_EQ(listener_.Notices(), std::vector<std::string>{"1>2"});
    EXPECT_EQ(ReadRecommendations().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, NonFiniteThreshold,
                         testing::Values(std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity()));

// Out of resources: a thread that cannot be made, when the tick starts (the
// timer's slot) or when the search goes on after a notice (the slot that
// sees the worker end). The tick ends with the failure for the error
// display, is no longer running, and the next tick runs.
class ThreadStartFails : public ScanTickTest, public testing::WithParamInterface<int>
{
};

TEST_P(ThreadStartFails, EndsTheTickWithTheFailureAndTheNextTickRuns)
{
    const int failingStart = GetParam();
    SaveThreshold(0.9);
    // Lowered at the first notice: the search goes on, on a new worker.
    listener_.whileNoticeOpen = [](const std::string&) { SaveThreshold(0.5); };
    ScanTick tick(listener_, lookup_, LoaderOf({{"1", " ab "}}, {{"2", " ab "}, {"3", " abc "}}),
                  {});
    int starts = 0;
    tick.SetThreadStarter([&starts, failingStart](std::function<void()> body) {
        if (++starts == failingStart) {
            throw std::system_error(EAGAIN, std::generic_category(), "thread");
        }
        return StartThread(std::move(body));
    });
    const std::exception_ptr failure = RunTick(tick);
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EAGAIN);
    } catch (...) {
        ADD_FAILURE() << "not the failure raised";
    }
    EXPECT_FALSE(tick.Running());
    EXPECT_TRUE(listener_.events.empty() || listener_.events.back() == "refresh");

    tick.SetThreadStarter(StartThread);
    listener_.events.clear();
    listener_.whileNoticeOpen = nullptr;
    EXPECT_FALSE(RunTick(tick));
    // At 90 % only 1>2 passes; once told, 1>3 comes with the 50 % saved then.
    EXPECT_EQ(listener_.Notices(), failingStart == 1 ? std::vector<std::string>{"1>2"}
                                                     : std::vector<std::string>{"1>3"});
}

INSTANTIATE_TEST_SUITE_P(AtStart, ThreadStartFails, testing::Values(1));
INSTANTIATE_TEST_SUITE_P(AfterANotice, ThreadStartFails, testing::Values(2));

// A length damaged in the middle of the log (disk damage, a hand edit) hides
// the records behind it from a reading; the append's repair finds them again
// before the log is asked, so a pair among them is not told or logged again.
struct DamagedLengthCase
{
    const char* name;
    int at; // the offset of the damaged length in its record
    int32_t length;
};

void PrintTo(const DamagedLengthCase& c, std::ostream* out)
{
    *out << c.name;
}

class DamagedLength : public ScanTickTest, public testing::WithParamInterface<DamagedLengthCase>
{
};

TEST_P(DamagedLength, HidesNoLoggedPairFromTheTick)
{
    const DamagedLengthCase& c = GetParam();
    std::string damaged = RecordBytes(5, 6, 0.5, "ann", "a@b", "1.1.20");
    damaged.replace(static_cast<std::size_t>(c.at), 4, Int32Bytes(c.length));
    WriteBytes("bugs_recomm.bug", RecordBytes(1, 2, 1.0, "carol", "", "1.1.20") + damaged +
                                      RecordBytes(1, 3, 0.5, "carol", "", "1.1.20"));
    // 1>3 is 4/7 (57 %).
    ScanTick tick(listener_, lookup_, LoaderOf({{"1", " ab "}}, {{"3", " abc "}}), {});
    EXPECT_FALSE(RunTick(tick));
    EXPECT_TRUE(listener_.Notices().empty());
    EXPECT_EQ(RecordsOf(1, 3), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedLength,
                         testing::Values(DamagedLengthCase{"NameLength", 16, 0x7fffffff},
                                         DamagedLengthCase{"DateLength", 16 + 7 + 7, 1000000}),
                         [](const testing::TestParamInfo<DamagedLengthCase>& info) {
                             return std::string(info.param.name);
                         });

// Makes writes in the working folder fail while it is on; On() is false when
// this machine cannot.
class FailingWrites
{
public:
    virtual ~FailingWrites() = default;
    virtual bool On() = 0;
    virtual void Off() = 0;
};

// A file-size limit of one byte: writes fail with EFBIG.
class FileSizeLimit : public FailingWrites
{
public:
    ~FileSizeLimit() override { Off(); }
    bool On() override
    {
        if (on_ || ::getrlimit(RLIMIT_FSIZE, &saved_) != 0) {
            return false;
        }
        previous_ = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1, saved_.rlim_max};
        on_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        return on_;
    }
    void Off() override
    {
        if (on_) {
            ::setrlimit(RLIMIT_FSIZE, &saved_);
            ::signal(SIGXFSZ, previous_);
            on_ = false;
        }
    }

private:
    bool on_ = false;
    rlimit saved_{};
    sighandler_t previous_ = SIG_DFL;
};

// A real full disk: a small tmpfs over a folder in a mount namespace of this
// process's own (needs root; the rest of the machine never sees it), made the
// working folder and filled up.
class FullDisk : public FailingWrites
{
public:
    ~FullDisk() override
    {
        if (mounted_) {
            std::error_code ignored;
            std::filesystem::current_path("..", ignored);
            ::umount2("small", MNT_DETACH);
        }
    }
    bool On() override
    {
        if (!mounted_) {
            const std::string config = ReadBytes("mr.cfg");
            std::filesystem::create_directory("small");
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", "small", "tmpfs", 0, "size=64k") != 0) {
                return false;
            }
            mounted_ = true;
            std::filesystem::current_path("small");
            WriteBytes("mr.cfg", config);
        }
        const int filler = ::open("filler", O_WRONLY | O_CREAT | O_APPEND, 0600);
        const std::string chunk(1024, 'f');
        while (::write(filler, chunk.data(), chunk.size()) > 0) {
        }
        ::close(filler);
        return true;
    }
    void Off() override { std::filesystem::remove("filler"); }

private:
    bool mounted_ = false;
};

struct FailingWriteCase
{
    const char* name;
    std::function<std::unique_ptr<FailingWrites>()> make;
    const char* reason;
};

void PrintTo(const FailingWriteCase& c, std::ostream* out)
{
    *out << c.name;
}

class FailingWrite : public ScanTickTest, public testing::WithParamInterface<FailingWriteCase>
{
};

// A log that cannot take the record: the pair is shown all the same, and
// once in the run (the log does not know it, the run does); one message
// names the log and the reason, until an append works again.
TEST_P(FailingWrite, EachPairIsToldOnceAndTheReasonOnce)
{
    const FailingWriteCase& c = GetParam();
    const std::unique_ptr<FailingWrites> writes = c.make();
    if (!writes->On()) {
        GTEST_SKIP() << "cannot make writes fail here";
    }
    std::vector<std::string> others = {"2"};
    // A name longer than a page: no record fits in room left in the log's last page.
    HandlerLookup lookup = [](int32_t, std::string& name, std::string& email, std::string&) {
        name = std::string(5000, 'n');
        email = "carol@example.org";
    };
    ScanTick tick(listener_, lookup,
                  [&others](TaggedBugList& own, TaggedBugList& all, const std::string&) {
                      own.Append("1", " ab ");
                      for (const std::string& other : others) {
                          all.Append(other, " ab ");
                      }
                      return LoadFindings{};
                  },
                  {});
    for (int n = 0; n < 3; ++n) {
        EXPECT_FALSE(RunTick(tick));
    }
    others.push_back("3"); // one more pair while the writes still fail
    EXPECT_FALSE(RunTick(tick));
    EXPECT_EQ(listener_.Notices(), (std::vector<std::string>{"1>2", "1>3"}));
    ASSERT_EQ(capture_.texts.size(), 1u);
    EXPECT_NE(capture_.texts[0].find("\"bugs_recomm.bug\""), std::string::npos)
        << capture_.texts[0];
    EXPECT_NE(capture_.texts[0].find(c.reason), std::string::npos) << capture_.texts[0];

    // Room again: the next pair is logged, and a failure after that is
    // reported anew.
    writes->Off();
    others.push_back("4");
    EXPECT_FALSE(RunTick(tick));
    EXPECT_EQ(RecordsOf(1, 4), 1u);
    EXPECT_EQ(capture_.texts.size(), 1u);
    ASSERT_TRUE(writes->On());
    others.push_back("5");
    EXPECT_FALSE(RunTick(tick));
    EXPECT_EQ(listener_.Notices(), (std::vector<std::string>{"1>2", "1>3", "1>4", "1>5"}));
    EXPECT_EQ(capture_.texts.size(), 2u);
    EXPECT_EQ(ReadRecommendations().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingWrite,
    testing::Values(FailingWriteCase{"FileSizeLimit",
                                     [] { return std::make_unique<FileSizeLimit>(); },
                                     "File too large"},
                    FailingWriteCase{"FullDisk", [] { return std::make_unique<FullDisk>(); },
                                     "No space left on device"}),
    [](const testing::TestParamInfo<FailingWriteCase>& info) {
        return std::string(info.param.name);
    });

} // namespace
