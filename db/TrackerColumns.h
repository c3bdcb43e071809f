#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// A column of one of the tracker's tables.
struct TrackerColumn
{
    const char* table;
    const char* name;
};

// Every column of the tracker that a statement of the program reads (in its
// select list, its filters, joins or order), table by table. The statements
// name their tables and columns through these, and the account test reads
// each table's columns from All: a column that a statement comes to read is
// one whose right the test checks, so an account it approves can run them all.
// Mantis marks a closed bug with this status.
constexpr int32_t ClosedStatus = 90;

namespace TrackerColumns {

inline constexpr const char* BugTable = "mantis_bug_table";
inline constexpr const char* UserTable = "mantis_user_table";
inline constexpr const char* BugTagTable = "mantis_bug_tag_table";
inline constexpr const char* TagTable = "mantis_tag_table";

inline constexpr TrackerColumn BugId{BugTable, "id"};
inline constexpr TrackerColumn BugHandler{BugTable, "handler_id"};
inline constexpr TrackerColumn BugStatus{BugTable, "status"};
inline constexpr TrackerColumn BugSummary{BugTable, "summary"};
inline constexpr TrackerColumn UserId{UserTable, "id"};
inline constexpr TrackerColumn UserName{UserTable, "username"};
inline constexpr TrackerColumn UserEmail{UserTable, "email"};
inline constexpr TrackerColumn BugTagBug{BugTagTable, "bug_id"};
inline constexpr TrackerColumn BugTagTag{BugTagTable, "tag_id"};
inline constexpr TrackerColumn TagId{TagTable, "id"};
inline constexpr TrackerColumn TagName{TagTable, "name"};

// In the order of the tables above.
inline constexpr TrackerColumn All[] = {BugId,     BugHandler, BugStatus, BugSummary,
                                        UserId,    UserName,   UserEmail, BugTagBug,
                                        BugTagTag, TagId,      TagName};

// The tracker's journal of changes, read where the account may (ChangeJournal):
// without it every statement above still runs, and changes are found by the
// exact checks.
inline constexpr const char* HistoryTable = "mantis_bug_history_table";
inline constexpr TrackerColumn HistoryId{HistoryTable, "id"};
inline constexpr TrackerColumn HistoryBug{HistoryTable, "bug_id"};
inline constexpr TrackerColumn HistoryType{HistoryTable, "type"};
inline constexpr TrackerColumn HistoryField{HistoryTable, "field_name"};
inline constexpr TrackerColumn HistoryOldValue{HistoryTable, "old_value"};
inline constexpr TrackerColumn HistoryDate{HistoryTable, "date_modified"};
inline constexpr TrackerColumn Journal[] = {HistoryId,    HistoryBug,      HistoryType,
                                            HistoryField, HistoryOldValue, HistoryDate};

} // namespace TrackerColumns

// "a, b, c": the columns' names, each as "alias.name" when an alias is given.
std::string ColumnList(std::initializer_list<TrackerColumn> columns, const char* alias = nullptr);

// "alias.name", or the name alone without an alias.
std::string ColumnOf(const TrackerColumn& column, const char* alias = nullptr);
