#pragma once

#include "platform/TZConnection.h"
#include "platform/TZReadOnlyQuery.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The join-free reads of the four tracker tables the lists depend on, and the
// cheap and exact checks of whether they changed. Every statement is built
// from numbers and fixed texts only; the one outside text, the user name, goes
// in as a parameter.

// The joined statement of the scan's lists, line by line: each tagged bug
// with a handler, one row a tag, with the user filter (:username) and the
// status filter (:status, excluded) where asked for. The account test counts
// through the same text, so it finds the user as the scan does.
std::vector<std::string> TaggedBugsStatement(bool userFilter, bool statusFilter);

enum class TrackerTable
{
    Bugs,    // mantis_bug_table: id, handler_id, status
    BugTags, // mantis_bug_tag_table: bug_id, tag_id
    Tags,    // mantis_tag_table: id, name
    Users,   // mantis_user_table: id
};
constexpr int TrackerTableCount = 4;

struct BugRow
{
    uint32_t id = 0;
    uint32_t handler = 0;
    int32_t status = 0;
};

struct BugTagRow
{
    uint32_t bug = 0;
    uint32_t tag = 0;
};

struct TagRow
{
    uint32_t id = 0;
    std::string name;
};

// Rows are grouped into ranges of RangeSize consecutive key values (the bug id
// for bugs and bug-tag rows, the tag id for tags, the user id for users).
constexpr uint32_t RangeSize = 1024;
inline uint32_t RangeOf(uint32_t key)
{
    return key / RangeSize;
}

// A closed interval of ranges [first, last].
struct RangeSpan
{
    uint32_t first = 0;
    uint32_t last = 0;
};

// The fingerprint of one range as the server computes it: the row count, and
// the sum and the sum of squares of the rows' CRC-32s (see RangeFingerprints.h).
// The server writes a NULL column as the text NULL; the rows read above hold
// no NULLs, so a range with one differs from the fingerprint computed here
// from them (and is read once more at its first check).
struct RangeFingerprint
{
    uint32_t range = 0;
    uint64_t rows = 0;
    uint64_t sum = 0;
    unsigned __int128 squares = 0;
    friend bool operator==(const RangeFingerprint& a, const RangeFingerprint& b)
    {
        return a.range == b.range && a.rows == b.rows && a.sum == b.sum && a.squares == b.squares;
    }
};

// What the cheap gate saw: each table's last update time as the server keeps
// it (empty when unknown, as after a restart), and the server's clock.
struct TableTimes
{
    std::optional<std::string> updated[TrackerTableCount];
    // Updated within the last second: a later write in that same second
    // would leave the time as it is, so such a table is looked at again.
    bool recent[TrackerTableCount] = {};
};

TableTimes ReadTableTimes(TZReadOnlyQuery& query);

// The ids of the users whose name the server takes as equal to `userName`.
std::vector<uint32_t> ReadUserIds(TZReadOnlyQuery& query, const std::string& userName);

// The rows of the given ranges (every row when `spans` is empty), in key order.
// A row with a NULL key, a bug with a NULL handler and a bug-tag row with a
// NULL tag are left out, as the joins on them leave them out; a NULL tag name
// reads as empty, as the joined statement's reader takes it. A bug whose
// status is NULL is read with `nullStatus`: the status that a status filter
// leaves out, as "status != x" leaves out NULL.
std::vector<BugRow> ReadBugs(TZReadOnlyQuery& query, int32_t nullStatus,
                             const std::vector<RangeSpan>& spans = {});
std::vector<BugTagRow> ReadBugTags(TZReadOnlyQuery& query,
                                   const std::vector<RangeSpan>& spans = {});
std::vector<TagRow> ReadTags(TZReadOnlyQuery& query, const std::vector<RangeSpan>& spans = {});
std::vector<uint32_t> ReadUsers(TZReadOnlyQuery& query, const std::vector<RangeSpan>& spans = {});

// Every range's fingerprint of the table (of the spans' ranges only, when
// given), by ascending range.
std::vector<RangeFingerprint> ReadFingerprints(TZReadOnlyQuery& query, TrackerTable table,
                                               const std::vector<RangeSpan>& spans = {});

// The rows of the given bugs (ascending ids), by key, as ReadBugs and
// ReadBugTags read them: through the primary key, whatever the table's size.
std::vector<BugRow> ReadBugsOf(TZReadOnlyQuery& query, int32_t nullStatus,
                               const std::vector<uint32_t>& bugIds);
std::vector<BugTagRow> ReadBugTagsOf(TZReadOnlyQuery& query, const std::vector<uint32_t>& bugIds);

// One row of the tracker's own journal of changes, mantis_bug_history_table,
// as Mantis writes it after each change: a tag attached (type 25), detached
// (26) or renamed (27, one row for every bug that carries it, the old name in
// `oldValue`), a field changed (0, its name in `field`), a bug reported (1),
// and many more kinds the lists do not depend on.
struct JournalRow
{
    uint32_t id = 0;
    uint32_t bug = 0;
    int32_t type = 0;
    std::string field;
    std::string oldValue;
    // date_modified a little later (JournalSlack), in the server's form of a
    // table's update time, so that the two compare as texts.
    std::string slackTime;
};
// Mantis stamps a change's journal row with its own clock after the change,
// and moves the bug's last_updated after that: a table's update time up to
// this many seconds past the row's is still that change's.
constexpr int JournalSlack = 2;
namespace JournalType {
constexpr int32_t FieldChanged = 0;
constexpr int32_t TagAttached = 25;
constexpr int32_t TagDetached = 26;
constexpr int32_t TagRenamed = 27;
} // namespace JournalType

// The journal's newest `count` rows, newest first.
std::vector<JournalRow> ReadJournalHead(TZReadOnlyQuery& query, int count);
// The journal's rows from id `from` on, and those of `ids` (ids below it
// not seen before), ascending.
std::vector<JournalRow> ReadJournal(TZReadOnlyQuery& query, uint32_t from,
                                    const std::vector<uint32_t>& ids);

// The summaries of the given bugs, by id; a bug that is gone is not in the
// result. One statement for them all, built from the ids as numbers.
std::map<int32_t, std::string> ReadBugSummaries(TZReadOnlyQuery& query,
                                                const std::vector<int32_t>& bugIds);
