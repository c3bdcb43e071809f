/*
 * Checks the retrieval of tagged bugs and of a bug's handler against the fixture's tracker. The
 * loads get their user name from a written "mr.cfg", run through the module's one shared query and
 * fill a list whose rows hold a bug id as key and its tag names as value. These rows are compared
 * with fixed tables of the demo data, or with the result of a plain joined statement. Several
 * tests put a stale row in the list first, to see that a load replaces what was there. The query
 * has to be closed again after each use, because the next one takes the same object.
 */
#include "db/ListingCheck.h"
#include "db/TrackerTest.h"
#include "db/UnitData.h"
#include "engine/BugRetrieval.h"
#include "engine/DiceBounds.h"
#include "engine/TaggedBugList.h"
#include "platform/DatabaseError.h"
#include "platform/Messages.h"
#include "unit/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// "mr.cfg" as the configuration dialog writes it, with only the Mantis user set:
// five counted texts, the port, the threshold and the option byte.
std::string ConfigBytes(const std::string& mantisUser)
{
    std::string bytes;
    // Writes four bytes, lowest first: a count of 300, which is 0x12c, becomes 2c 01 00 00.
    auto putCount = [&](uint32_t count) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes += static_cast<char>((count >> shift) & 0xff);
        }
    };
    // For "alice" the whole file has 38 bytes: 4 + 5 for the name, 16 for four empty texts, 4 for
    // the port, 8 for the threshold and 1 for the option.
    putCount(static_cast<uint32_t>(mantisUser.size()));
    bytes += mantisUser;
    for (int text = 0; text < 4; ++text) {
        putCount(0);
    }
    putCount(0);
    // Built by length, since a literal of zero bytes would end at its first one.
    bytes += std::string(8, '\0');
    bytes += '\0';
    return bytes;
}

// Rows count from 1. The set hides a bug that is listed twice; EachBugIsOneRowWithAllItsTags looks
// for that.
std::set<int> Keys(const TaggedBugList& list)
{
    std::set<int> keys;
    for (int row = 1; row <= list.Count(); ++row) {
        keys.insert(std::stoi(list.Key(row)));
    }
    return keys;
}

// The demo tracker's tracked, assigned bugs and their tags.
const std::map<int, std::multiset<std::string>> TagsOfBug = {
    {3, {"performance", "2.x", "patch"}},
    {4, {"ui", "Übersetzung"}},
    {6, {"regression", "patch", "2.x"}},
    {7, {"Übersetzung"}},
    {9, {"regression", "os=linux"}},
    {12, {"C++", "patch", "regression"}},
    {14, {"security"}},
    {15, {"REST API", "2.x"}},
    {16, {"performance"}},
    {17, {"performance", "os=linux", "patch"}},
    {19, {"security", "ui", "regression", "patch", "2.x"}},
    {22, {"2.x"}},
    {23, {"os=linux", "Übersetzung", "regression", "patch"}},
    {26, {"REST API", "performance"}},
    {27, {"", "os=linux"}},
    {28, {"ui"}},
    {29, {"zq twin", "zq twain"}},
};

class BugRetrievalTest : public TrackerTest
{
protected:
    // Call it before a load restricted to the user's bugs, which takes the name from this file.
    void UseMantisUser(const std::string& name) { WriteBytes("mr.cfg", ConfigBytes(name)); }

    TaggedBugList list;
};

struct Selection
{
    const char* what;
    bool onlyUsersBugs;
    // Bugs with this status are left out; -1 leaves out none. With 90 the bugs 7, 14, 16, 22 and
    // 29 drop out of the full list.
    int32_t excludedStatus;
    std::string mantisUser;
    std::set<int> bugs;
};

