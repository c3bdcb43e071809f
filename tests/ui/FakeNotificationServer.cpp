// A notification server for tests, on the session bus it is started with:
// answers GetCapabilities with the capabilities given on its command line,
// records each Notify as one line of its record file, and emits
// ActionInvoked when a test calls Invoke on /test (org.tagwise.FakeServer).
//
//   fake-notification-server RECORD_FILE [--act-first=KEY] [CAPABILITY...]
//
// With --act-first, each Notify emits ActionInvoked(id, KEY) before it
// answers, as a bus may deliver the two the other way round.
//
// A record line: id, summary, body, actions (key=label, joined by "|") and
// the desktop-entry hint, separated by tabs.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

class Notifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    Notifications(QString record, QStringList capabilities, QString actFirst)
        : record_(std::move(record)), capabilities_(std::move(capabilities)),
          actFirst_(std::move(actFirst))
    {
    }

public slots:
    QStringList GetCapabilities() { return capabilities_; }
    uint Notify(const QString& /*appName*/, uint /*replacesId*/, const QString& /*appIcon*/,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int /*expireTimeout*/)
    {
        const uint id = ++lastId_;
        QStringList pairs;
        for (int i = 0; i + 1 < actions.size(); i += 2) {
            pairs << actions[i] + "=" + actions[i + 1];
        }
        QFile file(record_);
        if (file.open(QIODevice::Append)) {
            file.write((QString::number(id) + '\t' + summary + '\t' + body + '\t' +
                        pairs.join('|') + '\t' + hints.value("desktop-entry").toString() + '\n')
                           .toUtf8());
        }
        if (!actFirst_.isEmpty()) {
            emit ActionInvoked(id, actFirst_);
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
    QString actFirst_;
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
        std::fprintf(stderr, "usage: fake-notification-server RECORD_FILE [CAPABILITY...]\n");
        return 2;
    }
    QStringList capabilities = args.mid(2);
    QString actFirst;
    const QString actFirstFlag = QStringLiteral("--act-first=");
    if (!capabilities.isEmpty() && capabilities.front().startsWith(actFirstFlag)) {
        actFirst = capabilities.takeFirst().mid(actFirstFlag.size());
    }
    Notifications server(args[1], capabilities, actFirst);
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
