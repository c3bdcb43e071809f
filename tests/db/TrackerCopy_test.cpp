#include "db/ListingCheck.h"
#include "db/MantisEdits.h"
#include "db/TickHarness.h"
#include "db/TrackerReads.h"
#include "db/TrackerServer.h"
#include "db/UnitData.h"
#include "engine/RangeFingerprints.h"
#include "engine/RecommendationScan.h"
#include "engine/TrackerCopy.h"
#include "platform/DatabaseError.h"
#include "unit/MessageCapture.h"
#include "unit/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string MantisUser = "alice";

std::string Text(long long number)
{
    return std::to_string(number);
}

// The ids whose rows differ between two makings of a list.
std::set<int32_t> ChangedIds(const TaggedBugList& before, const TaggedBugList& after)
{
    std::map<int32_t, std::pair<std::string, std::string>> rows;
    for (int row = 1; row <= before.Count(); ++row) {
        rows[std::stoi(before.Key(row))].first += "|" + before.Value(row);
    }
    for (int row = 1; row <= after.Count(); ++row) {
        rows[std::stoi(after.Key(row))].second += "|" + after.Value(row);
    }
    std::set<int32_t> ids;
    for (const auto& [id, texts] : rows) {
        if (texts.first != texts.second) {
            ids.insert(id);
        }
    }
    return ids;
}

// The ids of `ids` that `among` holds too.
std::set<int32_t> operator&(const std::set<int32_t>& ids, const std::vector<int32_t>& among)
{
    std::set<int32_t> both;
    for (const int32_t id : ids) {
        if (std::binary_search(among.begin(), among.end(), id)) {
            both.insert(id);
        }
    }
    return both;
}

// The demo tracker in a database of the test's own, with more bugs spread
// over several ranges of bug ids and tags 15 to 60, so that edits meet rows
// of several ranges and rows of equal length inside one range.
class TrackerCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        database = "copy_" + std::to_string(std::hash<std::string>{}(name) % 100000);
        root.CopyTracker(database);
        root.Exec("USE " + database);
        root.Exec("SET NAMES utf8");
        std::string tags;
        for (int tag = 15; tag <= 60; ++tag) {
            tags += std::string(tags.empty() ? "" : ",") + "(" + Text(tag) + ", 1, 'tg" +
                    Text(tag) + "', '')";
        }
        root.Exec("INSERT INTO mantis_tag_table (id, user_id, name, description) VALUES " + tags);
        std::mt19937 random(7);
        std::string bugs;
        std::string pairs;
        for (int k = 0; k < 120; ++k) {
            // Ranges 1 and 2 by bug id, and a few far off in range 9.
            const int id = k < 100 ? 1030 + k * 9 : 9300 + k;
            const int handler = std::uniform_int_distribution<int>(1, 9)(random);
            const int status = k % 5 == 0 ? 90 : 50;
            bugs += std::string(bugs.empty() ? "" : ",") + "(" + Text(id) + ", " + Text(handler) +
                    ", " + Text(status) + ", 'bug " + Text(id) + "')";
            std::set<int> chosen;
            for (int count = std::uniform_int_distribution<int>(1, 4)(random); count > 0; --count) {
                chosen.insert(std::uniform_int_distribution<int>(3, 60)(random));
            }
            for (const int tag : chosen) {
                pairs +=
                    std::string(pairs.empty() ? "" : ",") + "(" + Text(id) + ", " + Text(tag) + ")";
            }
        }
        root.Exec("INSERT INTO mantis_bug_table (id, handler_id, status, summary) VALUES " + bugs);
        root.Exec("INSERT INTO mantis_bug_tag_table (bug_id, tag_id) VALUES " + pairs);
        server.Configure(module.ZConnection1);
        module.ZConnection1.SetDatabase(database);
        DataModule1 = &module;
    }
    void TearDown() override
    {
        DataModule1 = nullptr;
        module.ZConnection1.Disconnect();
        root.Exec("DROP DATABASE IF EXISTS " + database);
    }

    // The copy's lists after a load, held to a full load by the joined
    // statements; empty when equal.
    std::string LoadAndCompare(TrackerCopy& copy)
    {
        copy.Load(own, all, MantisUser);
        const std::string allDifference =
            Difference(all, JoinedLoad(module.ZReadOnlyQuery1, nullptr, -1));
        if (!allDifference.empty()) {
            return "every bug: " + allDifference;
        }
        const std::string ownDifference =
            Difference(own, JoinedLoad(module.ZReadOnlyQuery1, &MantisUser, 90));
        return ownDifference.empty() ? std::string() : "own bugs: " + ownDifference;
    }

    // Two rows of the bug-tag table, (a, ta) and (b, tb), where b lacks ta
    // and a lacks tb; false when there are none.
    bool CrosswisePair(std::mt19937& random, std::string& a, std::string& ta, std::string& b,
                       std::string& tb)
    {
        const std::vector<std::string> rows =
            root.Column("SELECT CONCAT(x.bug_id, ' ', x.tag_id, ' ', y.bug_id, ' ', y.tag_id)"
                        " FROM mantis_bug_tag_table x JOIN mantis_bug_tag_table y"
                        " ON x.bug_id < y.bug_id AND LENGTH(x.bug_id) = LENGTH(y.bug_id)"
                        " AND LENGTH(x.tag_id) = LENGTH(y.tag_id)"
                        " WHERE NOT EXISTS (SELECT 1 FROM mantis_bug_tag_table z"
                        "   WHERE z.bug_id = y.bug_id AND z.tag_id = x.tag_id)"
                        " AND NOT EXISTS (SELECT 1 FROM mantis_bug_tag_table z"
                        "   WHERE z.bug_id = x.bug_id AND z.tag_id = y.tag_id)"
                        " ORDER BY x.bug_id, x.tag_id, y.bug_id, y.tag_id LIMIT 400");
        if (rows.empty()) {
            return false;
        }
        std::istringstream in(rows[random() % rows.size()]);
        in >> a >> ta >> b >> tb;
        return true;
    }

    void MoveCrosswise(const std::string& a, const std::string& ta, const std::string& b,
                       const std::string& tb)
    {
        root.Exec("START TRANSACTION");
        root.Exec("UPDATE mantis_bug_tag_table SET tag_id = " + tb + " WHERE bug_id = " + a +
                  " AND tag_id = " + ta);
        root.Exec("UPDATE mantis_bug_tag_table SET tag_id = " + ta + " WHERE bug_id = " + b +
                  " AND tag_id = " + tb);
        root.Exec("COMMIT");
    }

    // Swaps a column's values between two rows of a table, in one transaction.
    void SwapColumn(const std::string& table, const std::string& column, const std::string& a,
                    const std::string& b)
    {
        const std::string va =
            root.Value("SELECT " + column + " FROM " + table + " WHERE id = " + a + " LIMIT 1");
        const std::string vb =
            root.Value("SELECT " + column + " FROM " + table + " WHERE id = " + b + " LIMIT 1");
        root.Exec("START TRANSACTION");
        root.Exec("UPDATE " + table + " SET " + column + " = " + root.Quote(vb) +
                  " WHERE id = " + a);
        root.Exec("UPDATE " + table + " SET " + column + " = " + root.Quote(va) +
                  " WHERE id = " + b);
        root.Exec("COMMIT");
    }

    TrackerServer server = TrackerServer::Read();
    RootSession root{server};
    std::string database;
    TempFolder folder{true};
    TDataModule1 module;
    MessageCapture capture;
    TaggedBugList own;
    TaggedBugList all;
};

