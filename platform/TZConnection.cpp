#include "platform/TZConnection.h"

#include "platform/DatabaseError.h"
#include "platform/TZReadOnlyQuery.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <errmsg.h>
#include <fstream>
#include <memory>
#include <mysql.h>
#include <mysqld_error.h>
#include <sys/socket.h>

namespace {

constexpr unsigned DefaultPort = 3306;

bool ServerGone(unsigned code)
{
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST;
}

// No server was reached (as opposed to one that refused the login).
bool Unreachable(unsigned code)
{
    return code == CR_CONNECTION_ERROR || code == CR_CONN_HOST_ERROR || code == CR_UNKNOWN_HOST ||
           code == CR_SERVER_LOST;
}

// The texts Connector/C gives a failed TLS handshake, as the user should read
// them. The library's own detail stays in brackets: it tells an administrator
// which check failed.
LinkSecurityError TlsFailure(TlsMode mode, std::string libraryText, unsigned code)
{
    const std::string prefix = "TLS/SSL error: ";
    if (libraryText.rfind(prefix, 0) == 0) {
        libraryText.erase(0, prefix.size());
    }
    const auto says = [&](const char* part) { return libraryText.find(part) != std::string::npos; };
    if (says("does not support it")) {
        return LinkSecurityError(
            QCoreApplication::translate("DatabaseError",
                                        "TLS is required, but the server does not offer TLS")
                .toStdString(),
            code);
    }
    if (mode == TlsMode::Verified) {
        // The host check runs only once the chain of authorities holds.
        const QString why = says("Validation of SSL server certificate failed")
                                ? QCoreApplication::translate("DatabaseError",
                                                              "it is made out to another host name")
                                : QString::fromStdString(libraryText);
        return LinkSecurityError(
            QCoreApplication::translate("DatabaseError",
                                        "TLS verification failed: the server's certificate is "
                                        "not trusted for this host (%1)")
                .arg(why)
                .toStdString(),
            code);
    }
    return LinkSecurityError(
        QCoreApplication::translate("DatabaseError", "TLS handshake with the server failed (%1)")
            .arg(QString::fromStdString(libraryText))
            .toStdString(),
        code);
}

bool Readable(const std::string& path)
{
    return std::ifstream(path).good();
}

// The login methods a TCP link may use: MariaDB's and older MySQL's scramble
// (native), MariaDB's ed25519, and MySQL 8's caching_sha2 (its default) and
// sha256. The rest that Connector/C knows (mysql_clear_password, dialog for
// PAM, mysql_old_password) send the password itself, or a weak hash of it, to
// whoever answers, and a man in the middle that strips TLS may ask for them
// by an auth switch before the link's protection is looked at. The MySQL 8
// methods, when the server has not cached the account, also hand the
// password to the other end, encrypted for it (by its TLS or its RSA key):
// only certificate checking keeps that end honest. The library matches
// these names as parts of this text.
const char* const TcpLoginMethods =
    "mysql_native_password,caching_sha2_password,sha256_password,client_ed25519";

// Update times in information_schema.TABLES, which the tick's cheap check
// reads: MySQL 8.0.3 and later answer from a cache that lives for a day by
// default. MariaDB (whose versions count higher) has no such cache and no such
// variable.
constexpr unsigned long FirstCachingMySql = 80003;
const char* const FreshTableTimes = "SET SESSION information_schema_stats_expiry = 0";

} // namespace

TZConnection::~TZConnection()
{
    try {
        Disconnect();
    } catch (...) {
        // Nothing may leave a destructor; the link is closed either way.
    }
    CloseLink();
    for (TZReadOnlyQuery* query : queries_) {
        query->connection_ = nullptr;
    }
}

