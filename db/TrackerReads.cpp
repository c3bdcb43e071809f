#include "db/TrackerReads.h"

#include "db/TrackerColumns.h"

#include "platform/DatabaseError.h"
#include "platform/TZConnection.h"
#include "platform/TZReadOnlyQuery.h"

#include <QCoreApplication>
#include <charconv>
#include <string>

namespace {

using namespace TrackerColumns;

const char* const TableNames[TrackerTableCount] = {BugTable, BugTagTable, TagTable, UserTable};

// The key column by which each table is cut into ranges.
const TrackerColumn KeyColumns[TrackerTableCount] = {BugId, BugTagBug, TagId, UserId};

// Each row's text, whose CRC-32 goes into its range's fingerprint. The name
// is preceded by its length in bytes; CRC32 reads the name's bytes as
// stored, which a case-only rename changes although the collation calls it
// equal. A NULL column is written as the text NULL, which no number and no
// length-prefixed name reads as: without it the whole text is NULL and the
// row counts but adds nothing to the sums, so replacing one such row by
// another goes unseen. (The key is never NULL here: its range would be.)
const std::string RowTexts[TrackerTableCount] = {
    std::string(BugId.name) + ", ',', IFNULL(" + BugHandler.name + ", 'NULL'), ',', IFNULL(" +
        BugStatus.name + ", 'NULL')",
    std::string(BugTagBug.name) + ", ',', IFNULL(" + BugTagTag.name + ", 'NULL')",
    std::string(TagId.name) + ", ',', IFNULL(CONCAT(LENGTH(" + TagName.name + "), ',', " +
        TagName.name + "), 'NULL')",
    UserId.name,
};

template <typename Number> Number AsNumber(const char* text, std::size_t size)
{
    if (text == nullptr) {
        throw DatabaseError(
            QCoreApplication::translate("DatabaseError", "'' is not a valid integer value")
                .toStdString());
    }
    Number value = 0;
    const char* end = text + size;
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end) {
        throw DatabaseError(
            QCoreApplication::translate("DatabaseError", "'%1' is not a valid integer value")
                .arg(QString::fromStdString(std::string(text, size)))
                .toStdString());
    }
    return value;
}

uint32_t AsUnsigned(const std::string& text)
{
    return AsNumber<uint32_t>(text.data(), text.size());
}

