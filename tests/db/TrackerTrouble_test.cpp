// Whole scan ticks against a tracker that misbehaves: a server killed in the
// middle of a tick, a password changed under the program, NULLs where the
// schema promised none, a tag name of a megabyte and a bug with 10,000 tags.
#include "db/TickHarness.h"
#include "db/TrackerServer.h"
#include "db/UnitData.h"
#include "platform/DatabaseError.h"
#include "storage/Config.h"
#include "storage/RecommendationLog.h"
#include "unit/MessageCapture.h"
#include "unit/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int Alice = 2; // user ids of the demo tracker
constexpr int Bob = 3;
const char* const Tracker = "mantis_trouble"; // the copy these tests may change

std::string Text(int value)
{
    return std::to_string(value);
}

class TrackerTroubleTest : public EventLoopOwner, public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Changes must survive a SIGKILL of the server: commit to the disk.
        root.Exec("SET GLOBAL innodb_flush_log_at_trx_commit = 1");
        root.CopyTracker(Tracker);
        root.Exec(std::string("USE ") + Tracker);
        server.Configure(module.ZConnection1);
        module.ZConnection1.SetDatabase(Tracker);
        DataModule1 = &module;
        SaveConfig("alice", 0.6);
    }
    void TearDown() override
    {
        DataModule1 = nullptr;
        server.Sandbox("resume"); // up for the next test, whatever happened here
        root.Reopen();
        root.Exec("ALTER USER '" + server.user + "'@'127.0.0.1' IDENTIFIED BY " +
                  root.Quote(server.password));
        root.Exec(std::string("DROP DATABASE IF EXISTS ") + Tracker);
        root.Exec("SET GLOBAL innodb_flush_log_at_trx_commit = 0");
    }

    static void SaveConfig(const std::string& user, double threshold)
    {
        Config config;
        config.SetMantisUser(user);
        config.SetThreshold(threshold);
        ASSERT_TRUE(config.Save("mr.cfg"));
    }

    // A new open bug handled by `handler` with the tags of bug `like`.
    void AddBugLike(int id, int handler, int like)
    {
        root.Exec("INSERT INTO mantis_bug_table (id, handler_id, status, summary) VALUES (" +
                  Text(id) + ", " + Text(handler) + ", 10, 'added')");
        root.Exec("INSERT INTO mantis_bug_tag_table (bug_id, tag_id) SELECT " + Text(id) +
                  ", tag_id FROM mantis_bug_tag_table WHERE bug_id = " + Text(like));
    }

    std::set<std::pair<int, int>> Qualifying() const
    {
        return QualifyingPairs(runner.lista1, runner.lista2, 0.6);
    }

    // Every notice told so far, as pairs; fails on a pair told twice.
    std::set<std::pair<int, int>> ToldOnce() const
    {
        std::set<std::pair<int, int>> told;
        for (const auto& [own, other, name, email] : listener.notices) {
            EXPECT_TRUE(told.emplace(own, other).second) << own << ">" << other << " told twice";
        }
        return told;
    }

    // The log holds exactly the notices, in their order.
    void ExpectLogMatchesNotices() const
    {
        const std::vector<RecommendationRecord> log = ReadRecommendations();
        ASSERT_EQ(log.size(), listener.notices.size());
        for (std::size_t i = 0; i < log.size(); ++i) {
            const auto& [own, other, name, email] = listener.notices[i];
            EXPECT_EQ(std::make_pair(log[i].OwnBugId, log[i].RecommendedBugId),
                      std::make_pair(own, other));
            EXPECT_EQ(log[i].HandlerName, name);
            EXPECT_EQ(log[i].HandlerEmail, email);
        }
    }

    static std::string WhatOf(const std::exception_ptr& failure)
    {
        try {
            std::rethrow_exception(failure);
        } catch (const DatabaseError& error) {
            return error.what();
        } catch (const std::exception& error) {
            return std::string("not a database error: ") + error.what();
        }
    }

    TempFolder folder{true};
    TrackerServer server = TrackerServer::Read();
    RootSession root{server};
    TDataModule1 module;
    MessageCapture capture;
    RecordingListener listener;
    TickRunner runner{listener}; // after the module: stopped before it goes
};

