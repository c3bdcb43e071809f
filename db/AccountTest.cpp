/*
 * Tries a database account by running a fixed chain of steps on its own connection and turning the
 * outcome into text for the user. Run wraps each step: it executes a callable, catches its
 * exception and appends one line to the report, so the code after it can refine that line through
 * steps.back(). TestAccount orders the steps as connect, link, required tables, journal, Mantis
 * user, and later ones rely on the rights that earlier ones proved. Passed and Text then read the
 * finished lines, with userMissing choosing between the two unfavourable verdicts.
 */
#include "db/AccountTest.h"

#include "db/TrackerColumns.h"
#include "db/TrackerReads.h"
#include "platform/DatabaseError.h"
#include "platform/TZConnection.h"
#include "platform/TZReadOnlyQuery.h"

#include <QCoreApplication>
#include <QStringList>
#include <exception>
#include <functional>
#include <string_view>

namespace {

// Every column of `table` among `columns`, read with LIMIT 0: no row comes,
// and the server still checks the rights of each column.
template <std::size_t Count>
std::string ColumnsReadStatement(const char* table, const TrackerColumn (&columns)[Count])
{
    // Tables are matched by text, not by pointer. At least one column must belong to the table, or
    // the select list stays empty and the SQL is malformed. For mantis_bug_tag_table the result is
    // "SELECT bug_id, tag_id FROM mantis_bug_tag_table LIMIT 0".
    std::string names;
    for (const TrackerColumn& column : columns) {
        if (std::string_view(column.table) == table) {
            if (!names.empty()) {
                names += ", ";
            }
            names += column.name;
        }
    }
    return "SELECT " + names + " FROM " + table + " LIMIT 0";
}

// Every column that a statement of the program reads, table by table, so that
// an account with rights on only some columns is caught too.
std::string TableReadStatement(const char* table)
{
    return ColumnsReadStatement(table, TrackerColumns::All);
}
// The history table is left out because a failure on one of these fails the whole account, while
// the journal is optional.
constexpr const char* TablesRead[] = {TrackerColumns::BugTable, TrackerColumns::UserTable,
                                      TrackerColumns::BugTagTable, TrackerColumns::TagTable};

// The journal's columns, read when the account may.
std::string JournalReadStatement()
{
    return ColumnsReadStatement(TrackerColumns::HistoryTable, TrackerColumns::Journal);
}

std::string ErrorText(const std::exception& error)
{
    // The cast gives null for exceptions of other types; those, and database errors with code 0,
    // show their message without a number.
    if (const auto* database = dynamic_cast<const DatabaseError*>(&error)) {
        if (database->Code() != 0) {
            return QCoreApplication::translate("AccountTest", "%1 (error %2)")
                .arg(QString::fromStdString(error.what()))
                .arg(database->Code())
                .toStdString();
        }
    }
    return error.what();
}

// The user's open tagged bugs, through the scan's own statement: the
// server's collation decides who the user is.
std::string UsersOpenTaggedBugs()
{
    // The two filters add :username first and :status second, and the caller binds its parameters
    // by that order. The joined statement gives one row per bug and tag, so a bug with three tags
    // comes three times; DISTINCT counts it once.
    std::string statement;
    for (const std::string& line : TaggedBugsStatement(true, true)) {
        statement += line + "\n";
    }
    return "SELECT COUNT(DISTINCT id) AS bugs FROM (" + statement + ") AS own";
}

// Runs `step` as one line of the report; false when it failed.
bool Run(AccountTestReport& report, std::string what, const std::function<void()>& step)
{
    // The line is appended after the step has run, whether it passed or threw, so steps.back() is
    // this step's line as soon as Run returns. Only exceptions derived from std::exception become
    // a failed line; others pass through to the caller.
    AccountTestReport::Step line{std::move(what), false, {}};
    try {
        step();
        line.passed = true;
    } catch (const std::exception& error) {
        line.detail = ErrorText(error);
    }
    report.steps.push_back(std::move(line));
    return report.steps.back().passed;
}

// The Mantis user's step: whom the name finds, and how many of their open
// bugs have tags (what the scan compares).
void LookUpMantisUser(AccountTestReport& report, TZConnection& connection,
                      const std::string& mantisUser)
{
    const QString typed = QString::fromStdString(mantisUser);
    QStringList names;
    int32_t bugs = 0;
    const bool read = Run(report,
                          QCoreApplication::translate("AccountTest", "Look up Mantis user \"%1\"")
                              .arg(typed)
                              .toStdString(),
                          [&] {
                              TZReadOnlyQuery query(&connection);
                              query.AddSQL("SELECT user.username FROM mantis_user_table user"
                                           " WHERE user.username = :username");
                              query.SetParamAsString(0, mantisUser);
                              query.Open();
                              for (; !query.Eof(); query.Next()) {
                                  names << QString::fromStdString(query.FieldAsString(0));
                              }
                              query.Close();
                              // Returning here leaves the step marked as passed, since the query
                              // itself worked; the code after Run turns the empty list into a
                              // failure of its own kind.
                              if (names.isEmpty()) {
                                  return;
                              }
                              query.ClearSQL();
                              query.AddSQL(UsersOpenTaggedBugs());
                              query.SetParamAsString(0, mantisUser);
                              query.SetParamAsInteger(1, ClosedStatus);
                              query.Open();
                              // COUNT without GROUP BY gives exactly one row, 0 when nothing
                              // matches, so no check for the end of the rows is needed.
                              bugs = query.FieldAsInteger("bugs");
                              query.Close();
                          });
    // The line already holds the server's error. userMissing stays false, so the verdict blames
    // the account rather than the name.
    if (!read) {
        return;
    }
    // This reference into the vector holds only while no further step is appended.
    AccountTestReport::Step& step = report.steps.back();
    if (names.isEmpty()) {
        step.passed = false;
        step.what = QCoreApplication::translate("AccountTest", "No Mantis user named \"%1\"")
                        .arg(typed)
                        .toStdString();
        report.userMissing = true;
        return;
    }
    // As the tracker holds the name: a typed "Alice" finds "alice".
    const QString found = names.join(QStringLiteral("\", \""));
    // The messages supply the outer quotes and the separator the inner ones, so two matches a and
    // b read as "a", "b".
    step.what =
        (bugs == 0 ? QCoreApplication::translate("AccountTest",
                                                 "Mantis user \"%1\": no open bug with tags")
                         .arg(found)
         : bugs == 1 ? QCoreApplication::translate("AccountTest",
                                                   "Mantis user \"%1\": 1 open bug with tags")
                           .arg(found)
                     : QCoreApplication::translate("AccountTest",
                                                   "Mantis user \"%1\": %2 open bugs with tags")
                           .arg(found)
                           .arg(bugs))
            .toStdString();
}

} // namespace

