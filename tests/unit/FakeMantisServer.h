/*
 * Answers a few read requests over real loopback sockets from plain members that a test changes
 * directly between requests. A new connection is wired to Read, which gathers bytes until the
 * headers end, has Answer choose status and body from the members, then writes one reply and
 * closes. Everything runs through signals on the thread that made the object, so nothing is
 * answered unless that thread runs its event loop, and the members need no lock. Since they are
 * read when a request is handled, a change shows from the next request on.
 */
#pragma once

// A stand-in for a MantisBT 2.x REST API on loopback, on the thread that
// makes it: its answers are shaped as the real tracker's (tag ids as
// strings, tags by name, no handler object for a bug nobody handles, e-mails
// only where shown, the list newest update first), for the fast cases.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct FakeUser
{
    int32_t id = 0;
    std::string name;
    std::string email;
};

struct FakeIssue
{
    std::string summary;
    int32_t status = 50;
    int32_t handler = 0; // a user id; 0: none
    int64_t updatedAt = 1800000000;
    std::vector<std::pair<uint32_t, std::string>> tags; // (id, name)
};

class FakeMantisServer : public QObject
{
public:
    // Over HTTPS with `tls` (its certificate and key), else plain HTTP.
    explicit FakeMantisServer(const QSslConfiguration* tls = nullptr)
    {
        users[1] = {1, "developer", "developer@example.com"};
        users[2] = {2, "colleague", "colleague@example.com"};
        if (tls != nullptr) {
            auto server = std::make_unique<QSslServer>();
            server->setSslConfiguration(*tls);
            server_ = std::move(server);
        } else {
            server_ = std::make_unique<QTcpServer>();
        }
        // Port 0 lets the system pick a free port, so several servers can run at once; Address
        // reads the chosen one back.
        server_->listen(QHostAddress::LocalHost, 0);
        // Once a connection is ready (after its handshake, over TLS).
        connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = server_->nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                // Bytes that came before readyRead was connected raise no new signal; without this
                // read such a request could wait forever.
                if (socket->bytesAvailable() > 0) {
                    Read(socket);
                }
            }
        });
        tls_ = tls != nullptr;
    }

    QString Address() const
    {
        return QStringLiteral("%1://127.0.0.1:%2/")
            .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(server_->serverPort());
    }

    // --- the tracker's state, changed by the tests ---
    std::string token = "good-token";
    // Must be a key of `users`: with a good token the lookup uses at(), which throws for an
    // unknown id.
    int32_t me = 1; // the token's user
    std::map<int32_t, FakeUser> users;
    std::map<int32_t, FakeIssue> issues;
    // Wrong or missing tokens are answered as this account (HTTP 200).
    bool anonymousAccess = false;
    FakeUser anonymous{99, "anonymous", ""};
    // Whether the token's user sees other users' e-mails.
    bool showEmails = true;
    // These ids are also left out of the list, without any error there.
    std::set<int32_t> outOfSight; // answered 403
    int refusePagesAbove = 0;     // a list page bigger than this is a 500; 0: none
    int64_t clock = 1800000000;   // the server's time for updates
    int listDelayMs = 0;          // how long a list request takes the server

    // --- what it was asked ---
    int listRequests = 0;
    // Full targets with their query, in order of arrival, including requests refused for their
    // token; `listRequests` leaves those out.
    std::vector<QString> paths;

    // Updates a bug as the tracker does: the update time moves.
    FakeIssue& Touch(int32_t id)
    {
        // An id not yet known is created here with the defaults. The clock moves before it is
        // stored, so the first call gives 1800000001, newer than an issue left at the default
        // time.
        FakeIssue& issue = issues[id];
        issue.updatedAt = ++clock;
        return issue;
    }