// The join-free lists equal those of the joined statements on a tracker with
// a tag id under two names, tag rows whose tag is gone, bugs without handler
// or with a handler that is no user, and a user name with quotes.
TEST_F(TrackerCopyTest, JoinFreeLoadListsWhatTheJoinedStatementsList)
{
    TrackerCopy copy(module.ZReadOnlyQuery1);
    EXPECT_EQ(LoadAndCompare(copy), "");
    EXPECT_TRUE(copy.LastWork().fullLoad);
    EXPECT_GT(all.Count(), 100);
    EXPECT_GT(own.Count(), 3);
    EXPECT_FALSE(module.ZConnection1.InSnapshot());

    for (const std::string user : {"ALICE", "o'neil", "x' OR '1'='1", "nobody", ""}) {
        SCOPED_TRACE(user);
        copy.Load(own, all, user);
        EXPECT_EQ(Difference(own, JoinedLoad(module.ZReadOnlyQuery1, &user, 90)), "");
    }
}

// The server's range fingerprints and the ones computed here from the copied
// rows agree, so an unchanged tracker re-reads nothing.
TEST_F(TrackerCopyTest, FingerprintsComputedHereMatchTheServers)
{
    TZReadOnlyQuery& query = module.ZReadOnlyQuery1;
    module.ZConnection1.Connect();
    EXPECT_EQ(FingerprintsOf(ReadBugs(query, ClosedStatus)),
              ReadFingerprints(query, TrackerTable::Bugs));
    EXPECT_EQ(FingerprintsOf(ReadBugTags(query)), ReadFingerprints(query, TrackerTable::BugTags));
    EXPECT_EQ(FingerprintsOf(ReadUsers(query)), ReadFingerprints(query, TrackerTable::Users));

    TrackerCopy copy(module.ZReadOnlyQuery1);
    copy.SetAlwaysExact(true);
    copy.Load(own, all, MantisUser);
    EXPECT_TRUE(copy.LastWork().listsBuilt);
    const int rows = all.Count();
    copy.Load(own, all, MantisUser);
    EXPECT_FALSE(copy.LastWork().fullLoad);
    EXPECT_EQ(copy.LastWork().tablesChecked, 4);
    EXPECT_EQ(copy.LastWork().rangesRead, 0u);
    EXPECT_FALSE(copy.LastWork().listsBuilt) << "unchanged lists are kept as they are";
    EXPECT_EQ(all.Count(), rows);
    // Lists that did not come from this copy are built, changed or not.
    TaggedBugList otherOwn;
    TaggedBugList otherAll;
    copy.Load(otherOwn, otherAll, MantisUser);
    EXPECT_TRUE(copy.LastWork().listsBuilt);
    EXPECT_EQ(otherAll.Count(), rows);
}

