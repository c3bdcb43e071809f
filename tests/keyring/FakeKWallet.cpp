// A stand-in for KWallet's daemon (org.kde.kwalletd5) on the session bus it is
// started with, speaking the calls QtKeychain makes: it keeps entries in
// memory and, like a wallet whose first-use wizard is open, answers no open
// of a wallet until ANSWER_AFTER_MS have passed since it started; then every
// open waiting is answered, and later ones at once. Each open is logged on
// standard output ("open asked", "open answered").
//
//   fake-kwallet ANSWER_AFTER_MS
#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMap>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <cstdio>

class Wallet : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWallet")

public:
    explicit Wallet(qint64 answerAfterMs)
    {
        QTimer::singleShot(static_cast<int>(answerAfterMs), this, [this] {
            answering_ = true;
            for (const QDBusMessage& waiting : waiting_) {
                Log("open answered");
                QDBusConnection::sessionBus().send(waiting.createReply(Handle));
            }
            waiting_.clear();
        });
    }

public slots:
    QString networkWallet()
    {
        Log("networkWallet");
        return QStringLiteral("kdewallet");
    }

    int open(const QString& /*wallet*/, qlonglong /*wId*/, const QString& /*appid*/)
    {
        Log("open asked");
        if (!answering_) {
            setDelayedReply(true);
            waiting_.push_back(message());
            return 0;
        }
        Log("open answered");
        return Handle;
    }

    int entryType(int /*handle*/, const QString& folder, const QString& key,
                  const QString& /*appid*/)
    {
        Log("entryType");
        return entries_.contains(folder + '/' + key) ? Stream : Unknown;
    }

    QByteArray readEntry(int /*handle*/, const QString& folder, const QString& key,
                         const QString& /*appid*/)
    {
        Log("readEntry");
        return entries_.value(folder + '/' + key);
    }

    int writeEntry(int /*handle*/, const QString& folder, const QString& key,
                   const QByteArray& value, const QString& /*appid*/)
    {
        Log("writeEntry");
        entries_[folder + '/' + key] = value;
        return 0;
    }

private:
    static constexpr int Handle = 1;
    // KWallet's entry types.
    static constexpr int Unknown = 0;
    static constexpr int Stream = 2;

    static void Log(const char* line)
    {
        std::printf("%s\n", line);
        std::fflush(stdout);
    }

    bool answering_ = false;
    QVector<QDBusMessage> waiting_;
    QMap<QString, QByteArray> entries_;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool number = false;
    const qint64 answerAfterMs = args.size() == 2 ? args[1].toLongLong(&number) : 0;
    if (!number) {
        std::fprintf(stderr, "usage: fake-kwallet ANSWER_AFTER_MS\n");
        return 2;
    }
    Wallet wallet(answerAfterMs);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/modules/kwalletd5", &wallet, QDBusConnection::ExportAllSlots) ||
        !bus.registerService("org.kde.kwalletd5")) {
        std::fprintf(stderr, "fake-kwallet: no bus or name taken\n");
        return 1;
    }
    return QCoreApplication::exec();
}

#include "FakeKWallet.moc"
