/*
 * Fetches batches of paths from the tracker over HTTP while the calling thread waits. A call to
 * Get wraps its paths in a Batch that caller and engine share, hands it to the engine's thread and
 * blocks. There SendMore starts requests up to the batch's limit, and Finished stores each answer
 * and calls SendMore again, until End wakes the caller. The interrupt flag is shared by the client
 * and its engine, so raising it also stops requests that are still unsent.
 */
#include "rest/MantisRestClient.h"

#include "platform/ThreadMailbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QUrl>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

const char* const InterruptedText = "interrupted";

// One call's requests, shared by the caller and the client's thread.
struct Batch
{
    std::vector<QString> paths;
    int parallel = 1;
    bool withToken = true;
    std::vector<RestAnswer> answers;
    std::size_t next = 0;    // the next path to send; the client's thread only
    std::size_t pending = 0; // sent and not answered; the client's thread only
    std::mutex mutex;
    std::condition_variable ended;
    // Guarded by the mutex and set after the last answer is stored, so a caller that sees it true
    // under the lock can read the answers without holding it.
    bool done = false;
    // The caller's local loop, when it waits on the application's thread.
    QPointer<QEventLoop> loop;
};

} // namespace

// Does the network work on the client's thread. Its network objects and list of replies are
// touched on that thread alone and need no lock; the queue of handed batches has one.
class MantisRestClient::Engine : public QObject
{
public:
    Engine(const RestAccess& access, std::atomic<bool>& interrupted)
        : access_(access), interrupted_(interrupted)
    {
    }

    // Called from any thread: the batch is handed over under a lock of our
    // own (which the thread sanitizer sees, unlike Qt's queued calls), and
    // taken on the client's thread.
    void Hand(std::shared_ptr<Batch> batch)
    {
        {
            const std::lock_guard<std::mutex> lock(handedMutex_);
            handed_.push_back(std::move(batch));
        }
        mailbox_->Post([this] { TakeHanded(); });
    }

    // Called from any thread: the requests in flight are aborted on the
    // client's thread.
    void Abort()
    {
        mailbox_->Post([this] { AbortAll(); });
    }

private:
    void TakeHanded()
    {
        std::deque<std::shared_ptr<Batch>> batches;
        {
            const std::lock_guard<std::mutex> lock(handedMutex_);
            // Taking the whole queue keeps the lock short. Two batches handed in quick succession
            // may both go in the first call; the second call then finds an empty queue and does
            // nothing.
            batches.swap(handed_);
        }
        for (const std::shared_ptr<Batch>& batch : batches) {
            Run(batch);
        }
    }

public:
    void Run(const std::shared_ptr<Batch>& batch)
    {
        // Made with the first batch and not in the constructor, which runs on the creator's
        // thread: a network manager must be used on the thread it belongs to.
        if (manager_ == nullptr) {
            manager_ = new QNetworkAccessManager(this);
            manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
            LoadAuthorities();
        }
        // One slot for each path, sized before anything is sent and not resized afterwards, so a
        // request's index leads to its own answer in whatever order the replies come.
        batch->answers.resize(batch->paths.size());
        SendMore(batch);
    }

    void AbortAll()
    {
        for (const QPointer<QNetworkReply>& reply : inFlight_) {
            if (reply != nullptr) {
                reply->abort();
            }
        }
    }

private:
    void LoadAuthorities()
    {
        tls_ = QSslConfiguration::defaultConfiguration();
        tls_.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (access_.caFile.empty()) {
            return; // the system's
        }
        const QList<QSslCertificate> authorities =
            QSslCertificate::fromPath(QString::fromStdString(access_.caFile), QSsl::Pem);
        if (authorities.isEmpty()) {
            caProblem_ = "the CA file \"" + access_.caFile + "\" holds no certificate";
        }
        // Replaces the system's authorities instead of adding to them. An unreadable or empty file
        // leaves an empty list, and caProblem_ then fails https requests before they are sent;
        // plain http ones still go out.
        tls_.setCaCertificates(authorities);
    }

    void SendMore(const std::shared_ptr<Batch>& batch)
    {
        // With 6 paths and a limit of 4, the first call sends 0 to 3 and stops at next = 4,
        // pending = 4. Each reply then makes room for one more, until next = 6 and pending falls
        // to 0.
        while (batch->next < batch->paths.size() &&
               batch->pending < static_cast<std::size_t>(batch->parallel)) {
            const std::size_t index = batch->next++;
            RestAnswer& answer = batch->answers[index];
            const QUrl url(access_.address + batch->paths[index]);
            // The path is used up without being sent, so the loop runs on through the rest and the
            // batch still ends, with a failure in each remaining slot.
            if (interrupted_) {
                answer.failure = InterruptedText;
                continue;
            }
            if (url.scheme() == QLatin1String("https") && !caProblem_.empty()) {
                answer.failure = caProblem_;
                continue;
            }
            QNetworkRequest request(url);
            request.setRawHeader("Accept", "application/json");
            request.setRawHeader("User-Agent", "Tagwise");
            if (batch->withToken) {
                // The token is the whole header value, with no scheme word before it.
                request.setRawHeader("Authorization", QByteArray::fromStdString(access_.token));
            }
            request.setTransferTimeout(TransferTimeoutMs);
            request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
            request.setSslConfiguration(tls_);
            QNetworkReply* reply = manager_->get(request);
            inFlight_.push_back(reply);
            ++batch->pending;
            auto clock = std::make_shared<QElapsedTimer>();
            clock->start();
            // The lambda's copy of the shared pointer keeps the batch alive until the reply is
            // done.
            connect(reply, &QNetworkReply::finished, this, [this, batch, index, reply, clock] {
                Finished(batch, index, reply, clock->nsecsElapsed() / 1e9);
            });
        }
        // An empty list of paths, or one whose requests all failed before sending, ends here on
        // the first call.
        if (batch->pending == 0 && batch->next >= batch->paths.size()) {
            End(batch);
        }
    }