bool AccountTestReport::Passed() const
{
    // A report without steps has proved nothing, so it does not count as passed.
    if (steps.empty()) {
        return false;
    }
    for (const Step& step : steps) {
        if (!step.passed && !step.optional) {
            return false;
        }
    }
    return true;
}

std::string AccountTestReport::Text() const
{
    std::string text;
    for (const Step& step : steps) {
        text += (step.passed     ? QCoreApplication::translate("AccountTest", "OK: %1")
                 : step.optional ? QCoreApplication::translate("AccountTest", "Not available: %1")
                                 : QCoreApplication::translate("AccountTest", "Failed: %1"))
                    .arg(QString::fromStdString(step.what))
                    .toStdString();
        // A missing Mantis user fails without a detail, as no exception was thrown.
        if (!step.passed && !step.detail.empty()) {
            text += "\n    " + step.detail;
        }
        if (!step.passed && step.optional) {
            text += "\n    " + QCoreApplication::translate(
                                   "AccountTest", "Edits are then found by checking the tables,"
                                                  " which costs the server more.")
                                   .toStdString();
        }
        text += "\n";
    }
    text += "\n";
    // userMissing is set only after the connection and the required tables passed, which is why
    // its verdict can say that the account works.
    text +=
        (Passed() ? QCoreApplication::translate("AccountTest", "The account works.")
         : userMissing
             ? QCoreApplication::translate(
                   "AccountTest",
                   "The account works, but no Mantis user has that name: the scans would "
                   "find nothing.")
             : QCoreApplication::translate("AccountTest", "The account does not work as typed."))
            .toStdString();
    return text;
}

AccountTestReport TestAccount(const AccountSettings& settings)
{
    AccountTestReport report;
    // The program's own settings, as its connection is made (timeouts included).
    TZConnection connection;
    connection.SetProtocol("mysql-5");
    connection.SetHostName(settings.server);
    connection.SetPort(settings.port);
    connection.SetDatabase(settings.database);
    connection.SetUser(settings.user);
    connection.SetPassword(settings.password);
    connection.SetTls(settings.tls);
    connection.SetTlsCaFile(settings.tlsCaFile);

    // Only the report's text uses this value; the connection was given the 0 itself.
    const int32_t port = settings.port == 0 ? 3306 : settings.port;
    if (!Run(report,
             QCoreApplication::translate("AccountTest", "Connect to %1:%2, database %3, as %4")
                 .arg(QString::fromStdString(settings.server))
                 .arg(port)
                 .arg(QString::fromStdString(settings.database),
                      QString::fromStdString(settings.user))
                 .toStdString(),
             [&] { connection.Connect(); })) {
        return report;
    }
    // The user sees whether the names and addresses read next cross the
    // network in the clear.
    std::string link;
    // Asking for the encryption state inside Run makes an error there a failed line. The text is
    // known only afterwards, so the line starts as plain "Link" and is rewritten below.
    if (!Run(report, QCoreApplication::translate("AccountTest", "Link").toStdString(),
             [&] { link = LinkEncryptionText(connection.Encryption()); })) {
        connection.Disconnect();
        return report;
    }
    report.steps.back().what = QCoreApplication::translate("AccountTest", "Link: %1")
                                   .arg(QString::fromStdString(link))
                                   .toStdString();
    bool tablesRead = true;
    for (const char* table : TablesRead) {
        if (!Run(report,
                 QCoreApplication::translate("AccountTest", "Read %1")
                     .arg(QString::fromLatin1(table))
                     .toStdString(),
                 [&] { connection.Select([&] { return TableReadStatement(table); }); })) {
            // The remaining tables are not tried, and the flag also skips the journal and the user
            // lookup.
            tablesRead = false;
            break;
        }
    }
    if (tablesRead) {
        // Optional: without it the account works, at more cost to the server.
        Run(report,
            QCoreApplication::translate("AccountTest", "Read %1 (optional)")
                .arg(QString::fromLatin1(TrackerColumns::HistoryTable))
                .toStdString(),
            [&] { connection.Select([] { return JournalReadStatement(); }); });
        // Set whether the read passed or not, because Run has appended the line either way. A
        // refused journal then neither fails the report nor stops the user lookup.
        report.steps.back().optional = true;
    }
    // The lookup joins all four required tables, so it would only repeat an error already reported
    // if one of them could not be read.
    if (tablesRead && !settings.mantisUser.empty()) {
        LookUpMantisUser(report, connection, settings.mantisUser);
    }
    connection.Disconnect();
    return report;
}
