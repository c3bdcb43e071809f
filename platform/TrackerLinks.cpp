/*
 * Checks a typed tracker address, builds bug page links on it and turns mail addresses into mailto
 * links. BugPageUrl runs the address through NormalizeTrackerAddress again, so it accepts raw text
 * too. Refused text gives false or an empty QUrl.
 */
#include "platform/TrackerLinks.h"

bool NormalizeTrackerAddress(const QString& text, QString& address)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        // Empty input succeeds, so callers must also test for an empty result, as BugPageUrl does.
        address.clear();
        return true;
    }
    for (const QChar c : typed) {
        // QUrl's tolerant mode would quietly encode a space.
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            return false;
        }
    }
    QUrl url(typed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) {
        return false;
    }
    url.setScheme(scheme);
    // BugPageUrl appends to this path: "/bugs" becomes "/bugs/", then "/bugs/view.php"; without
    // the slash it would be "/bugsview.php".
    if (!url.path().endsWith('/')) {
        url.setPath(url.path() + '/');
    }
    address = url.toString(QUrl::FullyEncoded);
    return true;
}

QUrl BugPageUrl(const QString& trackerAddress, int32_t bugId)
{
    QString address;
    if (!NormalizeTrackerAddress(trackerAddress, address) || address.isEmpty()) {
        return {};
    }
    QUrl url(address, QUrl::StrictMode);
    url.setPath(url.path() + QStringLiteral("view.php"));
    url.setQuery(QStringLiteral("id=") + QString::number(bugId));
    return url;
}

QUrl MailtoUrl(const std::string& email)
{
    const QString address = QString::fromStdString(email).trimmed();
    if (address.isEmpty()) {
        return {};
    }
    for (const QChar c : address) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator || c == '?' || c == '&' || c == ',' || c == ';' ||
            c == '%' || c.isSpace()) {
            return {};
        }
    }
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // DecodedMode takes the address as literal text, and QUrl does the encoding needed.
    url.setPath(address, QUrl::DecodedMode);
    return url.isValid() ? url : QUrl();
}