    void Finished(const std::shared_ptr<Batch>& batch, std::size_t index, QNetworkReply* reply,
                  double seconds)
    {
        RestAnswer& answer = batch->answers[index];
        answer.seconds = seconds;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        answer.mantisUser = reply->rawHeader("X-Mantis-Username").toStdString();
        const QNetworkReply::NetworkError error = reply->error();
        // A 404 keeps its status and body although Qt reports an error. A cancelled transfer, by
        // abort or timeout, counts as no answer even if a 200 had arrived, since its body may be
        // cut short.
        if (answer.status == 0 || error == QNetworkReply::OperationCanceledError) {
            // No HTTP answer: the network's or the TLS layer's reason. (With
            // an HTTP status the status is the answer, whatever Qt calls it.)
            answer.status = 0;
            answer.body.clear();
            answer.failure =
                interrupted_ ? std::string(InterruptedText) : reply->errorString().toStdString();
            if (answer.failure.empty()) {
                answer.failure = "no answer";
            }
        }
        inFlight_.removeAll(QPointer<QNetworkReply>(reply));
        // Not a plain delete: the reply is still emitting the signal that led here.
        reply->deleteLater();
        --batch->pending;
        SendMore(batch);
    }

    static void End(const std::shared_ptr<Batch>& batch)
    {
        {
            // The caller's loop lives on its stack. The caller must take this lock to see done, so
            // the loop cannot go away while quit is being posted to it.
            const std::lock_guard<std::mutex> lock(batch->mutex);
            batch->done = true;
            if (batch->loop != nullptr) {
                // By name: nothing of ours rides on Qt's queue (see ThreadMailbox).
                QMetaObject::invokeMethod(batch->loop.data(), "quit", Qt::QueuedConnection);
            }
        }
        batch->ended.notify_all();
    }

    RestAccess access_;
    std::atomic<bool>& interrupted_;
    QNetworkAccessManager* manager_ = nullptr;
    QSslConfiguration tls_;
    std::string caProblem_;
    QList<QPointer<QNetworkReply>> inFlight_;
    std::mutex handedMutex_;
    std::deque<std::shared_ptr<Batch>> handed_;
    // A child: it moves to the client's thread with the engine.
    ThreadMailbox* mailbox_ = new ThreadMailbox(this);
};

MantisRestClient::MantisRestClient(RestAccess access) : access_(std::move(access))
{
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("tracker REST client"));
    engine_ = new Engine(access_, interrupted_);
    // Before the thread starts, and possible because the engine has no parent.
    engine_->moveToThread(thread_);
    thread_->start();
}

MantisRestClient::~MantisRestClient()
{
    Interrupt();
    // Deleted on its own thread, at the latest when that thread finishes.
    engine_->deleteLater();
    thread_->quit();
    // The engine refers to this object's interrupt flag, and a running QThread must not be
    // deleted, so the thread has to end first.
    thread_->wait();
    delete thread_;
}

std::vector<RestAnswer> MantisRestClient::Get(const std::vector<QString>& paths, int parallel,
                                              bool withToken)
{
    auto batch = std::make_shared<Batch>();
    batch->paths = paths;
    // With a limit of 0 nothing would be sent and the wait would never end.
    batch->parallel = std::max(parallel, 1);
    batch->withToken = withToken;
    QCoreApplication* application = QCoreApplication::instance();
    const bool applicationThread =
        application != nullptr && QThread::currentThread() == application->thread();
    QEventLoop loop;
    if (applicationThread) {
        batch->loop = &loop;
    }
    engine_->Hand(batch);
    if (applicationThread) {
        // Events go on meanwhile (the answer takes the server's time).
        for (;;) {
            {
                const std::lock_guard<std::mutex> lock(batch->mutex);
                if (batch->done) {
                    break;
                }
            }
            // A quit posted between the check and exec stays queued and ends the loop once it
            // runs. If exec returns for another reason, done is checked again.
            loop.exec();
        }
    } else {
        std::unique_lock<std::mutex> lock(batch->mutex);
        batch->ended.wait(lock, [&batch] { return batch->done; });
    }
    return std::move(batch->answers);
}

RestAnswer MantisRestClient::Get(const QString& path, bool withToken)
{
    return std::move(Get(std::vector<QString>{path}, 1, withToken).front());
}

void MantisRestClient::Interrupt()
{
    // Set before the abort, so that aborted requests report "interrupted" and the slots they free
    // start no new ones.
    interrupted_ = true;
    engine_->Abort();
}