TEST_F(BugRetrievalTest, FiltersSelectTheTaggedAssignedBugs)
{
    // Never listed: bugs without tags (5, 10, 18, 24), unassigned ones (1, 2, 8,
    // 11, 20, 25), 21, whose handler's user row is gone, and 30, whose only
    // tag row is gone.
    const std::set<int> all = {3, 4, 6, 7, 9, 12, 14, 15, 16, 17, 19, 22, 23, 26, 27, 28, 29};
    // Names with quotes, backslashes or SQL must reach the database as plain data. Pasted in
    // unescaped, "alice' -- " would end the text after alice and find her bugs, where an empty
    // list is expected.
    const std::vector<Selection> cases = {
        {"every tagged bug", false, -1, "", all},
        {"every bug not closed", false, 90, "", {3, 4, 6, 9, 12, 15, 17, 19, 23, 26, 27, 28}},
        {"the user's open bugs", true, 90, "alice", {4, 6, 12, 19, 23}},
        {"the user's bugs, closed too", true, -1, "alice", {4, 6, 7, 12, 19, 23}},
        {"name compared as the database does", true, 90, "ALICE", {4, 6, 12, 19, 23}},
        {"a disabled user still handles", true, 90, "frank", {9, 17}},
        {"quote in the name", true, 90, "o'neil", {27}},
        {"backslash in the name", true, 90, "back\\slash", {28}},
        {"SQL in the name", true, 90, "x' OR '1'='1", {}},
        {"comment in the name", true, 90, "alice' -- ", {}},
        {"lone backslash", true, 90, "\\", {}},
        {"statement in the name", true, 90, "'; DROP TABLE mantis_bug_tag_table; -- ", {}},
        {"empty name", true, 90, "", {}},
        {"unknown user", true, 90, "nobody", {}},
    };
    for (const Selection& selection : cases) {
        SCOPED_TRACE(selection.what);
        UseMantisUser(selection.mantisUser);
        LoadTaggedBugs(list, selection.onlyUsersBugs, selection.excludedStatus);
        EXPECT_EQ(Keys(list), selection.bugs);
        // Also holds when no bug was found.
        EXPECT_FALSE(module.ZReadOnlyQuery1.Active());
    }
    // None of the names above changed the tracker.
    LoadTaggedBugs(list, false, -1);
    EXPECT_EQ(Keys(list), all);
    // An empty or unknown name gives an empty list without a message to the user.
    EXPECT_TRUE(messages.empty());
}

TEST_F(BugRetrievalTest, TagTextsHoldEveryTagOfTheBugWhole)
{
    LoadTaggedBugs(list, false, -1);
    // A working copy: names found in the rows are taken out, so whatever remains at the end was
    // not listed. The values cannot simply be split at spaces, because names such as "REST API"
    // hold one themselves.
    std::map<int, std::multiset<std::string>> left = TagsOfBug;
    for (int row = 1; row <= list.Count(); ++row) {
        const int bug = std::stoi(list.Key(row));
        SCOPED_TRACE("bug " + list.Key(row) + ": '" + list.Value(row) + "'");
        // Must come before left[bug], which would add an empty entry for an unexpected bug.
        ASSERT_TRUE(left.count(bug));
        EXPECT_TRUE(TakeNames(list.Value(row), left[bug]));
    }
    for (const auto& [bug, names] : left) {
        EXPECT_TRUE(names.empty()) << "tags of bug " << bug << " missing";
    }
}

// The server is free to return the rows grouped by tag; the retrieval orders
// them by bug, so each bug is compared with all its tags at once.
TEST_F(BugRetrievalTest, EachBugIsOneRowWithAllItsTags)
{
    LoadTaggedBugs(list, false, -1);
    // A multiset, unlike Keys, keeps a repeated id and so shows a split bug.
    std::multiset<int> keys;
    for (int row = 1; row <= list.Count(); ++row) {
        keys.insert(std::stoi(list.Key(row)));
        const int bug = std::stoi(list.Key(row));
        // A fresh copy for each row, so every row must hold all the tags by itself. In the test
        // above, several rows of one bug could share them.
        std::multiset<std::string> names = TagsOfBug.at(bug);
        SCOPED_TRACE("bug " + list.Key(row) + ": '" + list.Value(row) + "'");
        EXPECT_TRUE(TakeNames(list.Value(row), names));
        EXPECT_TRUE(names.empty());
    }
    for (const int bug : keys) {
        EXPECT_EQ(keys.count(bug), 1u) << "bug " << bug << " split over several rows";
    }
}