// Swaps of values between rows of equal length in one range. Each leaves a
// BIT_XOR of per-row CRC32s unchanged (CRC32 is affine), the first also the
// SUM; the copy must see them all.
TEST_F(TrackerCopyTest, CrosswiseSwapsAreSeen)
{
    root.Exec("INSERT IGNORE INTO mantis_bug_table (id, handler_id, status, summary) VALUES"
              " (1950, 2, 50, ''), (1056, 3, 50, ''), (1500, 2, 50, ''), (1600, 3, 80, '')");
    root.Exec("DELETE FROM mantis_bug_tag_table WHERE bug_id IN (1950, 1056, 1500, 1600)");
    root.Exec("INSERT INTO mantis_bug_tag_table (bug_id, tag_id) VALUES"
              " (1950, 53), (1056, 43), (1500, 21), (1600, 34)");
    root.Exec("INSERT INTO mantis_tag_table (id, user_id, name, description) VALUES"
              " (61, 1, 'crash', ''), (62, 1, 'clash', '')");
    root.Exec("INSERT INTO mantis_bug_tag_table (bug_id, tag_id) VALUES (1500, 61), (1600, 62)");
    TrackerCopy copy(module.ZReadOnlyQuery1);
    copy.SetAlwaysExact(true);
    ASSERT_EQ(LoadAndCompare(copy), "");

    struct Swap
    {
        const char* what;
        const char* table; // its weak fingerprint, checked to be fooled
        const char* row;
        std::function<void()> apply;
    };
    const std::vector<Swap> swaps = {
        {"a tag moved crosswise between two bugs", "mantis_bug_tag_table",
         "CONCAT(bug_id, ',', tag_id)", [&] { MoveCrosswise("1950", "53", "1056", "43"); }},
        {"handlers swapped", "mantis_bug_table", "CONCAT(id, ',', handler_id, ',', status)",
         [&] { SwapColumn("mantis_bug_table", "handler_id", "1500", "1600"); }},
        {"statuses swapped", "mantis_bug_table", "CONCAT(id, ',', handler_id, ',', status)",
         [&] { SwapColumn("mantis_bug_table", "status", "1500", "1600"); }},
        {"tag names swapped", "mantis_tag_table", "CONCAT(id, ',', name)", [&] {
             root.Exec("START TRANSACTION");
             root.Exec("UPDATE mantis_tag_table SET name = 'swap' WHERE id = 61");
             root.Exec("UPDATE mantis_tag_table SET name = 'crash' WHERE id = 62");
             root.Exec("UPDATE mantis_tag_table SET name = 'clash' WHERE id = 61");
             root.Exec("COMMIT");
         }}};
    for (const Swap& swap : swaps) {
        SCOPED_TRACE(swap.what);
        const std::string weak = std::string("SELECT CONCAT(BIT_XOR(CRC32(") + swap.row +
                                 ")), ' ', SUM(CRC32(" + swap.row + "))) FROM " + swap.table;
        const std::string before = root.Value(weak);
        swap.apply();
        const std::string after = root.Value(weak);
        EXPECT_EQ(after.substr(0, after.find(' ')), before.substr(0, before.find(' ')))
            << "the case does not fool an XOR of CRC32s";
        if (swap.table == std::string("mantis_bug_tag_table")) {
            EXPECT_EQ(after, before) << "the case does not fool BIT_XOR and SUM of CRC32s";
        }
        EXPECT_EQ(LoadAndCompare(copy), "");
        EXPECT_GT(copy.LastWork().rangesRead, 0u);
    }
}

// Seeded random direct-SQL edits, 0 to 3 between ticks, from a table of
// kinds; after every tick the lists equal a full load by the joined
// statements. The gate is told to look closer every tick.
TEST_F(TrackerCopyTest, RandomEditsAreFollowedExactly)
{
    for (const uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + Text(seed));
        SetUp(); // a fresh tracker for each seed
        std::mt19937 random(seed);
        auto pick = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        auto anyBug = [&] {
            return root.Value("SELECT id FROM mantis_bug_table ORDER BY RAND(" + Text(random()) +
                              ") LIMIT 1");
        };
        auto anyTag = [&] {
            return root.Value("SELECT id FROM mantis_tag_table ORDER BY RAND(" + Text(random()) +
                              ") LIMIT 1");
        };
        std::unique_ptr<RootSession> pending; // a transaction left open across a tick
        struct Kind
        {
            const char* what;
            std::function<void()> apply;
        };
        const std::vector<Kind> kinds = {
            {"attach",
             [&] {
                 root.Exec("INSERT IGNORE INTO mantis_bug_tag_table (bug_id, tag_id) VALUES (" +
                           anyBug() + ", " + anyTag() + ")");
             }},
            {"detach",
             [&] {
                 root.Exec("DELETE FROM mantis_bug_tag_table ORDER BY RAND(" + Text(random()) +
                           ") LIMIT 1");
             }},
            {"tag moved crosswise",
             [&] {
                 std::string a, ta, b, tb;
                 if (CrosswisePair(random, a, ta, b, tb)) {
                     MoveCrosswise(a, ta, b, tb);
                 }
             }},
            {"handlers swapped",
             [&] { SwapColumn("mantis_bug_table", "handler_id", anyBug(), anyBug()); }},
            {"statuses swapped",
             [&] { SwapColumn("mantis_bug_table", "status", anyBug(), anyBug()); }},
            {"tag names swapped",
             [&] {
                 const std::string a = anyTag();
                 const std::string b = anyTag();
                 if (a != b && root.Value("SELECT COUNT(*) FROM mantis_tag_table WHERE id IN (" +
                                          a + ", " + b + ")") == "2") {
                     SwapColumn("mantis_tag_table", "name", a, b);
                 }
             }},
            {"a second name for a tag",
             [&] {
                 root.Exec("INSERT IGNORE INTO mantis_tag_table (id, user_id, name) VALUES (" +
                           anyTag() + ", 1, 'alias" + Text(pick(1, 99)) + "')");
             }},
            {"a tag renamed in case only",
             [&] {
                 root.Exec("UPDATE mantis_tag_table SET name = IF(BINARY name = UPPER(name),"
                           " LOWER(name), UPPER(name)) WHERE id = " +
                           anyTag());
             }},
            {"a tag deleted",
             [&] { root.Exec("DELETE FROM mantis_tag_table WHERE id = " + anyTag()); }},
            {"a user deleted",
             [&] { root.Exec("DELETE FROM mantis_user_table WHERE id = " + Text(pick(3, 9))); }},
            {"a user comes back",
             [&] {
                 const std::string id = Text(pick(1, 9));
                 root.Exec("INSERT IGNORE INTO mantis_user_table (id, username, email,"
                           " cookie_string) VALUES (" +
                           id + ", 'user" + id + "', '', 'cookie-back-" + id + "')");
             }},
            {"a bug deleted",
             [&] { root.Exec("DELETE FROM mantis_bug_table WHERE id = " + anyBug()); }},
            {"a handler moved",
             [&] {
                 root.Exec("UPDATE mantis_bug_table SET handler_id = " + Text(pick(0, 10)) +
                           " WHERE id = " + anyBug());
             }},
            {"the user renamed to a collation-equal name",
             [&] {
                 root.Exec("UPDATE mantis_user_table SET username = IF(BINARY username ="
                           " 'alice', 'ALICE', 'alice') WHERE id = 2");
             }},
            {"the user renamed away and back",
             [&] {
                 root.Exec("UPDATE mantis_user_table SET username = IF(username = 'alice',"
                           " 'alicia', 'alice') WHERE id = 2");
             }},
            {"columns the lists do not use",
             [&] {
                 root.Exec("UPDATE mantis_bug_table SET summary = 'edited " + Text(random()) +
                           "' WHERE id = " + anyBug());
                 root.Exec("UPDATE mantis_user_table SET email = 'x" + Text(pick(0, 99)) +
                           "@example.org', last_visit = last_visit + 1 WHERE id = 2");
                 root.Exec("UPDATE mantis_tag_table SET description = 'd" + Text(random()) +
                           "' WHERE id = " + anyTag());
             }},
            {"an edit left uncommitted across a tick",
             [&] {
                 if (!pending) {
                     pending = std::make_unique<RootSession>(server);
                     pending->Exec("USE " + database);
                     pending->Exec("START TRANSACTION");
                     pending->Exec("INSERT IGNORE INTO mantis_bug_tag_table (bug_id, tag_id)"
                                   " VALUES (" +
                                   anyBug() + ", " + anyTag() + ")");
                     pending->Exec("UPDATE mantis_bug_table SET status = 90 WHERE id = " +
                                   anyBug());
                 }
             }},
        };

        TrackerCopy copy(module.ZReadOnlyQuery1);
        copy.SetAlwaysExact(true);
        ASSERT_EQ(LoadAndCompare(copy), "");
        int patched = 0;
        for (int tick = 1; tick <= 30; ++tick) {
            std::string done;
            if (pending && pick(0, 1) == 0) {
                pending->Exec("COMMIT");
                pending.reset();
                done += "[commit]";
            }
            for (int edits = pick(0, 3); edits > 0; --edits) {
                const Kind& kind = kinds[static_cast<std::size_t>(pick(0, kinds.size() - 1))];
                kind.apply();
                done += std::string("[") + kind.what + "]";
            }
            SCOPED_TRACE("tick " + Text(tick) + " after " + done);
            const TaggedBugList ownBefore = own;
            const TaggedBugList allBefore = all;
            ASSERT_EQ(LoadAndCompare(copy), "");
            EXPECT_FALSE(copy.LastWork().fullLoad);
            if (copy.LastWork().listsPatched) {
                ++patched;
                // Every bug whose rows differ is among the changes told.
                EXPECT_EQ(own.ChangesSince().bugIds, all.ChangesSince().bugIds);
                EXPECT_EQ(ChangedIds(ownBefore, own),
                          ChangedIds(ownBefore, own) & all.ChangesSince().bugIds);
                EXPECT_EQ(ChangedIds(allBefore, all),
                          ChangedIds(allBefore, all) & all.ChangesSince().bugIds);
            }
        }
        EXPECT_GT(patched, 10) << "lists are patched rather than built";
        if (pending) {
            pending->Exec("ROLLBACK");
        }
        TearDown();
    }
}

