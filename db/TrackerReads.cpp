#include "db/TrackerReads.h"

#include "platform/DatabaseError.h"

#include <charconv>

namespace {

const char* const TableNames[TrackerTableCount] = {"mantis_bug_table", "mantis_bug_tag_table",
                                                   "mantis_tag_table", "mantis_user_table"};

// The key column by which each table is cut into ranges.
const char* const KeyColumns[TrackerTableCount] = {"id", "bug_id", "id", "id"};

// What each row adds to its range's text; rows are joined by ';' in key order.
// The name is preceded by its length in bytes, so that no two different sets
// of rows give the same text; CRC32 then reads the name's bytes as stored,
// which a case-only rename changes although the collation calls it equal.
const char* const RowTexts[TrackerTableCount] = {
    "id, ',', handler_id, ',', status ORDER BY id",
    "bug_id, ',', tag_id ORDER BY bug_id, tag_id",
    "id, ',', LENGTH(name), ',', name ORDER BY id, name",
    "id ORDER BY id",
};

uint32_t AsUnsigned(const std::string& text)
{
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) {
        throw DatabaseError("'" + text + "' is not a valid integer value");
    }
    return value;
}

int32_t AsSigned(const std::string& text)
{
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) {
        throw DatabaseError("'" + text + "' is not a valid integer value");
    }
    return value;
}

uint64_t AsUnsigned64(const std::string& text)
{
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) {
        throw DatabaseError("'" + text + "' is not a valid integer value");
    }
    return value;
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
    query.AddSQL("SELECT user.id FROM mantis_user_table user WHERE user.username = :username");
    query.SetParamAsString(0, userName);
    query.Open();
    for (; !query.Eof(); query.Next()) {
        ids.push_back(AsUnsigned(query.FieldAsString(0)));
    }
    query.Close();
    return ids;
}

std::vector<BugRow> ReadBugs(TZReadOnlyQuery& query, const std::vector<RangeSpan>& spans)
{
    std::vector<BugRow> rows;
    EachRow(
        query,
        "SELECT id, handler_id, status FROM mantis_bug_table" + Where("id", spans) + " ORDER BY id",
        [&] {
            rows.push_back({AsUnsigned(query.FieldAsString(0)), AsUnsigned(query.FieldAsString(1)),
                            AsSigned(query.FieldAsString(2))});
        });
    return rows;
}

std::vector<BugTagRow> ReadBugTags(TZReadOnlyQuery& query, const std::vector<RangeSpan>& spans)
{
    std::vector<BugTagRow> rows;
    EachRow(query,
            "SELECT bug_id, tag_id FROM mantis_bug_tag_table" + Where("bug_id", spans) +
                " ORDER BY bug_id, tag_id",
            [&] {
                rows.push_back(
                    {AsUnsigned(query.FieldAsString(0)), AsUnsigned(query.FieldAsString(1))});
            });
    return rows;
}

std::vector<TagRow> ReadTags(TZReadOnlyQuery& query, const std::vector<RangeSpan>& spans)
{
    std::vector<TagRow> rows;
    EachRow(query,
            "SELECT id, name FROM mantis_tag_table" + Where("id", spans) + " ORDER BY id, name",
            [&] {
                rows.push_back({AsUnsigned(query.FieldAsString(0)), query.FieldAsString(1)});
            });
    return rows;
}

std::vector<uint32_t> ReadUsers(TZReadOnlyQuery& query, const std::vector<RangeSpan>& spans)
{
    std::vector<uint32_t> rows;
    EachRow(query, "SELECT id FROM mantis_user_table" + Where("id", spans) + " ORDER BY id",
            [&] { rows.push_back(AsUnsigned(query.FieldAsString(0))); });
    return rows;
}

void AllowLongRangeTexts(TZConnection& connection)
{
    // The largest value every supported server takes; the text only feeds
    // CRC32 and never travels.
    connection.Execute("SET SESSION group_concat_max_len = 4294967295");
}

std::vector<RangeFingerprint> ReadFingerprints(TZReadOnlyQuery& query, TrackerTable table)
{
    const int index = static_cast<int>(table);
    const std::string key = KeyColumns[index];
    std::vector<RangeFingerprint> fingerprints;
    EachRow(query,
            "SELECT " + key + " DIV " + std::to_string(RangeSize) +
                " AS r, COUNT(*) AS n, CRC32(GROUP_CONCAT(" + RowTexts[index] +
                " SEPARATOR ';')) AS crc FROM " + TableNames[index] + " GROUP BY r ORDER BY r",
            [&] {
                fingerprints.push_back({AsUnsigned(query.FieldAsString(0)),
                                        AsUnsigned64(query.FieldAsString(1)),
                                        AsUnsigned(query.FieldAsString(2))});
            });
    return fingerprints;
}
