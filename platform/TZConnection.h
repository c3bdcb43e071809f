#pragma once

#include "platform/LinkSecurity.h"
#include "platform/ResultTable.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct st_mysql;
class TZReadOnlyQuery;

// The one connection to the tracker's MySQL/MariaDB server, on MariaDB Connector/C.
// Every failure is raised as DatabaseError.
class TZConnection
{
public:
    using Event = std::function<void(TZConnection* sender)>;

    TZConnection() = default;
    // Disconnects (an error of the after-disconnect event is swallowed here).
    ~TZConnection();
    TZConnection(const TZConnection&) = delete;
    TZConnection& operator=(const TZConnection&) = delete;

    std::string Protocol() const { return protocol_; }
    std::string HostName() const { return hostName_; }
    int32_t Port() const { return port_; }
    std::string Database() const { return database_; }
    std::string User() const { return user_; }
    std::string Password() const { return password_; }

    void SetProtocol(const std::string& value) { protocol_ = value; }
    void SetHostName(const std::string& value) { hostName_ = value; }
    // 0 stands for the MySQL default port 3306.
    void SetPort(int32_t value) { port_ = value; }
    void SetDatabase(const std::string& value) { database_ = value; }
    void SetUser(const std::string& value) { user_ = value; }
    void SetPassword(const std::string& value) { password_ = value; }

    // Seconds a link may take to be made, and a server may take to answer a
    // read or a write, before the call fails; take effect at the next link.
    // Without them a server behind a firewall that drops packets would block
    // the caller for as long as TCP keeps trying.
    unsigned ConnectTimeout() const { return connectTimeout_; }
    unsigned ReadTimeout() const { return readTimeout_; }
    unsigned WriteTimeout() const { return writeTimeout_; }
    void SetConnectTimeout(unsigned seconds) { connectTimeout_ = seconds; }
    void SetReadTimeout(unsigned seconds) { readTimeout_ = seconds; }
    void SetWriteTimeout(unsigned seconds) { writeTimeout_ = seconds; }

    // Where the local server's socket is tried when "localhost" cannot be
    // reached by TCP: the client library's default unless set.
    std::string UnixSocket() const { return unixSocket_; }
    void SetUnixSocket(const std::string& path) { unixSocket_ = path; }

    // How a TCP link is protected; takes effect at the next link. A link that
    // cannot have the protection asked for fails with LinkSecurityError and is
    // never made in plain instead. Connector/C 3.3 learns that a server offers
    // no TLS only after the login exchange (user name, scrambled password) in
    // "required" mode; "verified" stops before it. In every mode a TCP login
    // may use only the scrambling methods, never one that sends the password
    // in clear, whatever the other end asks for.
    TlsMode Tls() const { return tls_; }
    void SetTls(TlsMode mode) { tls_ = mode; }
    // The authorities that TlsMode::Verified trusts, in one PEM file; empty
    // for the system's. The other modes check no certificate and ignore it.
    std::string TlsCaFile() const { return tlsCaFile_; }
    void SetTlsCaFile(const std::string& path) { tlsCaFile_ = path; }

    // What protects the live link, read from the server's session (one
    // statement). Raises as Select does.
    LinkEncryption Encryption();

    // Does nothing when connected; fires AfterConnect on success; on failure
    // raises the library's error text and stays unconnected.
    void Connect();
    // When connected: closes the attached queries, ends the connection and
    // fires AfterDisconnect. Otherwise nothing.
    void Disconnect();
    bool Connected() const { return connected_; }

    Event AfterConnect;
    Event AfterDisconnect;