// The quick load of every tagged bug lists what the joined statement lists:
// the same bugs in the same order, each with the same tag names (their order
// may differ, which changes no bigram). The fixture has a tag id under two
// names and tag rows that are gone.
TEST_F(BugRetrievalTest, QuickLoadListsWhatTheJoinedStatementLists)
{
    TaggedBugList joined;
    TZReadOnlyQuery& query = module.ZReadOnlyQuery1;
    query.ClearSQL();
    // The order matters: AppendTagRuns joins only neighbouring rows with equal ids. The inner
    // joins drop bugs without a handler row and tag links whose tag is gone.
    query.AddSQL("SELECT bug.id, tag.name FROM mantis_bug_table bug, mantis_user_table user,"
                 " mantis_bug_tag_table bug_tag, mantis_tag_table tag"
                 " WHERE bug.handler_id = user.id AND bug.id = bug_tag.bug_id AND"
                 " bug_tag.tag_id = tag.id ORDER BY bug.id");
    query.Open();
    AppendTagRuns(query, joined);
    // Closed before the quick load.
    query.Close();

    list.Append("1", " stale ");
    LoadAllTaggedBugs(list);
    ASSERT_EQ(list.Count(), joined.Count());
    for (int row = 1; row <= list.Count(); ++row) {
        SCOPED_TRACE("'" + list.Value(row) + "' and '" + joined.Value(row) + "'");
        EXPECT_EQ(list.Key(row), joined.Key(row));
        std::string quick = list.Value(row);
        std::string plain = joined.Value(row);
        // Compared before the sorting below destroys the texts. Since spaces surround each name, "
        // ui crash " and " crash ui " have the same bigrams.
        EXPECT_EQ(DistinctBigrams(quick), DistinctBigrams(plain));
        // Sorted characters are equal whatever the order of the tags, and they also reveal a name
        // listed twice, which distinct bigrams would miss.
        std::sort(quick.begin(), quick.end());
        std::sort(plain.begin(), plain.end());
        EXPECT_EQ(quick, plain);
    }
    EXPECT_FALSE(query.Active());
}

struct Runs
{
    const char* what;
    const char* rows; // a SELECT of (id, name) rows in a fixed order
    // Id and tag text of each list row, in list order.
    std::vector<std::pair<std::string, std::string>> expected;
};

TEST_F(BugRetrievalTest, RunsOfEqualIdsBecomeOneListRowEach)
{
    // A value starts with a space and each name is followed by one, so an empty name shows as a
    // second space at the end. Rows of one bug that are apart stay separate: 17, 23, 17 gives
    // three list rows.
    const std::vector<Runs> cases = {
        {"adjacent rows of one bug",
         "SELECT 17 AS id, 'ui' AS name UNION ALL SELECT 17, 'crash'",
         {{"17", " ui crash "}}},
        {"a bug whose rows are apart",
         "SELECT 17 AS id, 'ui' AS name UNION ALL SELECT 23, 'db' UNION ALL SELECT 17, 'crash'",
         {{"17", " ui "}, {"23", " db "}, {"17", " crash "}}},
        {"equals sign and empty name",
         "SELECT 5 AS id, 'os=linux' AS name UNION ALL SELECT 5, ''",
         {{"5", " os=linux  "}}},
        {"a negative id", "SELECT -4 AS id, 'x' AS name", {{"-4", " x "}}},
        {"no rows", "SELECT 1 AS id, 'x' AS name FROM DUAL WHERE 1 = 0", {}},
    };
    TZReadOnlyQuery& query = module.ZReadOnlyQuery1;
    for (const Runs& runs : cases) {
        SCOPED_TRACE(runs.what);
        // Rows of the case before must not count for this one.
        list.Clear();
        query.ClearSQL();
        query.AddSQL(runs.rows);
        query.Open();
        AppendTagRuns(query, list);
        query.Close();
        std::vector<std::pair<std::string, std::string>> rows;
        for (int row = 1; row <= list.Count(); ++row) {
            rows.emplace_back(list.Key(row), list.Value(row));
        }
        EXPECT_EQ(rows, runs.expected);
    }
}