private:
    void Read(QTcpSocket* socket)
    {
        // A request may arrive in pieces, so its bytes are kept per socket until the blank line
        // that ends the headers.
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        // This ends the life of what `buffer` refers to; `lines` holds its own copies. Anything
        // after the headers is dropped, so a request body is never looked at.
        buffers_.erase(socket);
        // "GET /api/rest/issues?page=1 HTTP/1.1" gives the target as the second part. value()
        // yields an empty array, not a failure, when a part is missing.
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        std::optional<std::string> authorization;
        for (const QByteArray& line : lines.mid(1)) {
            const int colon = line.indexOf(':');
            // Header names are compared in lower case, as HTTP ignores their case. The value must
            // equal the token whole, with no scheme word before it.
            if (colon > 0 && line.left(colon).trimmed().toLower() == "authorization") {
                authorization = line.mid(colon + 1).trimmed().toStdString();
            }
        }
        int status = 200;
        QByteArray body;
        Answer(QString::fromUtf8(request.value(1)), authorization, status, body);
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n";
        if (status == 200) {
            // Whom the tracker took the caller for, as Mantis says it.
            const bool tokenGood = authorization && *authorization == token;
            reply += "X-Mantis-Username: " +
                     QByteArray::fromStdString(tokenGood ? users.at(me).name : anonymous.name) +
                     "\r\n";
        }
        reply += "Content-Type: application/json\r\nConnection: close\r\n";
        reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        const QByteArray whole = reply + body;
        // Only the list path matches exactly; a single issue's path goes on past it and is not
        // delayed.
        const bool list = QUrl(QString::fromUtf8(request.value(1))).path() == "/api/rest/issues";
        if (list && listDelayMs > 0) {
            // The reply was built before the wait, so later changes to the issues do not show in
            // it. With the socket as context, the timer's call is dropped if the socket is deleted
            // first.
            QTimer::singleShot(listDelayMs, socket, [socket, whole] {
                socket->write(whole);
                socket->disconnectFromHost();
            });
            return;
        }
        socket->write(whole);
        socket->disconnectFromHost();
    }

    QJsonObject IssueJson(int32_t id, const FakeIssue& issue) const
    {
        // The time is written with a numeric offset: 1800000000 becomes
        // "2027-01-15T08:00:00+00:00".
        QJsonObject object{{"id", id},
                           {"summary", QString::fromStdString(issue.summary)},
                           {"status", QJsonObject{{"id", issue.status}, {"name", "x"}}},
                           {"updated_at", QDateTime::fromSecsSinceEpoch(issue.updatedAt, Qt::UTC)
                                              .toString(Qt::ISODate)
                                              .replace("Z", "+00:00")}};
        // A handler id missing from `users` is treated like no handler, and the key is left out.
        if (issue.handler != 0 && users.count(issue.handler) != 0) {
            const FakeUser& user = users.at(issue.handler);
            QJsonObject handler{{"id", user.id}, {"name", QString::fromStdString(user.name)}};
            if (showEmails || user.id == me) {
                handler["email"] = QString::fromStdString(user.email);
            }
            object["handler"] = handler;
        }
        // A copy is sorted, so the order in which the test stored the tags stays as it was.
        auto tags = issue.tags;
        std::sort(tags.begin(), tags.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
        QJsonArray tagArray;
        for (const auto& [tagId, name] : tags) {
            tagArray.append(QJsonObject{{"id", QString::number(tagId)},
                                        {"name", QString::fromStdString(name)}});
        }
        if (!tagArray.isEmpty()) {
            object["tags"] = tagArray;
        }
        return object;
    }

    void Answer(const QString& target, const std::optional<std::string>& authorization, int& status,
                QByteArray& body)
    {
        paths.push_back(target);
        const QUrl url(target);
        const QUrlQuery query(url);
        const bool tokenGood = authorization && *authorization == token;
        if (!tokenGood && !anonymousAccess) {
            status = 401;
            body = R"({"message":"Valid API token required"})";
            return;
        }
        const int32_t caller = tokenGood ? me : anonymous.id;
        const QString path = url.path();
        if (path == "/api/rest/users/me") {
            const FakeUser& user = tokenGood ? users.at(me) : anonymous;
            body = QJsonDocument(
                       QJsonObject{{"id", user.id}, {"name", QString::fromStdString(user.name)}})
                       .toJson(QJsonDocument::Compact);
            return;
        }
        if (path == "/api/rest/issues") {
            ++listRequests;
            // A missing or non-numeric parameter becomes 0, which gives an empty list.
            const int size = query.queryItemValue("page_size").toInt();
            const int page = query.queryItemValue("page").toInt();
            // With a limit of 50, a size of 50 is served and 51 fails. The body is deliberately
            // not JSON, and the request has already been counted.
            if (refusePagesAbove > 0 && size > refusePagesAbove) {
                status = 500;
                body = "<b>Fatal error</b>: Allowed memory size exhausted";
                return;
            }
            std::vector<std::pair<int64_t, int32_t>> order;
            for (const auto& [id, issue] : issues) {
                // An anonymous caller gets an empty list with status 200, not an error.
                if (caller == me && outOfSight.count(id) == 0) {
                    order.emplace_back(issue.updatedAt, id);
                }
            }
            // Pairs compare by time, then id, so among issues updated at the same second the
            // higher id comes first.
            std::sort(order.rbegin(), order.rend()); // newest first
            QJsonArray list;
            // Pages count from 1: page 2 of size 50 covers indexes 50 to 99. A page past the end
            // is empty.
            for (std::size_t i = static_cast<std::size_t>((page - 1) * size);
                 i < order.size() && i < static_cast<std::size_t>(page * size); ++i) {
                list.append(IssueJson(order[i].second, issues.at(order[i].second)));
            }
            body = QJsonDocument(QJsonObject{{"issues", list}}).toJson(QJsonDocument::Compact);
            return;
        }
        if (path.startsWith("/api/rest/issues/")) {
            // 17 is the length of the prefix tested above.
            const int32_t id = path.mid(17).toInt();
            // Tested before existence, so a hidden id answers 403 even when no such issue is
            // stored.
            if (outOfSight.count(id) != 0) {
                status = 403;
                body = R"({"message":"Access denied"})";
                return;
            }
            if (issues.count(id) == 0) {
                status = 404;
                body = R"({"message":"Issue not found"})";
                return;
            }
            body = QJsonDocument(QJsonObject{{"issues", QJsonArray{IssueJson(id, issues.at(id))}}})
                       .toJson(QJsonDocument::Compact);
            return;
        }
        status = 404;
        body = "{}";
    }

    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    std::map<QTcpSocket*, QByteArray> buffers_;
};
