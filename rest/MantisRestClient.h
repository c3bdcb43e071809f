#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QThread;

// Where and as whom the tracker's REST API is reached.
struct RestAccess
{
    QString address;    // the tracker's web address, checked, ending in "/"
    std::string token;  // the user's API token; sent as the Authorization header
    std::string caFile; // the authorities HTTPS trusts, one PEM file; empty: the system's
};

// One answer of the server, or why there is none.
struct RestAnswer
{
    int status = 0;         // the HTTP status; 0 when no answer came
    QByteArray body;        //
    std::string failure;    // why no answer came (network, TLS, interrupted); empty otherwise
    std::string mantisUser; // the X-Mantis-Username header: whom the server took us for
    double seconds = 0.0;   // from sending the request to its last byte
    bool Answered() const { return failure.empty() && status != 0; }
};

// A client of the tracker's REST API on QtNetwork, with a thread and an event
// loop of its own, so that callers on any thread (a scan's worker, the
// window's thread) simply wait for their answers: the window's thread in a
// local event loop, which keeps it handling its events; any other thread
// plainly. HTTPS always verifies the server's certificate and name against
// the system's authorities or the CA file named; a redirect is not followed
// (it could carry the token elsewhere) but reported as an answer.
class MantisRestClient
{
public:
    // Requests a batch sends at once: the server's PHP workers are few, and
    // a batch must leave room for the other users of the tracker.
    static constexpr int Parallel = 4;
    // No byte for this long ends a request: a big tracker's list takes its
    // server seconds before the first byte.
    static constexpr int TransferTimeoutMs = 120000;

    explicit MantisRestClient(RestAccess access);
    ~MantisRestClient();
    MantisRestClient(const MantisRestClient&) = delete;
    MantisRestClient& operator=(const MantisRestClient&) = delete;

    // GET of each path (relative to the address, as "api/rest/users/me"), at
    // most `parallel` at a time; returns when all are answered, the answers
    // in the order of the paths. Without the token when `withToken` is false
    // (to see what the server answers an anonymous caller). Never from the
    // client's own thread.
    std::vector<RestAnswer> Get(const std::vector<QString>& paths, int parallel = Parallel,
                                bool withToken = true);
    RestAnswer Get(const QString& path, bool withToken = true);

    // Ends the requests in flight, and every request until ClearInterrupt,
    // as failures: for a caller that stops a worker waiting here.
    void Interrupt();
    void ClearInterrupt() { interrupted_ = false; }

    const RestAccess& Access() const { return access_; }

private:
    class Engine;
    RestAccess access_;
    std::atomic<bool> interrupted_{false};
    QThread* thread_ = nullptr;
    Engine* engine_ = nullptr;
};