TEST_F(BugRetrievalTest, EarlierRowsAreGoneEvenWhenTheQueryFails)
{
    UseMantisUser("nobody");
    list.Append("1", " old ");
    // First the query succeeds but finds nothing; the stale row must go all the same.
    LoadTaggedBugs(list, true, 90);
    EXPECT_EQ(list.Count(), 0);

    list.Append("1", " old ");
    // An open link keeps its login, so the wrong password only takes effect on a new connection.
    module.ZConnection1.Disconnect();
    module.ZConnection1.SetPassword("wrong");
    EXPECT_THROW(LoadTaggedBugs(list, false, -1), DatabaseError);
    // The error leaves an empty list, not the old rows.
    EXPECT_EQ(list.Count(), 0);
}

// No "mr.cfg" is written here. The result is one message and no rows, rather than the bugs of all
// users.
TEST_F(BugRetrievalTest, MissingConfigFileLeavesTheUsersListEmpty)
{
    LoadTaggedBugs(list, true, 90);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(messages, std::vector<std::string>{"Could not find config file!"});
}

// The three texts are what the variables hold after the lookup; "before" means they were left
// alone.
struct Handler
{
    const char* what;
    int32_t bug;
    std::string name;
    std::string email;
    std::string summary;
};

TEST_F(BugRetrievalTest, LookupHandlerOverwritesOnlyWhenFound)
{
    const std::string before = "before";
    // Tags and status play no part: 22 is closed, and 31 to 33 are in none of the tagged lists,
    // yet they are found. The empty summary of 33 still replaces the old text, unlike a bug that
    // is not found.
    const std::vector<Handler> cases = {
        {"assigned bug", 4, "alice", "alice.martin@example.com",
         "Date picker shows wrong first day of week"},
        {"closed bug", 22, "bob.dev", "Bob.Nguyen@Example.org",
         "Make issue ids zero-padded to 8 digits"},
        {"quote in the name", 27, "o'neil", "o'neil@example.com", "Quote in the handler name"},
        // Read as the bytes the tracker holds: markup is no markup here.
        {"markup in the summary", 31, "alice", "alice.martin@example.com",
         "<b>Crash</b> & \"burn\" in <script>alert('x')</script>"},
        // Mantis cannot store a 4-byte character in utf8 and puts U+FFFD there.
        {"replaced character", 32, "alice", "alice.martin@example.com",
         "Export fails on \xEF\xBF\xBD in a tag"},
        {"empty summary", 33, "alice", "alice.martin@example.com", ""},
        {"handler row gone", 21, before, before, before},
        {"no handler", 1, before, before, before},
        {"no such bug", 999, before, before, before},
        {"negative id", -5, before, before, before},
    };
    for (const Handler& handler : cases) {
        SCOPED_TRACE(handler.what);
        // Set anew in each round, or the values of the last bug found could pass for untouched
        // ones.
        std::string name = before;
        std::string email = before;
        std::string summary = before;
        LookupHandler(handler.bug, name, email, summary);
        EXPECT_EQ(name, handler.name);
        EXPECT_EQ(email, handler.email);
        EXPECT_EQ(summary, handler.summary);
        EXPECT_FALSE(module.ZReadOnlyQuery1.Active());
    }
}

} // namespace
