#include "db/AccountTest.h"

#include "platform/DatabaseError.h"
#include "platform/TZConnection.h"

#include <exception>
#include <functional>

namespace {

// The columns each scan reads, so that an account with rights on only some
// columns is caught too. LIMIT 0 reads no row; the server still checks the rights.
struct TableRead
{
    const char* table;
    const char* statement;
};
constexpr TableRead TableReads[] = {
    {"mantis_bug_table", "SELECT id, handler_id, status FROM mantis_bug_table LIMIT 0"},
    {"mantis_user_table", "SELECT id, username, email FROM mantis_user_table LIMIT 0"},
    {"mantis_bug_tag_table", "SELECT bug_id, tag_id FROM mantis_bug_tag_table LIMIT 0"},
    {"mantis_tag_table", "SELECT id, name FROM mantis_tag_table LIMIT 0"},
};

std::string ErrorText(const std::exception& error)
{
    if (const auto* database = dynamic_cast<const DatabaseError*>(&error)) {
        if (database->Code() != 0) {
            return std::string(error.what()) + " (error " + std::to_string(database->Code()) + ")";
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
        text += (step.passed ? "OK: " : "Failed: ") + step.what;
        if (!step.passed && !step.detail.empty()) {
            text += "\n    " + step.detail;
        }
        text += "\n";
    }
    text += Passed() ? "\nThe account works." : "\nThe account does not work as typed.";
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
             "Connect to " + settings.server + ":" + std::to_string(port) + ", database " +
                 settings.database + ", as " + settings.user,
             [&] { connection.Connect(); })) {
        return report;
    }
    // The user sees whether the names and addresses read next cross the
    // network in the clear.
    std::string link;
    if (!Run(report, "Link", [&] { link = LinkEncryptionText(connection.Encryption()); })) {
        connection.Disconnect();
        return report;
    }
    report.steps.back().what = "Link: " + link;
    for (const TableRead& read : TableReads) {
        if (!Run(report, std::string("Read ") + read.table,
                 [&] { connection.Select([&] { return std::string(read.statement); }); })) {
            break;
        }
    }
    connection.Disconnect();
    return report;
}