    // Runs one SELECT and fetches its whole result. buildStatement is called
    // with the live server link in place, so QuoteText may be used inside it.
    // A statement that finds the server gone is run once more on a fresh link
    // (not one that timed out waiting for it).
    ResultTable Select(const std::function<std::string()>& buildStatement);
    // Runs one SELECT whose rows are handed to `row` as they arrive, without
    // a copy of the whole result on either side: the way to read big tables.
    // `row` gets the row's values (null for NULL) and their lengths in bytes,
    // valid only during the call. Raises as Select does; a link lost after
    // the first row was handed over is not mended, as the caller already
    // holds part of the rows.
    using RowVisitor = std::function<void(const char* const* values, const unsigned long* lengths)>;
    void SelectEach(const std::string& statement, const RowVisitor& row);
    // Runs one statement that gives no rows (SET, START TRANSACTION, COMMIT).
    // Outside a snapshot it is run once more on a fresh link when the server
    // is found gone, as Select does.
    void Execute(const std::string& statement);

    // A consistent read-only snapshot: every statement from BeginSnapshot to
    // EndSnapshot sees the tracker as it was at the start. Inside it nothing
    // is run again on a fresh link, which would read another moment: a link
    // lost there raises, and the snapshot is over. The statements that begin
    // it may still mend a link lost before it.
    void BeginSnapshot();
    void EndSnapshot();
    // Ends a snapshot after a failure; reports nothing.
    void AbandonSnapshot() noexcept;
    bool InSnapshot() const { return inSnapshot_; }
    // Counts the links made: a change between two reads means the server may
    // have restarted in between.
    uint64_t LinkGeneration() const { return linkGeneration_; }

    // The text escaped by the server link's own function and put in single quotes.
    std::string QuoteText(const std::string& text);

    // The one call that may come from another thread than the one running
    // statements: ends the statement running now (or, when none runs or its
    // result is already fetched, the next one to start) with a DatabaseError
    // (ER_QUERY_INTERRUPTED), never retried on a fresh link. It shuts the
    // link's socket down, so a statement waiting for the server returns at
    // once; a link still being opened finishes first (within the connect
    // timeout). Each Interrupt ends one statement: the one after it opens a
    // fresh link and runs normally. Connect starts with no interrupt pending.
    void Interrupt();

private:
    friend class TZReadOnlyQuery;
    void Attach(TZReadOnlyQuery* query);
    void Detach(TZReadOnlyQuery* query);

    static std::string DefaultUnixSocket();
    st_mysql* MakeLink(unsigned protocol, const std::string& host, const std::string& unixSocket);
    void SetTlsOptions(st_mysql* link) const;
    void OpenLink();
    void CloseLink();
    // Ends the statement when an interrupt is pending, consuming it.
    void EndIfInterrupted();
    ResultTable RunOnce(const std::string& statement);
    void RunEachOnce(const std::string& statement, const RowVisitor& row);
    void ExecuteOnce(const std::string& statement);
    // Runs `once` on the link, mending a lost link and trying once more where
    // that is allowed (outside a snapshot).
    void RunMended(const std::function<void()>& once);
    [[noreturn]] void RaiseLinkError();

    std::string protocol_;
    std::string hostName_;
    int32_t port_ = 0;
    std::string database_;
    std::string user_;
    std::string password_;
    unsigned connectTimeout_ = 10;
    unsigned readTimeout_ = 60;
    unsigned writeTimeout_ = 60;
    std::string unixSocket_ = DefaultUnixSocket();
    TlsMode tls_ = TlsMode::Preferred;
    std::string tlsCaFile_;

    // connected_ is what callers see; link_ may be lost underneath it when the
    // server drops us, and is mended by the next statement.
    bool connected_ = false;
    st_mysql* link_ = nullptr;
    // Whether link_ runs over the local Unix socket rather than TCP.
    bool onSocket_ = false;
    // The link's socket, for Interrupt from another thread. The mutex keeps
    // the descriptor from being closed (and reused) while it is shut down.
    std::mutex socketMutex_;
    int socket_ = -1;
    std::atomic<bool> interrupted_{false};
    // Whether the last error of the link was a read or write timeout.
    bool timedOut_ = false;
    bool inSnapshot_ = false;
    uint64_t linkGeneration_ = 0;
    std::vector<TZReadOnlyQuery*> queries_;
};