// Seeded random edits as Mantis makes them, between ticks that the gate
// and the journal decide, with the exact check only where they cannot: after
// every tick the lists equal a full load by the joined statements. A tick's
// edits are either all Mantis's (tags attached, detached and renamed, handlers
// and statuses set, history rows naming bugs that are gone, the history
// pruned) or all made around it (direct SQL, a bug deleted with its history,
// the history emptied), which no journal explains. (Ticks come faster here
// than the tables' update times tell seconds apart: a tick after one that
// saw a write in the same second checks that table unless the journal has
// news of it.)
TEST_F(TrackerCopyTest, JournalDrivenEditsAreFollowedExactly)
{
    // Ticks that read the bugs the journal named, and no more. How many do
    // depends on the clock as well (a write of the tick's own second may
    // still be open and is checked exactly), so they are counted over all seeds.
    int byJournal = 0;
    for (const uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + Text(seed));
        SetUp(); // a fresh tracker for each seed
        std::mt19937 random(seed);
        auto pick = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        auto anyBug = [&] {
            return std::stol(root.Value("SELECT id FROM mantis_bug_table ORDER BY RAND(" +
                                        Text(random()) + ") LIMIT 1"));
        };
        auto anyTag = [&] {
            return std::stol(root.Value("SELECT id FROM mantis_tag_table ORDER BY RAND(" +
                                        Text(random()) + ") LIMIT 1"));
        };
        MantisEdits mantis(root, false);
        MantisEdits direct(root, true);
        int renamed = 0;
        struct Kind
        {
            const char* what;
            std::function<void()> apply;
        };
        const std::vector<Kind> journaled = {
            {"attach", [&] { mantis.Attach(anyBug(), anyTag()); }},
            {"detach", [&] { mantis.Detach(anyBug()); }},
            {"status", [&] { mantis.SetField(anyBug(), "status", pick(0, 1) == 0 ? 90 : 50); }},
            {"handler", [&] { mantis.SetField(anyBug(), "handler_id", pick(0, 10)); }},
            {"rename", [&] { mantis.Rename(anyTag(), "renamed" + Text(++renamed)); }},
            {"a bug reported",
             [&] {
                 const long bug = 20000 + pick(0, 999);
                 root.Exec("INSERT IGNORE INTO mantis_bug_table (id, handler_id, status, summary)"
                           " VALUES (" +
                           Text(bug) + ", 2, 10, 'new')");
                 root.Exec("INSERT INTO mantis_bug_history_table (user_id, bug_id, field_name,"
                           " old_value, new_value, type, date_modified) VALUES (2, " +
                           Text(bug) + ", '', '', '', 1, UNIX_TIMESTAMP())");
                 mantis.Attach(bug, anyTag());
             }},
            {"history of a bug that is gone",
             [&] {
                 root.Exec("INSERT INTO mantis_bug_history_table (user_id, bug_id, field_name,"
                           " old_value, new_value, type, date_modified) VALUES (2, 99999, '', "
                           "'tg15', '', 25, UNIX_TIMESTAMP()), (2, 99998, 'status', '10', '90',"
                           " 0, UNIX_TIMESTAMP())");
             }},
            {"a bug deleted by hand, then named by the history",
             [&] {
                 const std::string bug = Text(anyBug());
                 root.Exec("DELETE FROM mantis_bug_table WHERE id = " + bug);
                 root.Exec("INSERT INTO mantis_bug_history_table (user_id, bug_id, field_name,"
                           " old_value, new_value, type, date_modified) VALUES (2, " +
                           bug + ", 'status', '50', '90', 0, UNIX_TIMESTAMP())");
             }},
            {"the history pruned",
             [&] {
                 root.Exec("DELETE FROM mantis_bug_history_table WHERE id < (SELECT m FROM"
                           " (SELECT CAST(MAX(id) AS SIGNED) - 3 AS m FROM "
                           "mantis_bug_history_table) AS t)");
             }},
        };
        const std::vector<Kind> unjournaled = {
            {"attach by SQL", [&] { direct.Attach(anyBug(), anyTag()); }},
            {"detach by SQL", [&] { direct.Detach(anyBug()); }},
            {"handler by SQL", [&] { direct.SetField(anyBug(), "handler_id", pick(0, 10)); }},
            {"rename by SQL", [&] { direct.Rename(anyTag(), "byhand" + Text(++renamed)); }},
            {"a bug deleted through Mantis", [&] { mantis.Delete(anyBug()); }},
            {"the history emptied", [&] { root.Exec("DELETE FROM mantis_bug_history_table"); }},
            {"the history truncated",
             [&] { root.Exec("TRUNCATE TABLE mantis_bug_history_table"); }},
        };

        TrackerCopy copy(module.ZReadOnlyQuery1);
        ASSERT_EQ(LoadAndCompare(copy), "");
        // The set-up's writes are no longer of the last second: the users'
        // table, which no edit here changes, stays unchecked.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        for (int tick = 1; tick <= 40; ++tick) {
            const bool around = pick(0, 3) == 0;
            const std::vector<Kind>& kinds = around ? unjournaled : journaled;
            std::string done;
            for (int edits = pick(around ? 1 : 0, 3); edits > 0; --edits) {
                const Kind& kind = kinds[static_cast<std::size_t>(pick(0, kinds.size() - 1))];
                kind.apply();
                done += std::string("[") + kind.what + "]";
            }
            SCOPED_TRACE("tick " + Text(tick) + " after " + done);
            ASSERT_EQ(LoadAndCompare(copy), "");
            EXPECT_FALSE(copy.LastWork().fullLoad);
            const unsigned bugTables = 1u << static_cast<int>(TrackerTable::Bugs) |
                                       1u << static_cast<int>(TrackerTable::BugTags);
            if ((copy.LastWork().checked & bugTables) == 0 && copy.LastWork().bugsPatched > 0) {
                ++byJournal;
            }
        }
        TearDown();
    }
    EXPECT_GT(byJournal, 15) << "ticks that read the bugs the journal named, and no more";
}

