#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QLockFile;
class QThread;

// What a second start asks of the program already running in its folder:
// show the list window, brought forward with the launcher's activation token.
struct InstanceRequest
{
    QByteArray activationToken; // XDG_ACTIVATION_TOKEN (Wayland)
    QByteArray startupId;       // DESKTOP_STARTUP_ID (X11)

    // The second start's own tokens, from its environment.
    static InstanceRequest FromEnvironment();
};

// The request on the wire: "show", then one "NAME=value" line per token, then
// an empty line. Nothing else is taken, and nothing longer than a few KB.
QByteArray EncodeRequest(const InstanceRequest& request);
std::optional<InstanceRequest> DecodeRequest(const QByteArray& bytes);

// One program per working folder, whose files ("mr.cfg", the log) it shares.
// The first start holds a lock file in the folder and listens on a local
// socket in the user's runtime folder, named from a hash of the folder's
// canonical path (a path may be longer than a socket name may be). A later
// start in the same folder hands its request to the first over that socket
// and ends.
//
// The first start answers on a small thread of its own, so a later start is
// answered even while the window thread is busy (connecting at start-up, a
// slow lookup); the request itself reaches the window thread through its
// event loop, when it gets there.
class FolderInstance : public QObject
{
    Q_OBJECT

public:
    enum class Outcome
    {
        First,        // ours: the lock is held and requests are heard
        HandedOver,   // the program already running took the request
        Unanswered,   // the lock is held, but nothing took the request in time
        NoLock,       // no lock can be made here, and no program here took the request
        CannotListen, // the lock was ours, but no socket could be made for later starts
    };

    static constexpr char LockFileName[] = ".tagwise.lock";

    explicit FolderInstance(QObject* parent = nullptr);
    ~FolderInstance() override;

    // Decides for `folder` whether this start is the first; a later one
    // sends `request` and waits for its acknowledgement until `deadline`.
    Outcome Claim(const QString& folder, const InstanceRequest& request, QDeadlineTimer deadline);

    // Who holds the lock, for telling the user after Unanswered.
    QString HolderText() const { return holder_; }
    // Why no lock could be made, for telling the user after NoLock.
    QString LockProblem() const { return lockProblem_; }
    // Why nothing could listen for later starts, for telling the user after CannotListen.
    QString ListenProblem() const { return listenProblem_; }

    // The socket's full path for the folder (already canonical).
    static QString ServerName(const QString& canonicalFolder);

signals:
    // A later start's request, told after it was acknowledged.
    void RequestReceived(const InstanceRequest& request);

private:
    enum class HandOverResult
    {
        Taken,      // acknowledged
        NoListener, // nothing listens on the socket (none, or one left behind)
        NoAnswer,   // something listens, but did not acknowledge in time
    };

    bool Listen(const QString& name);
    void StopListening();
    static HandOverResult HandOver(const QString& name, const QByteArray& request,
                                   QDeadlineTimer deadline);
    void Serve(QLocalSocket* socket);

    std::unique_ptr<QLockFile> lock_;
    // The thread that answers, and the server that lives on it.
    QThread* thread_ = nullptr;
    QObject* threadHome_ = nullptr;
    QLocalServer* server_ = nullptr;
    QString holder_;
    QString lockProblem_;
    QString listenProblem_;
};
