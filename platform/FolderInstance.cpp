#include "platform/FolderInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace {

constexpr qsizetype MaxRequestBytes = 4096;
constexpr char Acknowledgement[] = "ok\n";
// A client that connects and then says nothing is dropped after this.
constexpr int ServeTimeoutMs = 2000;
// Between two attempts to reach a first start that is not listening yet.
constexpr unsigned long RetryMs = 20;

constexpr char ActivationTokenName[] = "XDG_ACTIVATION_TOKEN";
constexpr char StartupIdName[] = "DESKTOP_STARTUP_ID";

// A token is one line of printable text.
bool PlainLine(const QByteArray& text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

} // namespace

InstanceRequest InstanceRequest::FromEnvironment()
{
    InstanceRequest request;
    request.activationToken = qgetenv(ActivationTokenName);
    request.startupId = qgetenv(StartupIdName);
    return request;
}

QByteArray EncodeRequest(const InstanceRequest& request)
{
    QByteArray bytes("show\n");
    if (!request.activationToken.isEmpty() && PlainLine(request.activationToken)) {
        bytes += ActivationTokenName + QByteArray("=") + request.activationToken + '\n';
    }
    if (!request.startupId.isEmpty() && PlainLine(request.startupId)) {
        bytes += StartupIdName + QByteArray("=") + request.startupId + '\n';
    }
    bytes += '\n';
    return bytes;
}

std::optional<InstanceRequest> DecodeRequest(const QByteArray& bytes)
{
    if (bytes.size() > MaxRequestBytes || !bytes.endsWith("\n\n")) {
        return std::nullopt;
    }
    QList<QByteArray> lines = bytes.left(bytes.size() - 2).split('\n');
    if (lines.isEmpty() || lines.takeFirst() != "show") {
        return std::nullopt;
    }
    InstanceRequest request;
    for (const QByteArray& line : lines) {
        const qsizetype equals = line.indexOf('=');
        const QByteArray name = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        if (equals <= 0 || !PlainLine(value)) {
            return std::nullopt;
        }
        if (name == ActivationTokenName) {
            request.activationToken = value;
        } else if (name == StartupIdName) {
            request.startupId = value;
        }
        // Names of later versions are passed over.
    }
    return request;
}

FolderInstance::FolderInstance(QObject* parent) : QObject(parent) {}

FolderInstance::~FolderInstance()
{
    StopListening();
}

void FolderInstance::StopListening()
{
    if (thread_ == nullptr) {
        return;
    }
    // The server and its clients belong to the thread: they go there.
    QMetaObject::invokeMethod(
        threadHome_,
        [this] {
            server_->close(); // removes the socket file
            qDeleteAll(threadHome_->children());
        },
        Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete threadHome_;
    delete thread_;
    threadHome_ = nullptr;
    thread_ = nullptr;
    server_ = nullptr;
}

QString FolderInstance::ServerName(const QString& canonicalFolder)
{
    // Qt's runtime folder: XDG_RUNTIME_DIR when it is the user's own and
    // private, else a private folder of Qt's making.
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        runtime = QDir::tempPath();
    }
    const QByteArray hash =
        QCryptographicHash::hash(canonicalFolder.toUtf8(), QCryptographicHash::Sha256).toHex();
    return runtime + QStringLiteral("/tagwise-") + QString::fromLatin1(hash.left(32));
}