// One edit through Mantis costs the server the bugs it names: no table is
// checked exactly, and the lists are patched. A tag renamed reads its range
// of tag ids; a tag attached that was made with it, its range too.
TEST_F(TrackerCopyTest, AnEditThroughMantisIsReadByBugWithoutAnExactCheck)
{
    TrackerCopy copy(module.ZReadOnlyQuery1);
    ASSERT_EQ(LoadAndCompare(copy), "");
    MantisEdits mantis(root, false);
    auto tagNotOn = [&](long bug) {
        return std::stol(root.Value("SELECT MAX(id) FROM mantis_tag_table WHERE id NOT IN"
                                    " (SELECT tag_id FROM mantis_bug_tag_table WHERE bug_id = " +
                                    Text(bug) + ")"));
    };
    auto other = [&](long bug, const std::string& field, long a, long b) {
        return root.Value("SELECT " + field + " FROM mantis_bug_table WHERE id = " + Text(bug)) ==
                       Text(a)
                   ? b
                   : a;
    };
    const long carried = std::stol(root.Value("SELECT MIN(tag_id) FROM mantis_bug_tag_table"
                                              " WHERE tag_id >= 15"));
    struct Edit
    {
        const char* what;
        std::function<void()> apply;
        bool tagsRead;
    };
    const std::vector<Edit> edits = {
        {"attach", [&] { mantis.Attach(1030, tagNotOn(1030)); }, false},
        {"detach", [&] { mantis.Detach(1039); }, false},
        {"status", [&] { mantis.SetField(1048, "status", other(1048, "status", 80, 90)); }, false},
        {"handler", [&] { mantis.SetField(1057, "handler_id", other(1057, "handler_id", 2, 3)); },
         false},
        {"rename", [&] { mantis.Rename(carried, "renamed tag"); }, true},
        {"a tag made and attached",
         [&] {
             root.Exec("INSERT INTO mantis_tag_table (id, user_id, name, description) VALUES"
                       " (3000, 2, 'fresh', '')");
             mantis.Attach(1066, 3000);
         },
         true},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        // The last edit's writes are no longer of the last second.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        ASSERT_EQ(LoadAndCompare(copy), "");
        edit.apply();
        EXPECT_EQ(LoadAndCompare(copy), "");
        EXPECT_EQ(copy.LastWork().tablesChecked, 0);
        EXPECT_EQ(copy.LastWork().journal, ChangeJournal::Says::Changes);
        EXPECT_EQ(copy.LastWork().rangesRead > 0, edit.tagsRead);
        EXPECT_GT(copy.LastWork().bugsPatched + copy.LastWork().rangesRead, 0u);
        EXPECT_TRUE(copy.LastWork().listsPatched);
    }
}