void TZConnection::Connect()
{
    if (connected_) {
        return;
    }
    if (protocol_ != "mysql-5") {
        throw DatabaseError(
            QCoreApplication::translate("DatabaseError", "Requested database driver is not found")
                .toStdString());
    }
    // A new connection owes nothing to statements of an earlier one.
    interrupted_ = false;
    OpenLink();
    connected_ = true;
    if (AfterConnect) {
        AfterConnect(this);
    }
}

void TZConnection::Disconnect()
{
    if (!connected_) {
        return;
    }
    for (TZReadOnlyQuery* query : queries_) {
        query->Close();
    }
    CloseLink();
    connected_ = false;
    inSnapshot_ = false;
    if (AfterDisconnect) {
        AfterDisconnect(this);
    }
}

std::string TZConnection::DefaultUnixSocket()
{
    return MARIADB_UNIX_ADDR;
}

st_mysql* TZConnection::MakeLink(unsigned protocol, const std::string& host,
                                 const std::string& unixSocket)
{
    if (protocol == MYSQL_PROTOCOL_TCP && tls_ == TlsMode::Verified && !tlsCaFile_.empty() &&
        !Readable(tlsCaFile_)) {
        // The library would only say "No such file or directory".
        throw LinkSecurityError(
            QCoreApplication::translate(
                "DatabaseError", "TLS verification failed: the CA file \"%1\" cannot be read")
                .arg(QString::fromStdString(tlsCaFile_))
                .toStdString(),
            CR_SSL_CONNECTION_ERROR);
    }
    MYSQL* link = mysql_init(nullptr);
    if (link == nullptr) {
        throw DatabaseError(
            QCoreApplication::translate("DatabaseError", "Out of memory while connecting")
                .toStdString(),
            CR_OUT_OF_MEMORY);
    }
    mysql_options(link, MYSQL_OPT_PROTOCOL, &protocol);
    mysql_options(link, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout_);
    mysql_options(link, MYSQL_OPT_READ_TIMEOUT, &readTimeout_);
    mysql_options(link, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout_);
    const bool tcp = protocol == MYSQL_PROTOCOL_TCP;
    if (tcp) {
        SetTlsOptions(link);
        // A local socket reaches the local server only; there the server's
        // own methods (unix_socket, PAM) stay usable.
        if (mysql_options(link, MARIADB_OPT_RESTRICTED_AUTH, TcpLoginMethods) != 0) {
            mysql_close(link);
            throw DatabaseError(
                QCoreApplication::translate("DatabaseError",
                                            "The client library cannot restrict the login methods")
                    .toStdString(),
                CR_UNKNOWN_ERROR);
        }
    }
    // The client's own defaults (environment, option files) must not pick the port.
    const unsigned port = port_ == 0 ? DefaultPort : static_cast<unsigned>(port_);
    if (mysql_real_connect(link, host.c_str(), user_.c_str(), password_.c_str(),
                           database_.empty() ? nullptr : database_.c_str(), port,
                           unixSocket.empty() ? nullptr : unixSocket.c_str(), 0) == nullptr ||
        mysql_autocommit(link, 1) != 0) {
        const unsigned code = mysql_errno(link);
        DatabaseError error(mysql_error(link), code);
        mysql_close(link);
        if (tcp && code == CR_SSL_CONNECTION_ERROR) {
            throw TlsFailure(tls_, error.what(), code);
        }
        throw error;
    }
    // Connector/C 3.3 goes on in plain when the server offers no TLS, unless
    // it verifies: the modes that want TLS end such a link here.
    if (tcp && tls_ != TlsMode::Preferred && mysql_get_ssl_cipher(link) == nullptr) {
        mysql_close(link);
        throw LinkSecurityError(
            QCoreApplication::translate("DatabaseError",
                                        "TLS is required, but the server does not offer TLS")
                .toStdString(),
            CR_SSL_CONNECTION_ERROR);
    }
    // Once per link, and only where the variable can exist: the version came
    // with the server's greeting, so MariaDB pays no round trip for it.
    if (!mariadb_connection(link) && mysql_get_server_version(link) >= FirstCachingMySql) {
        const std::string statement = FreshTableTimes;
        if (mysql_real_query(link, statement.data(), statement.size()) != 0) {
            const unsigned code = mysql_errno(link);
            // A server of that version without the variable keeps no such cache.
            if (code != ER_UNKNOWN_SYSTEM_VARIABLE) {
                DatabaseError error(mysql_error(link), code);
                mysql_close(link);
                throw error;
            }
        }
    }
    return link;
}