FolderInstance::Outcome FolderInstance::Claim(const QString& folder, const InstanceRequest& request,
                                              QDeadlineTimer deadline)
{
    const QString canonical = QDir(folder).canonicalPath();
    const QString name = ServerName(canonical.isEmpty() ? QDir(folder).absolutePath() : canonical);
    const QByteArray bytes = EncodeRequest(request);

    lock_ = std::make_unique<QLockFile>(QDir(folder).filePath(QString::fromLatin1(LockFileName)));
    // Only a lock whose owner is gone (a kill -9, a crash) is stale; one held
    // for long is not: the program runs for days.
    lock_->setStaleLockTime(0);
    for (;;) {
        if (lock_->tryLock(0)) {
            // The lock shows no other owner, yet a program may still listen
            // here (its lock file was removed under it): it keeps its socket.
            switch (HandOver(name, bytes, deadline)) {
            case HandOverResult::Taken:
                lock_.reset();
                return Outcome::HandedOver;
            case HandOverResult::NoAnswer:
                holder_ = QStringLiteral("a program listening on %1").arg(name);
                lock_.reset();
                return Outcome::Unanswered;
            case HandOverResult::NoListener:
                break;
            }
            // A socket left behind is stale. A first start that cannot listen
            // would run on unreachable: every later start here would wait out
            // its deadline and report a program that does not answer.
            if (!Listen(name)) {
                StopListening();
                lock_.reset();
                return Outcome::CannotListen;
            }
            return Outcome::First;
        }
        if (lock_->error() != QLockFile::LockFailedError) {
            // No lock can be made here (a read-only folder, a lock path that
            // is no file): a program already running may still be found
            // through its socket. Without either, two programs could share
            // the folder's files: none runs.
            lockProblem_ = lock_->error() == QLockFile::PermissionError
                               ? tr("no permission to create %1").arg(lock_->fileName())
                               : tr("%1 cannot be created").arg(lock_->fileName());
            lock_.reset();
            switch (HandOver(name, bytes, deadline)) {
            case HandOverResult::Taken:
                return Outcome::HandedOver;
            case HandOverResult::NoAnswer:
                holder_ = QStringLiteral("a program listening on %1").arg(name);
                return Outcome::Unanswered;
            case HandOverResult::NoListener:
                break;
            }
            return Outcome::NoLock;
        }
        if (HandOver(name, bytes, deadline) == HandOverResult::Taken) {
            return Outcome::HandedOver;
        }
        if (deadline.hasExpired()) {
            qint64 pid = 0;
            QString host;
            QString application;
            if (lock_->getLockInfo(&pid, &host, &application)) {
                holder_ = tr("process %1 on %2").arg(pid).arg(host);
            }
            lock_.reset();
            return Outcome::Unanswered;
        }
        // The first start may hold the lock but not yet listen, or may have
        // just ended: try both again.
        QThread::msleep(RetryMs);
    }
}

bool FolderInstance::Listen(const QString& name)
{
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("FolderInstance"));
    threadHome_ = new QObject;
    threadHome_->moveToThread(thread_);
    thread_->start();
    bool listening = false;
    QMetaObject::invokeMethod(
        threadHome_,
        [this, name] {
            QLocalServer::removeServer(name);
            server_ = new QLocalServer(threadHome_);
            server_->setSocketOptions(QLocalServer::UserAccessOption);
            connect(server_, &QLocalServer::newConnection, server_, [this] {
                while (QLocalSocket* socket = server_->nextPendingConnection()) {
                    Serve(socket);
                }
            });
            if (server_->listen(name)) {
                return true;
            }
            listenProblem_ = tr("%1 cannot be made: %2").arg(name, server_->errorString());
            return false;
        },
        Qt::BlockingQueuedConnection, &listening);
    return listening;
}

FolderInstance::HandOverResult
FolderInstance::HandOver(const QString& name, const QByteArray& request, QDeadlineTimer deadline)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 0)))) {
        const QLocalSocket::LocalSocketError error = socket.error();
        return error == QLocalSocket::ServerNotFoundError ||
                       error == QLocalSocket::ConnectionRefusedError
                   ? HandOverResult::NoListener
                   : HandOverResult::NoAnswer;
    }
    socket.write(request);
    QByteArray answer;
    while (answer.size() < qsizetype(sizeof(Acknowledgement) - 1)) {
        if (!socket.waitForReadyRead(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 0)))) {
            return HandOverResult::NoAnswer;
        }
        answer += socket.readAll();
    }
    return answer.startsWith(Acknowledgement) ? HandOverResult::Taken : HandOverResult::NoAnswer;
}

// Runs on the answering thread; only the request crosses to this object's.
void FolderInstance::Serve(QLocalSocket* socket)
{
    auto* timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, socket, &QLocalSocket::abort);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::errorOccurred, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        const QByteArray received = socket->peek(MaxRequestBytes + 1);
        if (received.size() > MaxRequestBytes) {
            socket->abort();
            return;
        }
        if (!received.endsWith("\n\n")) {
            return; // more to come
        }
        socket->readAll();
        const std::optional<InstanceRequest> request = DecodeRequest(received);
        if (!request) {
            socket->abort();
            return;
        }
        socket->write(Acknowledgement);
        socket->flush();
        socket->disconnectFromServer();
        QMetaObject::invokeMethod(
            this, [this, request = *request] { emit RequestReceived(request); },
            Qt::QueuedConnection);
    });
    timeout->start(ServeTimeoutMs);
}