// A change the journal does not explain is still seen at the next tick: made
// alone around Mantis, made after Mantis's in the same window, or read by an
// account that may not read the journal.
TEST_F(TrackerCopyTest, WhatTheJournalDoesNotExplainIsCheckedExactly)
{
    MantisEdits mantis(root, false);
    MantisEdits direct(root, true);
    {
        TrackerCopy copy(module.ZReadOnlyQuery1);
        ASSERT_EQ(LoadAndCompare(copy), "");
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        ASSERT_EQ(LoadAndCompare(copy), "");
        direct.Attach(1030, 59);
        EXPECT_EQ(LoadAndCompare(copy), "");
        EXPECT_GT(copy.LastWork().tablesChecked, 0);

        // The update time later than Mantis's last row of that kind.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        ASSERT_EQ(LoadAndCompare(copy), "");
        root.Exec("INSERT INTO mantis_bug_history_table (user_id, bug_id, field_name, old_value,"
                  " new_value, type, date_modified) VALUES (2, 1039, '', 'tg20', '', 25,"
                  " UNIX_TIMESTAMP() - 60)");
        direct.Attach(1048, 58);
        EXPECT_EQ(LoadAndCompare(copy), "");
        EXPECT_GT(copy.LastWork().tablesChecked, 0);
    }

    // An account with rights on the four tables only.
    const std::string user = "tagwise_no_history";
    root.Exec("DROP USER IF EXISTS '" + user + "'@'127.0.0.1'");
    root.Exec("CREATE USER '" + user + "'@'127.0.0.1' IDENTIFIED BY 'pw-no-history'");
    for (const char* table :
         {"mantis_bug_table", "mantis_user_table", "mantis_bug_tag_table", "mantis_tag_table"}) {
        root.Exec("GRANT SELECT ON " + database + "." + table + " TO '" + user + "'@'127.0.0.1'");
    }
    module.ZConnection1.Disconnect();
    module.ZConnection1.SetUser(user);
    module.ZConnection1.SetPassword("pw-no-history");
    TrackerCopy copy(module.ZReadOnlyQuery1);
    ASSERT_EQ(LoadAndCompare(copy), "");
    mantis.Attach(1057, 57);
    EXPECT_EQ(LoadAndCompare(copy), "");
    EXPECT_GT(copy.LastWork().tablesChecked, 0);
    EXPECT_EQ(copy.LastWork().journal, ChangeJournal::Says::Nothing);
    root.Exec("DROP USER '" + user + "'@'127.0.0.1'");
}

