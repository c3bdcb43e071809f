/*
 * Reads the JSON bodies of the tracker's REST API into plain structs. ParseIssues checks the outer
 * object and its list, then hands each element to ReadIssue; ParseUser reads a single top-level
 * object. Both take ids through WholeNumber, and a missing or malformed id makes them fail, while
 * other fields fall back to their defaults.
 */
#include "rest/RestIssues.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace {

// A whole number that fits the type; Mantis sends ids as numbers, tag ids
// as strings.
template <typename Int> bool WholeNumber(const QJsonValue& value, Int& out)
{
    // Numbers and numeric strings both end up as a double, so one range test serves both. For
    // uint32_t, 12 and "12" give 12, while 1.5, -1 and 4294967296 are refused.
    double number = 0.0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        const qlonglong parsed = value.toString().toLongLong(&ok);
        if (!ok) {
            return false;
        }
        number = static_cast<double>(parsed);
    } else {
        return false;
    }
    // Must come before the cast: converting a double outside the target's range to an integer is
    // undefined behaviour. On refusal `out` keeps its old value, which callers use as the default.
    if (!std::isfinite(number) || number != std::floor(number) ||
        number < static_cast<double>(std::numeric_limits<Int>::min()) ||
        number > static_cast<double>(std::numeric_limits<Int>::max())) {
        return false;
    }
    out = static_cast<Int>(number);
    return true;
}

std::string Utf8(const QJsonValue& value)
{
    return value.toString().toStdString();
}

// Only the id decides the result; the other fields are optional and leave the struct's defaults
// when they are absent or of the wrong type.
bool ReadIssue(const QJsonObject& object, RestIssue& issue)
{
    if (!WholeNumber(object.value(QLatin1String("id")), issue.id) || issue.id <= 0) {
        return false;
    }
    issue.summary = Utf8(object.value(QLatin1String("summary")));
    const QJsonValue status = object.value(QLatin1String("status"));
    if (status.isObject()) {
        // The result is ignored on purpose of the default: an unreadable status id leaves 0.
        WholeNumber(status.toObject().value(QLatin1String("id")), issue.status);
    }
    const QJsonValue handler = object.value(QLatin1String("handler"));
    if (handler.isObject()) {
        const QJsonObject h = handler.toObject();
        RestHandler read;
        // A handler with id 0 or no id counts as nobody, so the optional stays empty instead of
        // holding a nameless handler.
        if (WholeNumber(h.value(QLatin1String("id")), read.id) && read.id > 0) {
            read.name = Utf8(h.value(QLatin1String("name")));
            const QJsonValue email = h.value(QLatin1String("email"));
            // A missing or null e-mail leaves the optional empty, which stays distinct from an
            // e-mail sent as an empty string.
            if (email.isString()) {
                read.email = Utf8(email);
            }
            issue.handler = std::move(read);
        }
    }
    const QJsonValue updated = object.value(QLatin1String("updated_at"));
    if (updated.isString()) {
        const QDateTime time = QDateTime::fromString(updated.toString(), Qt::ISODate);
        if (time.isValid()) {
            // An offset in the text is taken into account: 1970-01-01T02:00:00+01:00 becomes 3600.
            issue.updatedAt = time.toSecsSinceEpoch();
        }
    }
    for (const QJsonValue& tagValue : object.value(QLatin1String("tags")).toArray()) {
        const QJsonObject tagObject = tagValue.toObject();
        RestTag tag;
        if (!WholeNumber(tagObject.value(QLatin1String("id")), tag.id)) {
            continue; // a tag without an id names nothing the lists could join
        }
        tag.name = Utf8(tagObject.value(QLatin1String("name")));
        issue.tags.push_back(std::move(tag));
    }
    return true;
}

} // namespace

bool ParseIssues(const QByteArray& body, std::vector<RestIssue>& issues, std::string& error)
{
    issues.clear();
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (document.isNull() || !document.isObject()) {
        error = "the answer is no JSON object";
        return false;
    }
    const QJsonValue list = document.object().value(QLatin1String("issues"));
    // A missing key gives an undefined value and fails here too, whereas an empty list passes and
    // yields no issues.
    if (!list.isArray()) {
        error = "the answer holds no list of issues";
        return false;
    }
    const QJsonArray array = list.toArray();
    issues.reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue& value : array) {
        RestIssue issue;
        if (!value.isObject() || !ReadIssue(value.toObject(), issue)) {
            // One bad element drops those already read, so a caller never sees part of a page
            // beside a false result.
            issues.clear();
            error = "an issue of the answer has no valid id";
            return false;
        }
        issues.push_back(std::move(issue));
    }
    return true;
}

bool ParseUser(const QByteArray& body, RestUser& user)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        return false;
    }
    const QJsonObject object = document.object();
    // Filled apart from `user`, which therefore keeps its old content when the body is refused.
    RestUser read;
    if (!WholeNumber(object.value(QLatin1String("id")), read.id)) {
        return false;
    }
    read.name = Utf8(object.value(QLatin1String("name")));
    user = std::move(read);
    return true;
}