// The server dies (SIGKILL) and comes back: the tick it hit fails once, with
// one error; the next tick tells what the failed one did not, and nothing twice.
TEST_F(TrackerTroubleTest, ServerKilledDuringATickFailsThatTickOnly)
{
    enum class Moment
    {
        WhileLoading,   // a load waits for the server (a root lock holds its table)
        WhileNoticeOpen // between two notices, before the next handler lookup
    };
    for (const Moment moment : {Moment::WhileLoading, Moment::WhileNoticeOpen}) {
        SCOPED_TRACE(moment == Moment::WhileLoading ? "killed while loading"
                                                    : "killed while a notice is open");
        root.CopyTracker(Tracker);
        root.Exec(std::string("USE ") + Tracker);
        std::remove("bugs_recomm.bug");
        listener.notices.clear();

        ASSERT_TRUE(runner.Run().at(0) == nullptr);
        const std::set<std::pair<int, int>> first = Qualifying();
        ASSERT_FALSE(first.empty());
        ASSERT_GT(runner.lista1.Count(), 0);
        // New bugs alike to one of alice's: pairs for the next tick to tell.
        const int own = std::stoi(runner.lista1.Key(1));
        for (int id = 101; id <= 104; ++id) {
            AddBugLike(id, Bob, own);
        }
        const std::size_t toldBefore = listener.notices.size();

        std::vector<std::exception_ptr> ends;
        if (moment == Moment::WhileLoading) {
            RootSession watcher(server);
            root.Exec(std::string("LOCK TABLES ") + Tracker + ".mantis_bug_tag_table WRITE");
            bool killed = false;
            ends = runner.Run([&] {
                if (!killed && watcher.Value("SELECT COUNT(*) FROM information_schema.PROCESSLIST"
                                             " WHERE USER = '" +
                                             server.user + "' AND STATE LIKE '%lock%'") != "0") {
                    KillServer(server);
                    killed = true;
                }
            });
            EXPECT_TRUE(killed);
        } else {
            listener.onNotice = [&] {
                KillServer(server);
                listener.onNotice = nullptr;
            };
            ends = runner.Run();
            // One pair was told before the server went; the lookup of the next failed.
            EXPECT_EQ(listener.notices.size(), toldBefore + 1);
        }
        ASSERT_EQ(ends.size(), 1u);
        ASSERT_TRUE(ends[0] != nullptr);
        EXPECT_NE(WhatOf(ends[0]).find("server"), std::string::npos) << WhatOf(ends[0]);
        EXPECT_EQ(listener.animation, 0);

        server.Sandbox("resume");
        root.Reopen();
        root.Exec("SET GLOBAL innodb_flush_log_at_trx_commit = 1");
        root.Exec(std::string("USE ") + Tracker);

        ASSERT_TRUE(runner.Run().at(0) == nullptr);
        const std::set<std::pair<int, int>> second = Qualifying();
        ASSERT_TRUE(runner.Run().at(0) == nullptr); // nothing left to tell

        std::set<std::pair<int, int>> expected = first;
        expected.insert(second.begin(), second.end());
        EXPECT_GT(expected.size(), first.size());
        EXPECT_EQ(ToldOnce(), expected);
        ExpectLogMatchesNotices();
    }
    EXPECT_TRUE(capture.texts.empty());
}

