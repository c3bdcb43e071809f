/*
 * Turns the tracker's HTTP answers into translated sentences and uses them to judge an API token.
 * CheckApiToken puts its first answer through RestAnswerProblem and then ParseUser, and only a
 * token that passes both leads to the second request, sent without it. The two user ids then
 * decide the result.
 */
#include "rest/RestChecks.h"

#include <QCoreApplication>

namespace {

// The text arrives here as a variable, which the translation tools cannot collect, so callers wrap
// their literals in QT_TRANSLATE_NOOP with the same context.
std::string Tr(const char* text)
{
    return QCoreApplication::translate("RestChecks", text).toStdString();
}

} // namespace

std::string RestAnswerProblem(const RestAnswer& answer)
{
    // Tested before the status, so a failed request is reported by its own reason whatever the
    // status holds.
    if (!answer.failure.empty()) {
        return QCoreApplication::translate("RestChecks", "Could not reach the tracker: %1.")
            .arg(QString::fromStdString(answer.failure))
            .toStdString();
    }
    if (answer.status >= 200 && answer.status < 300) {
        return {};
    }
    if (answer.status == 401) {
        return Tr(QT_TRANSLATE_NOOP("RestChecks", "The tracker refused the API token (HTTP 401)."));
    }
    if (answer.status == 403) {
        return Tr(QT_TRANSLATE_NOOP(
            "RestChecks", "The tracker does not let the token's user see this (HTTP 403)."));
    }
    if (answer.status >= 300 && answer.status < 400) {
        // Not followed: the token would go wherever the redirect points.
        return QCoreApplication::translate("RestChecks",
                                           "The tracker's web address redirects elsewhere (HTTP "
                                           "%1): enter the address it redirects to.")
            .arg(answer.status)
            .toStdString();
    }
    if (answer.status == 404) {
        return Tr(QT_TRANSLATE_NOOP(
            "RestChecks", "The tracker's web address has no MantisBT REST API (HTTP 404)."));
    }
    return QCoreApplication::translate("RestChecks", "The tracker's REST API answered HTTP %1.")
        .arg(answer.status)
        .toStdString();
}

ApiTokenCheck CheckApiToken(MantisRestClient& client)
{
    ApiTokenCheck check;
    const QString path = QStringLiteral("api/rest/users/me");
    const RestAnswer withToken = client.Get(path, true);
    check.problem = RestAnswerProblem(withToken);
    if (!check.problem.empty()) {
        return check;
    }
    RestUser user;
    // A 2xx status alone proves little: a web page sent with HTTP 200 has no JSON user and stops
    // here.
    if (!ParseUser(withToken.body, user)) {
        check.problem = Tr(QT_TRANSLATE_NOOP(
            "RestChecks", "The tracker's web address does not answer as a MantisBT REST API."));
        return check;
    }
    const RestAnswer anonymous = client.Get(path, false);
    RestUser nobody;
    // With id 7 for the token and id 1 without it the token passes; with id 1 both times it is
    // refused. A 401 to the second request fails the first condition and leaves the token
    // accepted.
    if (anonymous.status == 200 && ParseUser(anonymous.body, nobody) && nobody.id == user.id) {
        check.problem = QCoreApplication::translate(
                            "RestChecks", "The tracker took the token for its anonymous account "
                                          "(%1): the token is not valid.")
                            .arg(QString::fromStdString(user.name))
                            .toStdString();
        return check;
    }
    check.ok = true;
    check.user = std::move(user);
    return check;
}
