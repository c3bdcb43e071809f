#pragma once

#include <QString>
#include <QUrl>

#include <cstdint>
#include <string>

// Links from the program's records to the tracker's web pages and the mail
// program. Ids are integers and the address is checked, so a record can never
// make a link point anywhere else.

// The tracker's web address as typed by the user, checked and put in its
// stored form: an absolute http or https address with a host, without user
// name, password, query or fragment, and ending in "/". Surrounding blanks
// are dropped. An empty text is no address and passes, giving "". False
// (and `address` untouched) for anything else.
bool NormalizeTrackerAddress(const QString& text, QString& address);

// The page of bug `bugId` under a checked address ("…/view.php?id=N"); an
// empty URL without an address.
QUrl BugPageUrl(const QString& trackerAddress, int32_t bugId);

// A mailto: link to `email`, built by QUrl; an empty URL when the text is
// empty or holds what could add headers or recipients to the mail (line
// breaks and other control characters, '?', '&', ',', ';', '%').
QUrl MailtoUrl(const std::string& email);
