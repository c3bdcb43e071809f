#include "platform/gui/TrayHost.h"

#include "platform/gui/SessionBus.h"
#include "platform/gui/XTraySelection.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>

namespace {

constexpr char WatcherInterface[] = "org.kde.StatusNotifierWatcher";

} // namespace

TrayHost::TrayHost(QObject* parent) : QObject(parent), xTray_(new XTraySelection(this))
{
    connect(xTray_, &XTraySelection::OwnedChanged, this, &TrayHost::Report);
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
    SessionBus::ReadProperty(QString::fromLatin1(WatcherService), QString::fromLatin1(WatcherPath),
                             QString::fromLatin1(WatcherInterface),
                             QStringLiteral("IsStatusNotifierHostRegistered"), this,
                             [this, question](const QVariant& value) {
                                 if (question == question_) {
                                     // No answer in time counts as no host.
                                     SetWatcherHasHost(value.toBool());
                                 }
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