// A sum of squares of 32-bit values, as the server's exact decimal sum gives
// it: below 2^96 for any range the tables can hold.
unsigned __int128 AsUnsigned128(const char* text, std::size_t size)
{
    unsigned __int128 value = 0;
    const unsigned __int128 limit = ~static_cast<unsigned __int128>(0) / 10;
    for (std::size_t k = 0; k < size; ++k) {
        const char c = text[k];
        if (c < '0' || c > '9' || value > limit) {
            throw DatabaseError(
                QCoreApplication::translate("DatabaseError", "'%1' is not a valid integer value")
                    .arg(QString::fromStdString(std::string(text, size)))
                    .toStdString());
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (size == 0) {
        throw DatabaseError(
            QCoreApplication::translate("DatabaseError", "'' is not a valid integer value")
                .toStdString());
    }
    return value;
}

// Streams the statement's rows; `read` gets each row's values and lengths.
template <typename Read>
void EachRawRow(TZReadOnlyQuery& query, const std::string& statement, Read read)
{
    TZConnection* connection = query.Connection();
    if (connection == nullptr) {
        throw DatabaseError(QCoreApplication::translate(
                                "DatabaseError", "Database connection component is not assigned")
                                .toStdString());
    }
    connection->SelectEach(statement, read);
}

// " WHERE key BETWEEN a AND b OR ..." for the spans, or nothing for all rows.
std::string Where(const char* key, const std::vector<RangeSpan>& spans)
{
    std::string where;
    for (const RangeSpan& span : spans) {
        where += where.empty() ? " WHERE " : " OR ";
        where += key;
        where += " BETWEEN " + std::to_string(uint64_t{span.first} * RangeSize) + " AND " +
                 std::to_string(uint64_t{span.last} * RangeSize + RangeSize - 1);
    }
    return where;
}

// Opens the statement; `read` is called once per row with the query on it.
template <typename Read>
void EachRow(TZReadOnlyQuery& query, const std::string& statement, Read read)
{
    query.ClearSQL();
    query.AddSQL(statement);
    query.Open();
    for (; !query.Eof(); query.Next()) {
        read();
    }
    query.Close();
}

} // namespace

TableTimes ReadTableTimes(TZReadOnlyQuery& query)
{
    std::string names;
    for (const char* name : TableNames) {
        names += names.empty() ? "'" : ", '";
        names += name;
        names += "'";
    }
    TableTimes times;
    EachRow(query,
            "SELECT TABLE_NAME AS name, UPDATE_TIME AS updated,"
            " UPDATE_TIME >= NOW() - INTERVAL 1 SECOND AS recent"
            " FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"
            " AND TABLE_NAME IN (" +
                names + ")",
            [&] {
                const std::string name = query.FieldAsString(0);
                for (int table = 0; table < TrackerTableCount; ++table) {
                    if (name == TableNames[table] && !query.FieldAsString(1).empty()) {
                        times.updated[table] = query.FieldAsString(1);
                        times.recent[table] = query.FieldAsString(2) == "1";
                    }
                }
            });
    return times;
}

std::vector<uint32_t> ReadUserIds(TZReadOnlyQuery& query, const std::string& userName)
{
    std::vector<uint32_t> ids;
    query.ClearSQL();
    query.AddSQL("SELECT " + ColumnOf(UserId, "user") + " FROM " + UserTable + " user WHERE " +
                 ColumnOf(UserName, "user") + " = :username");
    query.SetParamAsString(0, userName);
    query.Open();
    for (; !query.Eof(); query.Next()) {
        // An id reads as empty only when NULL; no bug's handler equals it.
        const std::string id = query.FieldAsString(0);
        if (!id.empty()) {
            ids.push_back(AsUnsigned(id));
        }
    }
    query.Close();
    return ids;
}

// The bug table's rows that `where` picks, in id order: one statement for
// the ranges and for single bugs.
std::vector<BugRow> ReadBugsWhere(TZReadOnlyQuery& query, int32_t nullStatus,
                                  const std::string& where)
{
    std::vector<BugRow> rows;
    EachRawRow(query,
               "SELECT " + ColumnList({BugId, BugHandler, BugStatus}) + " FROM " + BugTable +
                   where + " ORDER BY " + BugId.name,
               [&](const char* const* values, const unsigned long* lengths) {
                   if (values[0] == nullptr || values[1] == nullptr) {
                       return;
                   }
                   rows.push_back({AsNumber<uint32_t>(values[0], lengths[0]),
                                   AsNumber<uint32_t>(values[1], lengths[1]),
                                   values[2] == nullptr
                                       ? nullStatus
                                       : AsNumber<int32_t>(values[2], lengths[2])});
               });
    return rows;
}

std::vector<BugRow> ReadBugs(TZReadOnlyQuery& query, int32_t nullStatus,
                             const std::vector<RangeSpan>& spans)
{
    return ReadBugsWhere(query, nullStatus, Where(BugId.name, spans));
}

// The same for the bug-tag rows, in (bug, tag) order.
std::vector<BugTagRow> ReadBugTagsWhere(TZReadOnlyQuery& query, const std::string& where)
{
    std::vector<BugTagRow> rows;
    EachRawRow(query,
               "SELECT " + ColumnList({BugTagBug, BugTagTag}) + " FROM " + BugTagTable + where +
                   " ORDER BY " + ColumnList({BugTagBug, BugTagTag}),
               [&](const char* const* values, const unsigned long* lengths) {
                   if (values[0] == nullptr || values[1] == nullptr) {
                       return;
                   }
                   rows.push_back({AsNumber<uint32_t>(values[0], lengths[0]),
                                   AsNumber<uint32_t>(values[1], lengths[1])});
               });
    return rows;
}

std::vector<BugTagRow> ReadBugTags(TZReadOnlyQuery& query, const std::vector<RangeSpan>& spans)
{
    return ReadBugTagsWhere(query, Where(BugTagBug.name, spans));
}

std::vector<TagRow> ReadTags(TZReadOnlyQuery& query, const std::vector<RangeSpan>& spans)
{
    std::vector<TagRow> rows;
    EachRawRow(query,
               "SELECT " + ColumnList({TagId, TagName}) + " FROM " + TagTable +
                   Where(TagId.name, spans) + " ORDER BY " + ColumnList({TagId, TagName}),
               [&](const char* const* values, const unsigned long* lengths) {
                   if (values[0] == nullptr) {
                       return;
                   }
                   // The joined statement's reader takes a NULL name as empty.
                   rows.push_back(
                       {AsNumber<uint32_t>(values[0], lengths[0]),
                        values[1] != nullptr ? std::string(values[1], lengths[1]) : std::string()});
               });
    return rows;
}

std::vector<uint32_t> ReadUsers(TZReadOnlyQuery& query, const std::vector<RangeSpan>& spans)
{
    std::vector<uint32_t> rows;
    EachRawRow(query,
               std::string("SELECT ") + UserId.name + " FROM " + UserTable +
                   Where(UserId.name, spans) + " ORDER BY " + UserId.name,
               [&](const char* const* values, const unsigned long* lengths) {
                   if (values[0] != nullptr) {
                       rows.push_back(AsNumber<uint32_t>(values[0], lengths[0]));
                   }
               });
    return rows;
}

std::vector<RangeFingerprint> ReadFingerprints(TZReadOnlyQuery& query, TrackerTable table,
                                               const std::vector<RangeSpan>& spans)
{
    const int index = static_cast<int>(table);
    const std::string key = KeyColumns[index].name;
    std::vector<RangeFingerprint> fingerprints;
    // Each row's CRC is computed once, in the derived table; the sums are
    // exact (decimal) on every supported server. A sum of none but NULLs is
    // NULL, so each is taken as 0 then. Rows with a NULL key form a group of
    // their own, with a NULL range, which no read of rows meets: it is left out.
    EachRawRow(query,
               "SELECT r, COUNT(*) AS n, COALESCE(SUM(c), 0) AS s, COALESCE(SUM(c * c), 0) AS q"
               " FROM (SELECT " +
                   key + " DIV " + std::to_string(RangeSize) + " AS r, CRC32(CONCAT(" +
                   RowTexts[index] + ")) AS c FROM " + TableNames[index] +
                   Where(key.c_str(), spans) + ") AS rows_of GROUP BY r ORDER BY r",
               [&](const char* const* values, const unsigned long* lengths) {
                   if (values[0] == nullptr) {
                       return;
                   }
                   fingerprints.push_back({AsNumber<uint32_t>(values[0], lengths[0]),
                                           AsNumber<uint64_t>(values[1], lengths[1]),
                                           AsNumber<uint64_t>(values[2], lengths[2]),
                                           AsUnsigned128(values[3], lengths[3])});
               });
    return fingerprints;
}

namespace {

// " IN (a,b,...)" of the ids.
template <typename Id> std::string InList(const std::vector<Id>& ids)
{
    std::string list = " IN (";
    for (std::size_t k = 0; k < ids.size(); ++k) {
        if (k > 0) {
            list += ',';
        }
        list += std::to_string(ids[k]);
    }
    return list + ")";
}

// The journal's columns; the field's name and the old value only where the
// kind of row is one whose they are read.
std::string JournalSelect()
{
    const std::string type = HistoryType.name;
    return "SELECT " + ColumnList({HistoryId, HistoryBug, HistoryType}) + ", IF(" + type + " = " +
           std::to_string(JournalType::FieldChanged) + ", " + HistoryField.name +
           ", '') AS field, IF(" + type + " = " + std::to_string(JournalType::TagRenamed) + ", " +
           HistoryOldValue.name + ", '') AS old_name, FROM_UNIXTIME(" + HistoryDate.name + " + " +
           std::to_string(JournalSlack) + ") AS slack_time FROM " + HistoryTable;
}

std::vector<JournalRow> ReadJournalRows(TZReadOnlyQuery& query, const std::string& statement)
{
    std::vector<JournalRow> rows;
    EachRawRow(query, statement, [&](const char* const* values, const unsigned long* lengths) {
        if (values[0] == nullptr || values[1] == nullptr || values[2] == nullptr) {
            return; // no such rows in Mantis's schema, and none a change could be told by
        }
        JournalRow row;
        row.id = AsNumber<uint32_t>(values[0], lengths[0]);
        row.bug = AsNumber<uint32_t>(values[1], lengths[1]);
        row.type = AsNumber<int32_t>(values[2], lengths[2]);
        if (values[3] != nullptr) {
            row.field.assign(values[3], lengths[3]);
        }
        if (values[4] != nullptr) {
            row.oldValue.assign(values[4], lengths[4]);
        }
        if (values[5] != nullptr) {
            row.slackTime.assign(values[5], lengths[5]);
        }
        rows.push_back(std::move(row));
    });
    return rows;
}

} // namespace

std::vector<BugRow> ReadBugsOf(TZReadOnlyQuery& query, int32_t nullStatus,
                               const std::vector<uint32_t>& bugIds)
{
    if (bugIds.empty()) {
        return {};
    }
    return ReadBugsWhere(query, nullStatus, std::string(" WHERE ") + BugId.name + InList(bugIds));
}

std::vector<BugTagRow> ReadBugTagsOf(TZReadOnlyQuery& query, const std::vector<uint32_t>& bugIds)
{
    if (bugIds.empty()) {
        return {};
    }
    return ReadBugTagsWhere(query, std::string(" WHERE ") + BugTagBug.name + InList(bugIds));
}

std::vector<JournalRow> ReadJournalHead(TZReadOnlyQuery& query, int count)
{
    return ReadJournalRows(query, JournalSelect() + " ORDER BY " + HistoryId.name + " DESC LIMIT " +
                                      std::to_string(count));
}

std::vector<JournalRow> ReadJournal(TZReadOnlyQuery& query, uint32_t from,
                                    const std::vector<uint32_t>& ids)
{
    // Both through the primary key: the rows since the last read, and the
    // few ids below it that were not there then.
    return ReadJournalRows(
        query,
        JournalSelect() + " WHERE " + HistoryId.name + " >= " + std::to_string(from) +
            (ids.empty() ? std::string() : " OR " + std::string(HistoryId.name) + InList(ids)) +
            " ORDER BY " + HistoryId.name);
}

std::map<int32_t, std::string> ReadBugSummaries(TZReadOnlyQuery& query,
                                                const std::vector<int32_t>& bugIds)
{
    std::map<int32_t, std::string> summaries;
    if (bugIds.empty()) {
        return summaries;
    }
    const std::string statement = "SELECT " + ColumnList({BugId, BugSummary}) + " FROM " +
                                  BugTable + " WHERE " + BugId.name + InList(bugIds);
    query.ClearSQL();
    query.AddSQL(statement);
    query.Open();
    for (; !query.Eof(); query.Next()) {
        summaries[query.FieldAsInteger(0)] = query.FieldAsString(1);
    }
    query.Close();
    return summaries;
}

std::vector<std::string> TaggedBugsStatement(bool userFilter, bool statusFilter)
{
    using namespace TrackerColumns;
    // As the tracker has always been queried, runs of spaces included.
    std::vector<std::string> lines{
        "SELECT " + ColumnOf(BugId, "bug") + ", " + ColumnOf(TagName, "tag") +
        "                 FROM    " + BugTable + " bug, " + UserTable + " user," +
        "                         " + BugTagTable + " bug_tag, " + TagTable + " tag" +
        "                 WHERE   " + ColumnOf(BugHandler, "bug") + " = " +
        ColumnOf(UserId, "user") + " AND" + "                         " + ColumnOf(BugId, "bug") +
        " = " + ColumnOf(BugTagBug, "bug_tag") + " AND" + "                         " +
        ColumnOf(BugTagTag, "bug_tag") + " = " + ColumnOf(TagId, "tag")};
    if (userFilter) {
        lines.push_back(" AND " + ColumnOf(UserName, "user") + " = :username");
    }
    if (statusFilter) {
        lines.push_back(" AND " + ColumnOf(BugStatus, "bug") + " != :status");
    }
    return lines;
}
