#pragma once

#include "db/TickHarness.h"

#include <ctime>
#include <string>
#include <vector>

// Edits of a tracker as MantisBT 2.x makes them, statement by statement and
// each committed on its own as its database layer does: the change, then its
// row in mantis_bug_history_table stamped with the web server's clock, then
// the bug's last_updated moved. Or, for `directSql`, the same change alone,
// as an import, a script or a DBA makes it, which no journal shows.
class MantisEdits
{
public:
    MantisEdits(RootSession& root, bool directSql, int editor = 2)
        : root_(root), directSql_(directSql), editor_(std::to_string(editor))
    {
    }

    // The tag goes on the bug (tag_bug_attach); false when it is there already.
    bool Attach(long bug, long tag)
    {
        const std::string b = std::to_string(bug);
        const std::string t = std::to_string(tag);
        if (root_.Value("SELECT COUNT(*) FROM mantis_bug_tag_table WHERE bug_id = " + b +
                        " AND tag_id = " + t) != "0") {
            return false;
        }
        const std::string now = Now();
        root_.Exec("INSERT INTO mantis_bug_tag_table (tag_id, bug_id, user_id, date_attached)"
                   " VALUES (" +
                   t + ", " + b + ", " + editor_ + ", " + now + ")");
        if (!directSql_) {
            History(b, "", NameOf(t), "", 25, now);
            Touch(b, now);
        }
        return true;
    }

    // The tag comes off the bug (tag_bug_detach), by default its tag of the
    // lowest id; false when it has none.
    bool Detach(long bug, long tag = -1)
    {
        const std::string b = std::to_string(bug);
        const std::vector<std::string> tags =
            root_.Column("SELECT tag_id FROM mantis_bug_tag_table WHERE bug_id = " + b +
                         (tag < 0 ? std::string() : " AND tag_id = " + std::to_string(tag)) +
                         " ORDER BY tag_id LIMIT 1");
        if (tags.empty()) {
            return false;
        }
        const std::string now = Now();
        root_.Exec("DELETE FROM mantis_bug_tag_table WHERE bug_id = " + b +
                   " AND tag_id = " + tags.front());
        if (!directSql_) {
            History(b, "", NameOf(tags.front()), "", 26, now);
            Touch(b, now);
        }
        return true;
    }

    // A field of the bug, "handler_id" or "status", set (bug_update); false
    // when there is no such bug.
    bool SetField(long bug, const std::string& field, long value)
    {
        const std::string b = std::to_string(bug);
        const std::vector<std::string> old =
            root_.Column("SELECT " + field + " FROM mantis_bug_table WHERE id = " + b);
        if (old.empty()) {
            return false;
        }
        const std::string now = Now();
        root_.Exec("UPDATE mantis_bug_table SET " + field + " = " + std::to_string(value) +
                   (directSql_ ? std::string() : ", last_updated = " + now) + " WHERE id = " + b);
        if (!directSql_) {
            History(b, field, old.front(), std::to_string(value), 0, now);
        }
        return true;
    }

    // The tag renamed (tag_update): one history row for every bug that
    // carries it, and no bug's last_updated moved.
    void Rename(long tag, const std::string& name)
    {
        const std::string t = std::to_string(tag);
        const std::vector<std::string> old =
            root_.Column("SELECT name FROM mantis_tag_table WHERE id = " + t + " LIMIT 1");
        if (old.empty()) {
            return;
        }
        const std::string now = Now();
        // One name of the id: the tests' trackers give some ids two.
        root_.Exec("UPDATE mantis_tag_table SET name = " + root_.Quote(name) +
                   ", date_updated = " + now + " WHERE id = " + t +
                   " AND BINARY name = " + root_.Quote(old.front()) + " LIMIT 1");
        if (directSql_) {
            return;
        }
        for (const std::string& bug :
             root_.Column("SELECT bug_id FROM mantis_bug_tag_table WHERE tag_id = " + t)) {
            History(bug, "", old.front(), name, 27, now);
        }
    }

    // The bug deleted (bug_delete): its tags, its history (its own record of
    // the deletion included) and the bug go, and no journal is left.
    void Delete(long bug)
    {
        const std::string b = std::to_string(bug);
        root_.Exec("DELETE FROM mantis_bug_tag_table WHERE bug_id = " + b);
        if (!directSql_) {
            root_.Exec("DELETE FROM mantis_bug_history_table WHERE bug_id = " + b);
        }
        root_.Exec("DELETE FROM mantis_bug_table WHERE id = " + b);
    }

private:
    // PHP's time(): the web server's clock, here this machine's.
    static std::string Now() { return std::to_string(static_cast<long long>(std::time(nullptr))); }

    std::string NameOf(const std::string& tag)
    {
        const std::vector<std::string> names =
            root_.Column("SELECT name FROM mantis_tag_table WHERE id = " + tag + " LIMIT 1");
        return names.empty() ? std::string() : names.front();
    }

    void History(const std::string& bug, const std::string& field, const std::string& oldValue,
                 const std::string& newValue, int type, const std::string& now)
    {
        root_.Exec("INSERT INTO mantis_bug_history_table (user_id, bug_id, field_name, old_value,"
                   " new_value, type, date_modified) VALUES (" +
                   editor_ + ", " + bug + ", " + root_.Quote(field) + ", " + root_.Quote(oldValue) +
                   ", " + root_.Quote(newValue) + ", " + std::to_string(type) + ", " + now + ")");
    }

    void Touch(const std::string& bug, const std::string& now)
    {
        root_.Exec("UPDATE mantis_bug_table SET last_updated = " + now + " WHERE id = " + bug);
    }

    RootSession& root_;
    bool directSql_;
    std::string editor_;
};
