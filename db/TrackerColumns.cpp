/*
 * Writes tracker columns as SQL text, singly or comma-separated; only a null alias gives bare
 * names, an empty one would give ".id".
 */
#include "db/TrackerColumns.h"

std::string ColumnOf(const TrackerColumn& column, const char* alias)
{
    return alias == nullptr ? std::string(column.name) : std::string(alias) + "." + column.name;
}

std::string ColumnList(std::initializer_list<TrackerColumn> columns, const char* alias)
{
    std::string list;
    for (const TrackerColumn& column : columns) {
        list += (list.empty() ? "" : ", ") + ColumnOf(column, alias);
    }
    return list;
}
