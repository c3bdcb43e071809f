#include "platform/gui/TrayHost.h"

#include "platform/gui/SessionBus.h"
#include "platform/gui/XTraySelection.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QTimer>

#include <algorithm>

namespace {

constexpr char WatcherInterface[] = "org.kde.StatusNotifierWatcher";
// A watcher that failed or was slow to answer is asked again after this,
// twice as long after each further failure, up to the longest.
constexpr int FirstRetryMs = 1000;
constexpr int LongestRetryMs = 30000;

// Errors that mean no watcher is there: its arrival is heard by the service
// watcher, so asking again would only repeat the error.
bool NoWatcher(const QDBusMessage& reply)
{
    const QDBusError::ErrorType type = QDBusError(reply).type();
    return type == QDBusError::ServiceUnknown || type == QDBusError::Disconnected ||
           reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

} // namespace

TrayHost::TrayHost(QObject* parent)
    : QObject(parent), xTray_(new XTraySelection(this)), retry_(new QTimer(this))
{
    connect(xTray_, &XTraySelection::OwnedChanged, this, &TrayHost::Report);
    retry_->setSingleShot(true);
    retryMs_ = FirstRetryMs;
    connect(retry_, &QTimer::timeout, this, &TrayHost::AskWatcher);
}

TrayHost::~TrayHost() = default;

void TrayHost::Start()
{
    if (started_) {
        return;
    }
    started_ = true;
    xTray_->Start();

    QDBusConnection bus = SessionBus::Connection();
    if (bus.isConnected()) {
        const QString service = QString::fromLatin1(WatcherService);
        // A watcher that comes, goes or restarts (a panel crash) is asked
        // again; it is the only way we hear of one that is new.
        serviceWatcher_ = new QDBusServiceWatcher(service, bus,
                                                  QDBusServiceWatcher::WatchForRegistration |
                                                      QDBusServiceWatcher::WatchForUnregistration,
                                                  this);
        connect(serviceWatcher_, &QDBusServiceWatcher::serviceRegistered, this,
                &TrayHost::AskWatcher);
        connect(serviceWatcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
            ++question_;
            retry_->stop();
            retryMs_ = FirstRetryMs;
            SetWatcherHasHost(false);
        });
        // Hosts (panels) register with a watcher that is already there.
        for (const char* signal :
             {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
            bus.connect(service, QString::fromLatin1(WatcherPath),
                        QString::fromLatin1(WatcherInterface), QString::fromLatin1(signal), this,
                        SLOT(OnWatcherHostsChanged()));
        }
        AskWatcher();
    }
    Report();
}

TrayHost::Kind TrayHost::Current() const
{
    if (watcherHasHost_) {
        return Kind::StatusNotifier;
    }
    if (xTray_->Owned()) {
        return Kind::XEmbed;
    }
    return Kind::None;
}

bool TrayHost::Hosts(Kind kind) const
{
    switch (kind) {
    case Kind::StatusNotifier:
        return watcherHasHost_;
    case Kind::XEmbed:
        return xTray_->Owned();
    case Kind::None:
        break;
    }
    return !Available();
}

void TrayHost::OnWatcherHostsChanged()
{
    AskWatcher();
}

void TrayHost::AskWatcher()
{
    const unsigned question = ++question_;
    retry_->stop();
    QDBusMessage get = QDBusMessage::createMethodCall(
        QString::fromLatin1(WatcherService), QString::fromLatin1(WatcherPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(WatcherInterface)
        << QStringLiteral("IsStatusNotifierHostRegistered");
    SessionBus::Call(get, this, [this, question](const QDBusMessage& reply) {
        if (question != question_) {
            return; // an older question
        }
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            retryMs_ = FirstRetryMs;
            SetWatcherHasHost(
                qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool());
            return;
        }
        if (NoWatcher(reply)) {
            SetWatcherHasHost(false);
            return;
        }
        // A watcher that is there but failed or did not answer in time (a
        // panel busy at login) is asked again; what it said last still holds.
        retry_->start(retryMs_);
        retryMs_ = std::min(retryMs_ * 2, LongestRetryMs);
    });
}

void TrayHost::SetWatcherHasHost(bool hasHost)
{
    watcherHasHost_ = hasHost;
    Report();
}

void TrayHost::Report()
{
    const Kind now = Current();
    if (now != reported_) {
        reported_ = now;
        emit Changed(now);
    }
}
