#include "db/AccountTest.h"

#include "db/TrackerColumns.h"
#include "platform/DatabaseError.h"
#include "platform/TZConnection.h"

#include <QCoreApplication>
#include <exception>
#include <functional>
#include <string_view>

namespace {

// Every column that a statement of the program reads, table by table, so that
// an account with rights on only some columns is caught too. LIMIT 0 reads no
// row; the server still checks the rights.
std::string TableReadStatement(const char* table)
{
    std::string columns;
    for (const TrackerColumn& column : TrackerColumns::All) {
        if (std::string_view(column.table) == table) {
            columns += (columns.empty() ? "" : ", ") + std::string(column.name);
        }
    }
    return "SELECT " + columns + " FROM " + table + " LIMIT 0";
}
constexpr const char* TablesRead[] = {TrackerColumns::BugTable, TrackerColumns::UserTable,
                                      TrackerColumns::BugTagTable, TrackerColumns::TagTable};

std::string ErrorText(const std::exception& error)
{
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

// Runs `step` as one line of the report; false when it failed.
bool Run(AccountTestReport& report, std::string what, const std::function<void()>& step)
{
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

} // namespace

bool AccountTestReport::Passed() const
{
    if (steps.empty()) {
        return false;
    }
    for (const Step& step : steps) {
        if (!step.passed) {
            return false;
        }
    }
    return true;
}

std::string AccountTestReport::Text() const
{
    std::string text;
    for (const Step& step : steps) {
        text += (step.passed ? QCoreApplication::translate("AccountTest", "OK: %1")
                             : QCoreApplication::translate("AccountTest", "Failed: %1"))
                    .arg(QString::fromStdString(step.what))
                    .toStdString();
        if (!step.passed && !step.detail.empty()) {
            text += "\n    " + step.detail;
        }
        text += "\n";
    }
    text += "\n" + (Passed() ? QCoreApplication::translate("AccountTest", "The account works.")
                             : QCoreApplication::translate("AccountTest",
                                                           "The account does not work as typed."))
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
    if (!Run(report, QCoreApplication::translate("AccountTest", "Link").toStdString(),
             [&] { link = LinkEncryptionText(connection.Encryption()); })) {
        connection.Disconnect();
        return report;
    }
    report.steps.back().what = QCoreApplication::translate("AccountTest", "Link: %1")
                                   .arg(QString::fromStdString(link))
                                   .toStdString();
    for (const char* table : TablesRead) {
        if (!Run(report,
                 QCoreApplication::translate("AccountTest", "Read %1")
                     .arg(QString::fromLatin1(table))
                     .toStdString(),
                 [&] { connection.Select([&] { return TableReadStatement(table); }); })) {
            break;
        }
    }
    connection.Disconnect();
    return report;
}