// A password changed under the running program: every tick that needs a new
// link fails with the server's own refusal, once; changed back, the next tick
// tells what arose meanwhile.
TEST_F(TrackerTroubleTest, ChangedPasswordFailsEachTickOnceUntilChangedBack)
{
    ASSERT_TRUE(runner.Run().at(0) == nullptr);
    const std::set<std::pair<int, int>> first = Qualifying();
    const int own = std::stoi(runner.lista1.Key(1));
    AddBugLike(101, Bob, own);

    root.Exec("ALTER USER '" + server.user + "'@'127.0.0.1' IDENTIFIED BY 'changed-elsewhere'");
    // The link made before still stands; a new one is needed, as after a
    // restart or an idle timeout of the server.
    for (const std::string& id : root.Column(
             "SELECT ID FROM information_schema.PROCESSLIST WHERE USER = '" + server.user + "'")) {
        root.Exec("KILL CONNECTION " + id);
    }
    const std::size_t toldBefore = listener.notices.size();
    for (int tick = 0; tick < 3; ++tick) {
        const std::vector<std::exception_ptr> ends = runner.Run();
        ASSERT_EQ(ends.size(), 1u);
        ASSERT_TRUE(ends[0] != nullptr);
        EXPECT_NE(WhatOf(ends[0]).find("Access denied"), std::string::npos) << WhatOf(ends[0]);
    }
    EXPECT_EQ(listener.notices.size(), toldBefore);
    EXPECT_EQ(listener.animation, 0);

    root.Exec("ALTER USER '" + server.user + "'@'127.0.0.1' IDENTIFIED BY " +
              root.Quote(server.password));
    ASSERT_TRUE(runner.Run().at(0) == nullptr);
    std::set<std::pair<int, int>> expected = first;
    const std::set<std::pair<int, int>> second = Qualifying();
    expected.insert(second.begin(), second.end());
    EXPECT_TRUE(expected.count({own, 101}));
    EXPECT_EQ(ToldOnce(), expected);
    ExpectLogMatchesNotices();
    EXPECT_TRUE(capture.texts.empty());
}

// Columns a real tracker declares NOT NULL may hold NULL after a careless
// migration: a NULL tag name reads as an empty name, a NULL user name or
// e-mail as empty text.
TEST_F(TrackerTroubleTest, NullTagNamesAndHandlerTextsReadAsEmpty)
{
    root.Exec("ALTER TABLE mantis_tag_table DROP PRIMARY KEY, ADD KEY (id),"
              " MODIFY name VARCHAR(100) NULL DEFAULT NULL");
    root.Exec("ALTER TABLE mantis_user_table MODIFY email VARCHAR(191) NULL DEFAULT NULL,"
              " MODIFY username VARCHAR(191) NULL DEFAULT NULL");
    root.Exec("INSERT INTO mantis_tag_table (id, user_id, name, description) VALUES"
              " (50, 1, NULL, ''), (51, 1, 'nullable', '')");
    root.Exec("INSERT INTO mantis_user_table (id, username, email, cookie_string) VALUES"
              " (20, 'nomail', NULL, 'cookie-20'), (21, NULL, NULL, 'cookie-21')");
    // One of alice's, and its twins under handlers with the NULL texts; a
    // bug whose only tag has no name.
    root.Exec("INSERT INTO mantis_bug_table (id, handler_id, status, summary) VALUES"
              " (201, 2, 10, 'x'), (202, 20, 10, 'x'), (203, 21, 10, 'x'), (204, 3, 10, 'x')");
    root.Exec("INSERT INTO mantis_bug_tag_table (bug_id, tag_id) VALUES"
              " (201, 50), (201, 51), (202, 50), (202, 51), (203, 50), (203, 51), (204, 50)");

    const std::vector<std::exception_ptr> ends = runner.Run();
    ASSERT_EQ(ends.size(), 1u);
    ASSERT_TRUE(ends[0] == nullptr) << WhatOf(ends[0]);

    auto textOf = [](const TaggedBugList& list, const std::string& key) {
        for (int row = 1; row <= list.Count(); ++row) {
            if (list.KeyAt(row) == key) {
                return list.Value(row);
            }
        }
        return std::string("(missing)");
    };
    // The order of one bug's tags is free: either way the NULL is "".
    const std::set<std::string> bothOrders{"  nullable ", " nullable  "};
    EXPECT_TRUE(bothOrders.count(textOf(runner.lista1, "201"))) << textOf(runner.lista1, "201");
    EXPECT_TRUE(bothOrders.count(textOf(runner.lista2, "202"))) << textOf(runner.lista2, "202");
    EXPECT_EQ(textOf(runner.lista2, "204"), "  ");

    std::map<int, std::pair<std::string, std::string>> handlerOf;
    for (const auto& [own, other, name, email] : listener.notices) {
        if (own == 201) {
            handlerOf[other] = {name, email};
        }
    }
    EXPECT_EQ(handlerOf[202], (std::pair<std::string, std::string>{"nomail", ""}));
    EXPECT_EQ(handlerOf[203], (std::pair<std::string, std::string>{"", ""}));
    EXPECT_EQ(ToldOnce(), Qualifying());
    ExpectLogMatchesNotices();
    EXPECT_TRUE(capture.texts.empty());
}

