// Many ticks in a row against a tracker whose tags change between them, as
// weeks in the tray would run them: nothing may pile up (memory, descriptors,
// threads, server connections), and every pair that qualifies at some tick is
// told exactly once. The ticks keep the tracker copy as the program does; the
// changes alternate between ticks made through Mantis (with their history
// rows, which the copy follows) and ticks made by direct SQL (which it finds
// by the exact check), and after every tick the lists are those of the
// joined statements. TAGWISE_SOAK_TICKS sets the number of ticks (100 unless
// set; the long run uses 1,000).
#include "db/ListingCheck.h"
#include "db/MantisEdits.h"
#include "db/TickHarness.h"
#include "db/TrackerServer.h"
#include "db/UnitData.h"
#include "engine/TrackerCopy.h"
#include "storage/Config.h"
#include "storage/RecommendationLog.h"
#include "unit/MessageCapture.h"
#include "unit/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const char* const Tracker = "mantis_soak";
constexpr double Threshold = 0.6;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers keep freed memory aside on purpose (quarantine, shadow):
// resident memory says nothing there, and LeakSanitizer checks leaks instead.
constexpr bool MemoryIsMeaningful = false;
#else
constexpr bool MemoryIsMeaningful = true;
#endif

struct Usage
{
    long residentKb = 0;
    long descriptors = 0;
    long threads = 0;
    long connections = 0; // the program's, on the server
};

long Entries(const char* folder)
{
    long count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

long ResidentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int TickCount()
{
    const char* text = std::getenv("TAGWISE_SOAK_TICKS");
    return text != nullptr && std::atoi(text) > 10 ? std::atoi(text) : 100;
}

class SoakTest : public EventLoopOwner, public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.CopyTracker(Tracker);
        root.Exec(std::string("USE ") + Tracker);
        // Bugs for alice (id 2) and for bob (3) and carol (4), each with a few
        // of the demo tracker's tags (ids 1 to 12).
        for (int id = 500; id < 580; ++id) {
            const int handler = id < 510 ? 2 : (id % 2 == 0 ? 3 : 4);
            root.Exec("INSERT INTO mantis_bug_table (id, handler_id, status, summary) VALUES (" +
                      std::to_string(id) + ", " + std::to_string(handler) + ", 10, 'soak')");
            const int tags = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < tags; ++i) {
                Toggle(id, 1 + static_cast<int>(random() % 12));
            }
        }
        server.Configure(module.ZConnection1);
        module.ZConnection1.SetDatabase(Tracker);
        DataModule1 = &module;
        Config config;
        config.SetMantisUser("alice");
        config.SetThreshold(Threshold);
        ASSERT_TRUE(config.Save("mr.cfg"));
    }
    void TearDown() override
    {
        DataModule1 = nullptr;
        root.Exec(std::string("DROP DATABASE IF EXISTS ") + Tracker);
    }

    // Puts the tag on the bug, or takes it off when it is there, by direct
    // SQL or as Mantis does.
    void Toggle(int bug, int tag, bool throughMantis = false)
    {
        MantisEdits edits(root, !throughMantis);
        if (!edits.Attach(bug, tag)) {
            edits.Detach(bug, tag);
        }
    }

    Usage Measure()
    {
        Usage usage;
        usage.residentKb = ResidentKb();
        usage.descriptors = Entries("/proc/self/fd");
        usage.threads = Entries("/proc/self/task");
        usage.connections = std::stol(
            root.Value("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = '" +
                       server.user + "'"));
        return usage;
    }

    std::mt19937 random{20240611};
    TempFolder folder{true};
    TrackerServer server = TrackerServer::Read();
    RootSession root{server};
    TDataModule1 module;
    MessageCapture capture;
    RecordingListener listener;
    TickRunner runner{listener, KeptTrackerLoader()};
};

TEST_F(SoakTest, ManyTicksLeaveNothingBehindAndTellEveryPairOnce)
{
    const int ticks = TickCount();
    std::set<std::pair<int, int>> told;
    std::set<std::pair<int, int>> everQualified;
    Usage early;
    for (int tick = 1; tick <= ticks; ++tick) {
        const std::size_t before = listener.notices.size();
        const std::vector<std::exception_ptr> ends = runner.Run();
        ASSERT_EQ(ends.size(), 1u) << "tick " << tick;
        ASSERT_TRUE(ends[0] == nullptr) << "tick " << tick;

        const std::set<std::pair<int, int>> qualifying =
            QualifyingPairs(runner.lista1, runner.lista2, Threshold);
        for (std::size_t i = before; i < listener.notices.size(); ++i) {
            const std::pair<int, int> pair{std::get<0>(listener.notices[i]),
                                           std::get<1>(listener.notices[i])};
            ASSERT_TRUE(told.insert(pair).second)
                << pair.first << ">" << pair.second << " told again at tick " << tick;
            ASSERT_TRUE(qualifying.count(pair))
                << pair.first << ">" << pair.second << " told at tick " << tick;
        }
        for (const auto& pair : qualifying) {
            ASSERT_TRUE(told.count(pair))
                << pair.first << ">" << pair.second << " qualified at tick " << tick << " untold";
        }
        everQualified.insert(qualifying.begin(), qualifying.end());
        ASSERT_EQ(listener.animation, 0);
        const std::string user = "alice";
        ASSERT_EQ(Difference(runner.lista1, JoinedLoad(module.ZReadOnlyQuery1, &user, 90)), "")
            << "tick " << tick;
        ASSERT_EQ(Difference(runner.lista2, JoinedLoad(module.ZReadOnlyQuery1, nullptr, -1)), "")
            << "tick " << tick;

        if (tick == 10) {
            early = Measure();
        }
        // Between ticks the tracker changes: a few tags move on and off.
        for (int change = 0; change < 3; ++change) {
            Toggle(500 + static_cast<int>(random() % 80), 1 + static_cast<int>(random() % 12),
                   tick % 2 == 0);
        }
    }
    const Usage late = Measure();

    EXPECT_EQ(told, everQualified);
    EXPECT_EQ(ReadRecommendations().size(), listener.notices.size());
    EXPECT_TRUE(capture.texts.empty());

    std::cout << "soak ticks=" << ticks << " pairs_told=" << told.size()
              << " tick10: rss_kb=" << early.residentKb << " fds=" << early.descriptors
              << " threads=" << early.threads << " connections=" << early.connections << " tick"
              << ticks << ": rss_kb=" << late.residentKb << " fds=" << late.descriptors
              << " threads=" << late.threads << " connections=" << late.connections << std::endl;
    EXPECT_EQ(late.descriptors, early.descriptors);
    EXPECT_EQ(late.threads, early.threads);
    EXPECT_EQ(late.connections, early.connections);
    EXPECT_EQ(late.connections, 1);
    if (MemoryIsMeaningful) {
        // Noise: the heap has its working size by tick 10, but the lists and
        // the log's pair set (which grows with the log) vary from tick to
        // tick, and the allocator keeps what it freed: about 0.3 MB over
        // 1,000 ticks here. A leak of a kilobyte per tick (one list row,
        // a result row) would pass 1 MB over such a run.
        EXPECT_LE(late.residentKb, early.residentKb + 1024);
    }
}

} // namespace
