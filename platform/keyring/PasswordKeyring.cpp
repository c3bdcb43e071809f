#include "platform/keyring/PasswordKeyring.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <cstring>
#include <functional>
#include <sodium.h>
#include <unistd.h>
#include <utility>

namespace {

// Milliseconds the end of the program waits for the keyring's thread; past
// that it is left to the process's end (a backend may sit in a blocking
// D-Bus call).
constexpr unsigned long ThreadEndMs = 3000;

QThread* keyringThread = nullptr;

} // namespace

QThread* KeyringThread()
{
    if (keyringThread == nullptr) {
        keyringThread = new QThread;
        keyringThread->setObjectName(QStringLiteral("keyring"));
        keyringThread->start();
        qAddPostRoutine([] {
            keyringThread->quit();
            if (keyringThread->wait(ThreadEndMs)) {
                delete keyringThread;
            }
            keyringThread = nullptr;
        });
    }
    return keyringThread;
}

namespace {

// D-Bus gives up on an answer after 25 s. A call that failed only after
// this long ran out of time: the keyring is still asking its user (an unlock
// prompt, KWallet's first-use wizard) and is asked again, for as long as the
// user takes. Only a keyring that is absent or refuses ends the wait.
constexpr qint64 OutOfTimeMs = 20000;
// Between two tries for the key folder's lock that another start holds.
constexpr int LockRetryMs = 50;

bool RanOutOfTime(const QKeychain::Job& job, qint64 elapsedMs)
{
    const QString text = job.errorString();
    return job.error() == QKeychain::OtherError && elapsedMs >= OutOfTimeMs &&
           (text.contains(QLatin1String("NoReply")) ||
            text.contains(QLatin1String("timeout"), Qt::CaseInsensitive) ||
            text.contains(QLatin1String("timed out"), Qt::CaseInsensitive));
}

void Wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty()) {
        sodium_memzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
    }
}

// One run of the questions to the keyring, on the keyring's thread: every
// QtKeychain job is made, answered and deleted there.
// It ends by telling the place to the core and Done to the owner, and then
// deletes itself. It is never deleted while a job runs: a job deleted before
// libsecret answers would be called back after its end.
class KeyringMove : public QObject
{
    Q_OBJECT

public:
    explicit KeyringMove(std::string keyFolder)
        : keyFolder_(std::move(keyFolder)), item_(QString::fromStdString(keyFolder_))
    {
    }
    ~KeyringMove() override
    {
        sodium_memzero(key_, sizeof key_);
        Unlock();
    }
    KeyringMove(const KeyringMove&) = delete;
    KeyringMove& operator=(const KeyringMove&) = delete;

    void Run()
    {
        Read([this](QKeychain::Error error, QByteArray& stored) { Asked(error, stored); });
    }

signals:
    void Done(bool inKeyring);

private:
    void Finish(bool inKeyring)
    {
        Unlock();
        if (!inKeyring) {
            UseKeyFile(keyFolder_);
        }
        emit Done(inKeyring);
        deleteLater();
    }

    using ReadDone = std::function<void(QKeychain::Error, QByteArray&)>;

    void Read(ReadDone done)
    {
        auto* job = new QKeychain::ReadPasswordJob(QLatin1String(PasswordKeyring::Service), this);
        job->setAutoDelete(true);
        // Never QtKeychain's own fallback: it keeps secrets in the clear.
        job->setInsecureFallback(false);
        job->setKey(item_);
        QElapsedTimer clock;
        clock.start();
        connect(job, &QKeychain::Job::finished, this, [this, job, clock, done = std::move(done)] {
            if (RanOutOfTime(*job, clock.elapsed())) {
                return Read(done);
            }
            QByteArray stored = job->binaryData();
            done(job->error(), stored);
            Wipe(stored);
        });
        job->start();
    }

    void Write(std::function<void(bool)> done)
    {
        auto* job = new QKeychain::WritePasswordJob(QLatin1String(PasswordKeyring::Service), this);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(item_);
        QByteArray bytes(reinterpret_cast<const char*>(key_), PasswordKeySize);
        job->setBinaryData(bytes);
        Wipe(bytes);
        QElapsedTimer clock;
        clock.start();
        connect(job, &QKeychain::Job::finished, this, [this, job, clock, done = std::move(done)] {
            if (RanOutOfTime(*job, clock.elapsed())) {
                return Write(done);
            }
            done(job->error() == QKeychain::NoError);
        });
        job->start();
    }