// Sizes no demo tracker has: they load, compare and tell in reasonable time.
TEST_F(TrackerTroubleTest, HugeTagNameAndBugWithTenThousandTags)
{
    // The name column as a text type that holds a megabyte (keys go with it).
    root.Exec("ALTER TABLE mantis_tag_table DROP PRIMARY KEY, DROP KEY idx_tag_name,"
              " ADD KEY (id), MODIFY name MEDIUMTEXT NOT NULL");
    std::mt19937 random(7);
    std::string huge(1 << 20, ' ');
    for (char& c : huge) {
        c = static_cast<char>(' ' + random() % 95); // every printable byte: many bigrams
    }
    std::string altered = huge;
    for (std::size_t i = 0; i < altered.size(); i += 97) {
        altered[i] = altered[i] == 'a' ? 'b' : 'a';
    }
    root.Exec("INSERT INTO mantis_tag_table (id, user_id, name, description) VALUES (60, 1, " +
              root.Quote(huge) + ", ''), (61, 1, " + root.Quote(altered) + ", '')");
    // 10,000 tags of ordinary names on two bugs, half of them on a third.
    root.Exec("INSERT INTO mantis_tag_table (id, user_id, name, description)"
              " SELECT 1000 + seq, 1, CONCAT('tag ', seq), '' FROM seq_1_to_10000");
    root.Exec("INSERT INTO mantis_bug_table (id, handler_id, status, summary) VALUES"
              " (301, 2, 10, 'x'), (302, 3, 10, 'x'), (303, 3, 10, 'x'),"
              " (401, 2, 10, 'x'), (402, 3, 10, 'x'), (403, 3, 10, 'x')");
    root.Exec("INSERT INTO mantis_bug_tag_table (bug_id, tag_id) VALUES"
              " (301, 60), (302, 60), (303, 61)");
    root.Exec("INSERT INTO mantis_bug_tag_table (bug_id, tag_id)"
              " SELECT 401, 1000 + seq FROM seq_1_to_10000 UNION ALL"
              " SELECT 402, 1000 + seq FROM seq_1_to_10000 UNION ALL"
              " SELECT 403, 1000 + seq FROM seq_1_to_5000");

    const auto started = std::chrono::steady_clock::now();
    const std::vector<std::exception_ptr> ends = runner.Run();
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(ends.size(), 1u);
    ASSERT_TRUE(ends[0] == nullptr) << WhatOf(ends[0]);
    RecordProperty("tick_ms", static_cast<int>(seconds * 1000));
    // Generous for a sanitizer build on a busy machine; a quadratic step
    // over the megabyte or the 10,000 tags would take minutes.
    EXPECT_LT(seconds, 30.0);

    int hugeRows = 0;
    for (int row = 1; row <= runner.lista2.Count(); ++row) {
        if (runner.lista2.KeyAt(row) == "302") {
            EXPECT_EQ(runner.lista2.ValueAt(row), " " + huge + " ");
            ++hugeRows;
        }
        if (runner.lista2.KeyAt(row) == "402") {
            EXPECT_GT(runner.lista2.ValueAt(row).size(), 10000u * 8);
        }
    }
    EXPECT_EQ(hugeRows, 1);
    const std::set<std::pair<int, int>> expected = Qualifying();
    EXPECT_TRUE(expected.count({301, 302}));
    EXPECT_TRUE(expected.count({401, 402}));
    EXPECT_EQ(ToldOnce(), expected);
    ExpectLogMatchesNotices();
}

} // namespace
