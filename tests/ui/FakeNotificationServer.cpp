// A notification server for tests, on the session bus it is started with:
// answers GetCapabilities with the capabilities given on its command line,
// records each Notify as one line of its record file, and emits
// ActionInvoked when a test calls Invoke on /test (org.tagwise.FakeServer).
//
//   fake-notification-server RECORD_FILE [OPTION...] [CAPABILITY...]
//
//   --act-first=KEY         each Notify emits ActionInvoked(id, KEY) before it
//                           answers, as a bus may deliver the two the other way round
//   --notify=error          each Notify answers with an error, recording nothing
//   --notify=silent         each Notify is never answered, recording nothing
//   --capabilities-delay=MS GetCapabilities answers after MS milliseconds
//
// A record line: id, summary, body, actions (key=label, joined by "|") and
// the desktop-entry hint, separated by tabs.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <cstdio>

struct Behaviour
{
    QString actFirst;
    QString notify; // "", "error" or "silent"
    int capabilitiesDelayMs = 0;
};

class Notifications : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    Notifications(QString record, QStringList capabilities, Behaviour behaviour)
        : record_(std::move(record)), capabilities_(std::move(capabilities)),
          behaviour_(std::move(behaviour))
    {
    }

public slots:
    QStringList GetCapabilities()
    {
        if (behaviour_.capabilitiesDelayMs > 0) {
            setDelayedReply(true);
            const QDBusMessage call = message();
            QTimer::singleShot(behaviour_.capabilitiesDelayMs, this, [this, call] {
                QDBusConnection::sessionBus().send(call.createReply(QVariant(capabilities_)));
            });
            return {};
        }
        return capabilities_;
    }
    uint Notify(const QString& /*appName*/, uint /*replacesId*/, const QString& /*appIcon*/,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int /*expireTimeout*/)
    {
        if (behaviour_.notify == "error") {
            sendErrorReply(QDBusError::Failed, "refused for the test");
            return 0;
        }
        if (behaviour_.notify == "silent") {
            setDelayedReply(true); // and never answered
            return 0;
        }
        const uint id = ++lastId_;
        QStringList pairs;
        for (int i = 0; i + 1 < actions.size(); i += 2) {
            pairs << actions[i] + "=" + actions[i + 1];
        }
        QFile file(record_);
        if (file.open(QIODevice::Append)) {
            // One line per call: a line break of the body is written as \n.
            QString oneLine = body;
            oneLine.replace('\n', QStringLiteral("\\n"));
            file.write((QString::number(id) + '\t' + summary + '\t' + oneLine + '\t' +
                        pairs.join('|') + '\t' + hints.value("desktop-entry").toString() + '\n')
                           .toUtf8());
        }
        if (!behaviour_.actFirst.isEmpty()) {
            emit ActionInvoked(id, behaviour_.actFirst);
        }
        return id;
    }
    void CloseNotification(uint /*id*/) {}
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = "tagwise tests";
        version = "1";
        specVersion = "1.2";
        return "fake";
    }

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QString record_;
    QStringList capabilities_;
    Behaviour behaviour_;
    uint lastId_ = 0;
    friend class Control;
};

class Control : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tagwise.FakeServer")

public:
    explicit Control(Notifications& server) : server_(server) {}

public slots:
    void Invoke(uint id, const QString& actionKey) { emit server_.ActionInvoked(id, actionKey); }

private:
    Notifications& server_;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr,
                     "usage: fake-notification-server RECORD_FILE [OPTION...] [CAPABILITY...]\n");
        return 2;
    }
    QStringList capabilities = args.mid(2);
    Behaviour behaviour;
    while (!capabilities.isEmpty() && capabilities.front().startsWith("--")) {
        const QString option = capabilities.takeFirst();
        const QString value = option.section('=', 1);
        if (option.startsWith("--act-first=")) {
            behaviour.actFirst = value;
        } else if (option.startsWith("--notify=")) {
            behaviour.notify = value;
        } else if (option.startsWith("--capabilities-delay=")) {
            behaviour.capabilitiesDelayMs = value.toInt();
        } else {
            std::fprintf(stderr, "fake-notification-server: unknown option\n");
            return 2;
        }
    }
    Notifications server(args[1], capabilities, behaviour);
    Control control(server);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/org/freedesktop/Notifications", &server,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerObject("/test", &control, QDBusConnection::ExportAllSlots) ||
        !bus.registerService("org.freedesktop.Notifications")) {
        std::fprintf(stderr, "fake-notification-server: no bus or name taken\n");
        return 1;
    }
    return app.exec();
}

#include "FakeNotificationServer.moc"