    // The keyring held no key: asked again under the key folder's lock, so
    // that of two starts at once only one makes a key and the other takes it.
    void AskAgainLocked()
    {
        bool held = false;
        lock_ = TryLockKeyFolder(keyFolder_, held);
        if (lock_ < 0 && held) {
            QTimer::singleShot(LockRetryMs, this, [this] { AskAgainLocked(); });
            return;
        }
        // Where no lock can be had (a folder that cannot be made), no key
        // file can be made either: asked again all the same.
        askedLocked_ = true;
        Read([this](QKeychain::Error error, QByteArray& stored) { Asked(error, stored); });
    }

    void Unlock()
    {
        if (lock_ >= 0) {
            ::close(lock_);
            lock_ = -1;
        }
    }

    bool Holds(const QByteArray& stored) const
    {
        return stored.size() == static_cast<qsizetype>(PasswordKeySize) &&
               sodium_memcmp(stored.constData(), key_, PasswordKeySize) == 0;
    }

    void Asked(QKeychain::Error error, QByteArray& stored)
    {
        if (error == QKeychain::NoError) {
            if (stored.size() != static_cast<qsizetype>(PasswordKeySize)) {
                // Not a key of ours: left alone, and the file goes on.
                return Finish(false);
            }
            std::memcpy(key_, stored.constData(), PasswordKeySize);
            // A move cut short after the write: the file's key is the same.
            // A file with another key may still protect a block written in a
            // run without the keyring, so it stays.
            unsigned char fileKey[PasswordKeySize] = {};
            bool exists = false;
            if (ReadPasswordKeyFile(keyFolder_, fileKey, exists) &&
                sodium_memcmp(fileKey, key_, PasswordKeySize) == 0) {
                RemovePasswordKeyFile(keyFolder_);
            }
            sodium_memzero(fileKey, sizeof fileKey);
            UseKeyringKey(keyFolder_, key_);
            return Finish(true);
        }
        if (error != QKeychain::EntryNotFound) {
            return Finish(false);
        }
        if (!askedLocked_) {
            return AskAgainLocked();
        }
        bool exists = false;
        moving_ = ReadPasswordKeyFile(keyFolder_, key_, exists);
        if (!moving_ && (exists || !MakePasswordKey(key_))) {
            // A damaged key file is not replaced behind the user's back.
            return Finish(false);
        }
        Write([this](bool written) {
            if (!written) {
                return Finish(false);
            }
            Read([this](QKeychain::Error error, QByteArray& stored) { ReadBack(error, stored); });
        });
    }

    // Only a key that reads back the same is relied on.
    void ReadBack(QKeychain::Error error, QByteArray& stored)
    {
        if (error != QKeychain::NoError || !Holds(stored)) {
            return Finish(false);
        }
        if (moving_ && !RemovePasswordKeyFile(keyFolder_)) {
            // Both hold the same key: nothing is lost, the next start tries again.
        }
        UseKeyringKey(keyFolder_, key_);
        Finish(true);
    }

    std::string keyFolder_;
    QString item_;
    unsigned char key_[PasswordKeySize] = {};
    bool moving_ = false;
    bool askedLocked_ = false;
    int lock_ = -1; // the key folder's lock while held
};

} // namespace

PasswordKeyring::PasswordKeyring(std::string keyFolder, QObject* parent)
    : QObject(parent), keyFolder_(std::move(keyFolder))
{
}

PasswordKeyring::~PasswordKeyring()
{
    // A question still open is left to run out: its answer reaches no one.
    ForgetKeyringKey();
}

void PasswordKeyring::Start()
{
    if (started_) {
        return;
    }
    started_ = true;
    if (keyFolder_.empty()) {
        // No folder to name the item by (no home): the file path tells the user.
        UseKeyFile(keyFolder_);
        Finish();
        return;
    }
    AwaitKeyringKey(keyFolder_);
    auto* move = new KeyringMove(keyFolder_);
    move->moveToThread(KeyringThread());
    connect(move, &KeyringMove::Done, this, &PasswordKeyring::Finish, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        move, [move] { move->Run(); }, Qt::QueuedConnection);
}

void PasswordKeyring::Finish()
{
    answered_ = true;
    emit KeyKnown();
}

#include "PasswordKeyring.moc"