void TZConnection::SetTlsOptions(st_mysql* link) const
{
    // Asks for TLS whenever the server offers it; by itself it checks no
    // certificate and accepts a server that offers none.
    const my_bool on = 1;
    mysql_options(link, MYSQL_OPT_SSL_ENFORCE, &on);
    // Said in every mode: Connector/C 3.4 checks the certificate unless told
    // not to, which would make "preferred" and "required" refuse the
    // self-signed certificates they exist for.
    const my_bool verify = tls_ == TlsMode::Verified ? 1 : 0;
    mysql_options(link, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    if (tls_ != TlsMode::Verified) {
        // A CA file given would make the library check the chain after all.
        return;
    }
    if (!tlsCaFile_.empty()) {
        // Without it the library checks against the system's authorities.
        mysql_options(link, MYSQL_OPT_SSL_CA, tlsCaFile_.c_str());
    }
}

void TZConnection::OpenLink()
{
    const std::string host = hostName_.empty() ? std::string("localhost") : hostName_;
    MYSQL* link = nullptr;
    bool onSocket = false;
    try {
        // TCP first, always: the client would take "localhost" as its Unix
        // socket and ignore the port, while the setting names a server and a port.
        link = MakeLink(MYSQL_PROTOCOL_TCP, host, {});
    } catch (const DatabaseError& tcpError) {
        // For "localhost" every MySQL client on Linux means the local server's
        // socket; a server that listens there only is found the same way here.
        if (host != "localhost" || !Unreachable(tcpError.Code())) {
            throw;
        }
        try {
            link = MakeLink(MYSQL_PROTOCOL_SOCKET, host, unixSocket_);
            onSocket = true;
        } catch (const DatabaseError& socketError) {
            // No server on the socket either: the TCP failure is the one to tell.
            if (Unreachable(socketError.Code())) {
                throw tcpError;
            }
            throw;
        }
    }
    link_ = link;
    onSocket_ = onSocket;
    ++linkGeneration_;
    const std::lock_guard lock(socketMutex_);
    socket_ = static_cast<int>(mysql_get_socket(link));
    // An Interrupt that came while connecting found no socket to shut down.
    if (interrupted_ && socket_ >= 0) {
        ::shutdown(socket_, SHUT_RDWR);
    }
}

void TZConnection::CloseLink()
{
    if (link_ == nullptr) {
        return;
    }
    {
        const std::lock_guard lock(socketMutex_);
        socket_ = -1;
    }
    mysql_close(link_);
    link_ = nullptr;
}

void TZConnection::Interrupt()
{
    interrupted_ = true;
    const std::lock_guard lock(socketMutex_);
    if (socket_ >= 0) {
        // Wakes a read or write blocked on the socket; the descriptor itself
        // stays open until the link is closed on its own thread.
        ::shutdown(socket_, SHUT_RDWR);
    }
}

void TZConnection::EndIfInterrupted()
{
    if (interrupted_.exchange(false)) {
        // The socket may have been shut down under the link: never reuse it.
        CloseLink();
        throw DatabaseError(
            QCoreApplication::translate("DatabaseError", "Query execution was interrupted")
                .toStdString(),
            ER_QUERY_INTERRUPTED);
    }
}

void TZConnection::RaiseLinkError()
{
    // The client tells a timeout from a dropped link only by errno.
    timedOut_ = errno == ETIMEDOUT;
    throw DatabaseError(mysql_error(link_), mysql_errno(link_));
}

std::string TZConnection::QuoteText(const std::string& text)
{
    if (link_ == nullptr) {
        throw DatabaseError(
            QCoreApplication::translate("DatabaseError", "Not connected").toStdString());
    }
    std::string quoted(text.size() * 2 + 3, '\0');
    quoted[0] = '\'';
    const unsigned long length =
        mysql_real_escape_string(link_, quoted.data() + 1, text.data(), text.size());
    if (length == static_cast<unsigned long>(-1)) {
        RaiseLinkError();
    }
    quoted.resize(length + 1);
    quoted += '\'';
    return quoted;
}

ResultTable TZConnection::Select(const std::function<std::string()>& buildStatement)
{
    ResultTable table;
    RunMended([&] { table = RunOnce(buildStatement()); });
    return table;
}

void TZConnection::SelectEach(const std::string& statement, const RowVisitor& row)
{
    RunMended([&] { RunEachOnce(statement, row); });
}

void TZConnection::Execute(const std::string& statement)
{
    RunMended([&] { ExecuteOnce(statement); });
}

void TZConnection::RunMended(const std::function<void()>& once)
{
    if (!connected_) {
        throw DatabaseError(
            QCoreApplication::translate("DatabaseError", "Not connected").toStdString());
    }
    EndIfInterrupted();
    try {
        // A link lost earlier, whose mending failed then, is mended first;
        // inside a snapshot that link is gone with the snapshot.
        if (link_ == nullptr) {
            if (inSnapshot_) {
                inSnapshot_ = false;
                throw DatabaseError(QCoreApplication::translate(
                                        "DatabaseError", "Lost connection to server during query")
                                        .toStdString(),
                                    CR_SERVER_LOST);
            }
            OpenLink();
        }
        try {
            once();
            return;
        } catch (const DatabaseError& error) {
            // A server that did not answer in time would make us wait as long
            // again; only a link found dropped is worth a second try. Inside
            // a snapshot a fresh link would read another moment of the tracker.
            if (inSnapshot_ && ServerGone(error.Code())) {
                inSnapshot_ = false;
                CloseLink();
            }
            if (!ServerGone(error.Code()) || timedOut_ || interrupted_ || link_ == nullptr) {
                throw;
            }
        }
        // Every statement here only reads, so running it again is harmless.
        // The callers saw no disconnect, so no connect event fires either: it
        // would re-arm the scan timer in the middle of a scan.
        CloseLink();
        OpenLink();
        once();
    } catch (const DatabaseError&) {
        // An interrupt that came while the statement ran is its cause, not
        // whatever the broken link reported.
        if (interrupted_) {
            inSnapshot_ = false;
        }
        EndIfInterrupted();
        throw;
    }
}

void TZConnection::BeginSnapshot()
{
    inSnapshot_ = false;
    // A consistent snapshot needs repeatable reads; a server set to read
    // committed would otherwise give every statement its own moment. This
    // may still mend a link lost since the last statement: nothing has been
    // read yet.
    Execute("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
    // From here on a fresh link would have forgotten the level.
    inSnapshot_ = true;
    try {
        Execute("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY");
    } catch (...) {
        AbandonSnapshot();
        throw;
    }
}

void TZConnection::EndSnapshot()
{
    if (!inSnapshot_) {
        return;
    }
    Execute("COMMIT");
    inSnapshot_ = false;
}

void TZConnection::AbandonSnapshot() noexcept
{
    if (!inSnapshot_) {
        return;
    }
    inSnapshot_ = false;
    if (link_ == nullptr) {
        return;
    }
    try {
        ExecuteOnce("ROLLBACK");
    } catch (...) {
        // A link that cannot roll back is not trusted with the next statement.
        CloseLink();
    }
}

ResultTable TZConnection::RunOnce(const std::string& statement)
{
    if (mysql_real_query(link_, statement.data(), statement.size()) != 0) {
        RaiseLinkError();
    }
    MYSQL_RES* stored = mysql_store_result(link_);
    if (stored == nullptr) {
        if (mysql_errno(link_) != 0) {
            RaiseLinkError();
        }
        throw DatabaseError(
            QCoreApplication::translate("DatabaseError", "Can not open a Resultset").toStdString());
    }
    ResultTable table;
    const unsigned columnCount = mysql_num_fields(stored);
    const MYSQL_FIELD* fields = mysql_fetch_fields(stored);
    for (unsigned i = 0; i < columnCount; ++i) {
        table.columns.emplace_back(fields[i].name, fields[i].name_length);
    }
    table.rows.reserve(mysql_num_rows(stored));
    while (MYSQL_ROW row = mysql_fetch_row(stored)) {
        const unsigned long* lengths = mysql_fetch_lengths(stored);
        auto& values = table.rows.emplace_back();
        values.reserve(columnCount);
        for (unsigned i = 0; i < columnCount; ++i) {
            if (row[i] == nullptr) {
                values.emplace_back();
            } else {
                values.emplace_back(std::string(row[i], lengths[i]));
            }
        }
    }
    mysql_free_result(stored);
    return table;
}

void TZConnection::RunEachOnce(const std::string& statement, const RowVisitor& row)
{
    if (mysql_real_query(link_, statement.data(), statement.size()) != 0) {
        RaiseLinkError();
    }
    std::unique_ptr<MYSQL_RES, void (*)(MYSQL_RES*)> result(mysql_use_result(link_),
                                                            mysql_free_result);
    if (result == nullptr) {
        if (mysql_errno(link_) != 0) {
            RaiseLinkError();
        }
        throw DatabaseError(
            QCoreApplication::translate("DatabaseError", "Can not open a Resultset").toStdString());
    }
    // Freeing the result reads what is left of it, so the link stays in step
    // when `row` raises.
    bool handedOver = false;
    while (MYSQL_ROW values = mysql_fetch_row(result.get())) {
        handedOver = true;
        row(values, mysql_fetch_lengths(result.get()));
    }
    if (mysql_errno(link_) == 0) {
        return;
    }
    timedOut_ = errno == ETIMEDOUT;
    const DatabaseError error(mysql_error(link_), mysql_errno(link_));
    result.reset();
    if (handedOver) {
        // Not to be run again: the caller has part of the rows.
        CloseLink();
    }
    throw error;
}

void TZConnection::ExecuteOnce(const std::string& statement)
{
    if (mysql_real_query(link_, statement.data(), statement.size()) != 0) {
        RaiseLinkError();
    }
    // A statement that unexpectedly gives rows must not leave them unread.
    if (MYSQL_RES* stored = mysql_store_result(link_)) {
        mysql_free_result(stored);
    } else if (mysql_errno(link_) != 0) {
        RaiseLinkError();
    }
}

void TZConnection::Attach(TZReadOnlyQuery* query)
{
    if (std::find(queries_.begin(), queries_.end(), query) == queries_.end()) {
        queries_.push_back(query);
    }
}

void TZConnection::Detach(TZReadOnlyQuery* query)
{
    queries_.erase(std::remove(queries_.begin(), queries_.end(), query), queries_.end());
}

LinkEncryption TZConnection::Encryption()
{
    const ResultTable table = Select([] {
        return std::string("SHOW SESSION STATUS WHERE Variable_name IN "
                           "('Ssl_version', 'Ssl_cipher')");
    });
    LinkEncryption encryption;
    encryption.localSocket = onSocket_;
    for (const auto& row : table.rows) {
        if (row.size() < 2 || !row[0] || !row[1]) {
            continue;
        }
        if (*row[0] == "Ssl_version") {
            encryption.protocol = *row[1];
        } else if (*row[0] == "Ssl_cipher") {
            encryption.cipher = *row[1];
        }
    }
    return encryption;
}