// A row written before one already read and committed after it, long after
// the tables' times stopped telling, is found in its gap at the next tick.
TEST_F(TrackerCopyTest, ALateCommitBehindIdsAlreadyReadIsFoundInItsGap)
{
    TrackerCopy copy(module.ZReadOnlyQuery1);
    ASSERT_EQ(LoadAndCompare(copy), "");
    RootSession open(server);
    open.Exec("USE " + database);
    MantisEdits late(open, false);
    MantisEdits mantis(root, false);
    open.Exec("START TRANSACTION");
    late.Attach(1030, 3000);
    root.Exec("INSERT INTO mantis_tag_table (id, user_id, name, description) VALUES"
              " (3000, 2, 'late', ''), (3001, 2, 'early', '')");
    mantis.Attach(1039, 3001);
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(LoadAndCompare(copy), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(LoadAndCompare(copy), "");
    EXPECT_EQ(copy.LastWork().tablesChecked, 0);
    open.Exec("COMMIT");
    EXPECT_EQ(LoadAndCompare(copy), "");
    EXPECT_TRUE(copy.LastWork().journalRead);
    EXPECT_EQ(copy.LastWork().tablesChecked, 0);
    EXPECT_EQ(copy.LastWork().bugsPatched, 1u) << "the late bug's tags";
}

// The periodic exact check comes early by the phase set, then every
// ExactInterval ticks.
TEST_F(TrackerCopyTest, TheExactCheckComesAtItsPhase)
{
    TrackerCopy copy(module.ZReadOnlyQuery1);
    copy.SetExactPhase(TrackerCopy::ExactInterval - 2);
    copy.SetGateBlind(true);
    ASSERT_EQ(LoadAndCompare(copy), "");
    std::vector<int> exactTicks;
    for (int tick = 1; tick <= TrackerCopy::ExactInterval + 2; ++tick) {
        copy.Load(own, all, MantisUser);
        if (copy.LastWork().tablesChecked == TrackerTableCount) {
            exactTicks.push_back(tick);
        }
    }
    EXPECT_EQ(exactTicks, (std::vector<int>{2, 2 + TrackerCopy::ExactInterval}));
}

// NULLs where Mantis declares NOT NULL, as other schemas and hand-made
// imports allow: every tick works, each list is what the joined statements
// list (a NULL key joins nothing, a NULL status is not "!= 90", a NULL name
// reads as empty), and an edit among such rows is seen at the next exact check.
TEST_F(TrackerCopyTest, NullsAreListedAsTheJoinsListThemAndTheirEditsAreSeen)
{
    // The columns made nullable, with the keys that forbade it dropped.
    const std::string nullableBugs =
        "ALTER TABLE mantis_bug_table MODIFY handler_id INT UNSIGNED NULL,"
        " MODIFY status SMALLINT NULL";
    const std::string nullableTags = "ALTER TABLE mantis_tag_table DROP PRIMARY KEY,"
                                     " MODIFY id INT UNSIGNED NULL, MODIFY name VARCHAR(100) NULL";
    const std::string nullablePairs = "ALTER TABLE mantis_bug_tag_table DROP PRIMARY KEY,"
                                      " MODIFY bug_id INT UNSIGNED NULL,"
                                      " MODIFY tag_id INT UNSIGNED NULL";
    const std::string nullableUsers = "ALTER TABLE mantis_user_table MODIFY id INT UNSIGNED NULL,"
                                      " DROP PRIMARY KEY, ADD KEY (id)";
    // Bugs that the user's list holds, so that a change to them shows.
    const std::string userBugs =
        "UPDATE mantis_bug_table SET handler_id = 2, status = 50 WHERE id IN (1030, 1039)";
    struct NullCase
    {
        const char* what;
        std::vector<std::string> setUp;
        std::vector<std::string> edit; // one transaction; none: nothing to follow
    };
    const std::vector<NullCase> cases = {
        {"a range of tag ids whose only names are NULL",
         {nullableTags,
          "INSERT INTO mantis_tag_table (id, user_id, name, description) VALUES"
          " (5000, 1, NULL, ''), (5001, 1, NULL, '')",
          "INSERT INTO mantis_bug_tag_table (bug_id, tag_id) VALUES (1030, 5000), (1039, 5002)",
          userBugs},
         {"DELETE FROM mantis_tag_table WHERE id = 5000",
          "INSERT INTO mantis_tag_table (id, user_id, name, description) VALUES"
          " (5002, 1, NULL, '')"}},
        {"a NULL-named tag replaced by another beside named ones",
         {nullableTags,
          "INSERT INTO mantis_tag_table (id, user_id, name, description) VALUES"
          " (70, 1, NULL, '')",
          "INSERT INTO mantis_bug_tag_table (bug_id, tag_id) VALUES (1030, 70), (1039, 71)",
          userBugs},
         {"DELETE FROM mantis_tag_table WHERE id = 70",
          "INSERT INTO mantis_tag_table (id, user_id, name, description) VALUES"
          " (71, 1, NULL, '')"}},
        {"a bug whose handler is NULL",
         {nullableBugs, "UPDATE mantis_bug_table SET handler_id = NULL WHERE id IN (1030, 1039)"},
         {"UPDATE mantis_bug_table SET handler_id = 2 WHERE id = 1030",
          "UPDATE mantis_bug_table SET handler_id = NULL WHERE id = 1048"}},
        {"a bug of the user whose status is NULL",
         {nullableBugs, "UPDATE mantis_bug_table SET handler_id = 2, status = NULL"
                        " WHERE id IN (1030, 1039)"},
         {"UPDATE mantis_bug_table SET status = 50 WHERE id = 1030",
          "UPDATE mantis_bug_table SET handler_id = 2, status = NULL WHERE id = 1048"}},
        {"bug-tag rows with a NULL bug or tag",
         {nullablePairs, "INSERT INTO mantis_bug_tag_table (bug_id, tag_id) VALUES"
                         " (NULL, 15), (1030, NULL), (NULL, NULL)"},
         {"UPDATE mantis_bug_tag_table SET tag_id = 16 WHERE bug_id = 1030 AND tag_id IS NULL",
          "INSERT INTO mantis_bug_tag_table (bug_id, tag_id) VALUES (1039, NULL)"}},
        {"a tag whose id is NULL",
         {nullableTags, "INSERT INTO mantis_tag_table (id, user_id, name, description) VALUES"
                        " (NULL, 1, 'lost', '')"},
         {"UPDATE mantis_tag_table SET id = 15 WHERE id IS NULL"}},
        {"a user whose id is NULL",
         {nullableUsers, "UPDATE mantis_user_table SET id = NULL WHERE id = 3"},
         {"UPDATE mantis_user_table SET id = 3 WHERE id IS NULL"}},
    };
    for (const NullCase& nullCase : cases) {
        SCOPED_TRACE(nullCase.what);
        SetUp(); // a fresh tracker for each case
        for (const std::string& statement : nullCase.setUp) {
            root.Exec(statement);
        }
        TrackerCopy copy(module.ZReadOnlyQuery1);
        copy.SetAlwaysExact(true);
        EXPECT_NO_THROW(EXPECT_EQ(LoadAndCompare(copy), "") << "first tick");
        EXPECT_NO_THROW(EXPECT_EQ(LoadAndCompare(copy), "") << "a tick that checks every table");
        root.Exec("START TRANSACTION");
        for (const std::string& statement : nullCase.edit) {
            root.Exec(statement);
        }
        root.Exec("COMMIT");
        EXPECT_NO_THROW(EXPECT_EQ(LoadAndCompare(copy), "") << "after the edit");
        EXPECT_FALSE(copy.LastWork().fullLoad);
        TearDown();
    }
}

// How late the gate lets a change be seen: with it, at the next tick, also
// for a write in the same second as the gate's read and for one committed
// after a tick that it stayed open across; blind, at the periodic exact
// check, never later.
TEST_F(TrackerCopyTest, GateSeesChangesAtTheNextTickAndTheIntervalCoversABlindOne)
{
    TrackerCopy copy(module.ZReadOnlyQuery1);
    ASSERT_EQ(LoadAndCompare(copy), "");
    // The set-up's writes are no longer of the last second or the current one.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    ASSERT_EQ(LoadAndCompare(copy), "");
    ASSERT_EQ(LoadAndCompare(copy), "");
    EXPECT_EQ(copy.LastWork().tablesChecked, 0) << "an unchanged tracker was checked";

    root.Exec("INSERT INTO mantis_bug_tag_table (bug_id, tag_id) VALUES (4, 15)");
    EXPECT_EQ(LoadAndCompare(copy), "");
    EXPECT_GT(copy.LastWork().rangesRead, 0u);
    EXPECT_TRUE(copy.LastWork().listsPatched) << "one bug's change is patched in";
    // Same second again: the time the gate read does not move.
    root.Exec("DELETE FROM mantis_bug_tag_table WHERE bug_id = 4 AND tag_id = 15");
    EXPECT_EQ(LoadAndCompare(copy), "");

    RootSession open(server);
    open.Exec("USE " + database);
    open.Exec("START TRANSACTION");
    open.Exec("UPDATE mantis_tag_table SET name = UPPER(name) WHERE id = 1");
    EXPECT_EQ(LoadAndCompare(copy), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    open.Exec("COMMIT");
    EXPECT_EQ(LoadAndCompare(copy), "");
    EXPECT_EQ(LoadAndCompare(copy), "");

    copy.SetGateBlind(true);
    for (int tick = 0; tick < TrackerCopy::ExactInterval + 1; ++tick) {
        copy.Load(own, all, MantisUser);
    }
    root.Exec("UPDATE mantis_bug_table SET handler_id = 3 WHERE id = 4");
    int late = 0;
    for (; late < TrackerCopy::ExactInterval; ++late) {
        if (LoadAndCompare(copy).empty()) {
            break;
        }
    }
    EXPECT_LT(late, TrackerCopy::ExactInterval) << "ticks before the change was seen";
}

// InnoDB stamps a table's update time with the time of a transaction's
// write, neither its start nor its commit, and shows it once it commits.
TEST_F(TrackerCopyTest, ATablesUpdateTimeIsTheWritesShownAtTheCommit)
{
    const std::string updated =
        "SELECT IFNULL(UPDATE_TIME, '') FROM information_schema.TABLES"
        " WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'mantis_tag_table'";
    const std::string before = root.Value(updated);
    RootSession open(server);
    open.Exec("USE " + database);
    open.Exec("START TRANSACTION");
    const std::string started = root.Value("SELECT NOW()");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    open.Exec("UPDATE mantis_tag_table SET name = UPPER(name) WHERE id = 15");
    const std::string written = root.Value("SELECT NOW()");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(root.Value(updated), before) << "shown before the commit";
    const std::string committed = root.Value("SELECT NOW()");
    open.Exec("COMMIT");
    const std::string stamp = root.Value(updated);
    EXPECT_GT(stamp, started) << "stamped at the start";
    EXPECT_LE(stamp, written);
    EXPECT_LT(stamp, committed) << "stamped at the commit";
}

// So a transaction that wrote in the second of a write the gate has seen,
// and commits more than a second after the gate read it, leaves the time as
// it was; the copy still sees it at the next tick. A table stays checked
// for a few ticks only.
TEST_F(TrackerCopyTest, ATransactionCommittedLongAfterItsWriteIsSeenAtTheNextTick)
{
    TrackerCopy copy(module.ZReadOnlyQuery1);
    ASSERT_EQ(LoadAndCompare(copy), "");
    // The set-up's writes are no longer of the last second nor the current one.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    ASSERT_EQ(LoadAndCompare(copy), "");

    RootSession open(server);
    open.Exec("USE " + database);
    // Both writes in one second of the server's clock, early in it. On a busy
    // machine they may still fall into two: then both are undone and tried again.
    bool oneSecond = false;
    for (int attempt = 0; attempt < 5 && !oneSecond; ++attempt) {
        for (int wait = 0;
             wait < 100 && std::stoi(root.Value("SELECT MICROSECOND(NOW(6))")) > 200000; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::string before = root.Value("SELECT UNIX_TIMESTAMP()");
        open.Exec("START TRANSACTION");
        open.Exec("INSERT INTO mantis_bug_tag_table (bug_id, tag_id) VALUES (4, 15)");
        root.Exec("INSERT INTO mantis_bug_tag_table (bug_id, tag_id) VALUES (4, 16)");
        oneSecond = root.Value("SELECT UNIX_TIMESTAMP()") == before;
        if (!oneSecond) {
            open.Exec("ROLLBACK");
            root.Exec("DELETE FROM mantis_bug_tag_table WHERE bug_id = 4 AND tag_id = 16");
            std::this_thread::sleep_for(std::chrono::milliseconds(2100));
            ASSERT_EQ(LoadAndCompare(copy), "");
            std::this_thread::sleep_for(std::chrono::milliseconds(2100));
            ASSERT_EQ(LoadAndCompare(copy), "");
        }
    }
    ASSERT_TRUE(oneSecond) << "the two writes never fell into one second";
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(LoadAndCompare(copy), "");
    EXPECT_EQ(copy.LastWork().tablesChecked, 1) << "the committed write was not checked";
    open.Exec("COMMIT");
    EXPECT_EQ(LoadAndCompare(copy), "");
    EXPECT_GT(copy.LastWork().rangesRead, 0u) << "the late commit was not seen";

    int ticks = 1;
    for (; ticks <= TrackerCopy::OpenWriteTicks + 1; ++ticks) {
        copy.Load(own, all, MantisUser);
        if (copy.LastWork().tablesChecked == 0) {
            break;
        }
    }
    EXPECT_EQ(ticks, TrackerCopy::OpenWriteTicks) << "ticks until the table is left alone";
}

// A link lost inside the snapshot fails the tick instead of reading on from
// another moment on a fresh link; the next tick reads everything.
TEST_F(TrackerCopyTest, LinkLostInsideTheSnapshotFailsTheTick)
{
    TrackerCopy copy(module.ZReadOnlyQuery1);
    copy.SetAlwaysExact(true);
    // Without the gate's read of the tables' times, the first statement to
    // wait for the locked table is one inside the snapshot.
    copy.SetGateBlind(true);
    ASSERT_EQ(LoadAndCompare(copy), "");

    RootSession watcher(server);
    root.Exec("LOCK TABLES " + database + ".mantis_bug_tag_table WRITE");
    std::exception_ptr failure;
    std::thread tick([&] {
        try {
            copy.Load(own, all, MantisUser);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    std::string id;
    for (int wait = 0; wait < 200 && id.empty(); ++wait) {
        const auto ids =
            watcher.Column("SELECT ID FROM information_schema.PROCESSLIST WHERE USER = '" +
                           server.user + "' AND STATE LIKE '%metadata lock%'");
        if (!ids.empty()) {
            id = ids.front();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    if (!id.empty()) {
        watcher.Exec("KILL CONNECTION " + id);
    }
    // The tracker changes meanwhile: a retried read would mix the two moments.
    root.Exec("UNLOCK TABLES");
    root.Exec("INSERT INTO mantis_bug_tag_table (bug_id, tag_id) VALUES (4, 16)");
    tick.join();
    ASSERT_FALSE(id.empty()) << "the tick never waited for the locked table";
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), DatabaseError);
    EXPECT_FALSE(module.ZConnection1.InSnapshot());

    EXPECT_EQ(LoadAndCompare(copy), "");
    EXPECT_TRUE(copy.LastWork().fullLoad);
}

} // namespace
