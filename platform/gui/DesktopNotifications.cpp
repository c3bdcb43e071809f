#include "platform/gui/DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>

namespace {

const char* const Service = "org.freedesktop.Notifications";
const char* const Path = "/org/freedesktop/Notifications";
const char* const Interface = "org.freedesktop.Notifications";

// The notifications a long session sends are many; their ids are kept only
// for as long as a server keeps showing one at most.
constexpr std::size_t RememberedIds = 256;

} // namespace

DesktopNotifications::DesktopNotifications(QObject* parent) : QObject(parent) {}

QDBusConnection& DesktopNotifications::Bus()
{
    if (!bus_) {
        bus_ = SessionBus::Connection();
        bus_->connect(Service, Path, Interface, "ActionInvoked", this,
                      SLOT(OnActionInvoked(uint, QString)));
        // A server that ends takes no answer with it for what it had taken.
        auto* watcher =
            new QDBusServiceWatcher(Service, *bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString& oldOwner, const QString&) {
                    if (!oldOwner.isEmpty()) {
                        // Its ids mean nothing now: the next server numbers
                        // its own from 1 again.
                        tokens_.clear();
                        ids_.clear();
                        early_.clear();
                        Forget();
                        emit ServerGone();
                    }
                });
    }
    return *bus_;
}

void DesktopNotifications::Probe()
{
    if (state_ != State::Unknown) {
        return;
    }
    if (!Bus().isConnected()) {
        state_ = State::Absent;
        // Told the way a server's answer is: later, never inside the call.
        QMetaObject::invokeMethod(this, &DesktopNotifications::Answered, Qt::QueuedConnection);
        return;
    }
    state_ = State::Asking;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Interface, "GetCapabilities");
    probe_ = std::make_unique<QDBusPendingCallWatcher>(Bus().asyncCall(call, CallTimeoutMs));
    connect(probe_.get(), &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) { ProbeAnswered(call); });
}

void DesktopNotifications::ProbeAnswered(QDBusPendingCallWatcher* call)
{
    if (state_ != State::Asking || call != probe_.get()) {
        return;
    }
    const QDBusPendingReply<QStringList> reply = *call;
    if (reply.isError()) {
        state_ = State::Absent;
        capabilities_.clear();
    } else {
        state_ = State::Present;
        capabilities_ = reply.value();
    }
    probe_.release()->deleteLater();
    emit Answered();
}

void DesktopNotifications::Forget()
{
    if (state_ != State::Asking) {
        state_ = State::Unknown;
    }
}

uint64_t DesktopNotifications::Notify(const Notification& notification)
{
    const uint64_t token = nextToken_++;
    QStringList actions;
    for (const auto& [key, label] : notification.actions) {
        actions << key << label;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, "Notify");
    call << QStringLiteral("Tagwise") << uint(0) << notification.appIcon << notification.summary
         << notification.body << actions << notification.hints << int(-1);
    Bus(); // ActionInvoked is listened to before the first notification goes out
    SessionBus::Call(call, this, [this, token](const QDBusMessage& answer) {
        const QDBusReply<uint> reply = answer;
        if (!reply.isValid()) {
            // The server is gone or hung: ask again before the next one.
            Forget();
            emit Failed(token);
            return;
        }
        Remember(reply.value(), token);
        emit Taken(token);
        // An action on it that came first is delivered now, in order.
        DropStaleEarlyActions();
        std::vector<QString> keys;
        for (auto action = early_.begin(); action != early_.end();) {
            if (action->id == reply.value()) {
                keys.push_back(action->key);
                action = early_.erase(action);
            } else {
                ++action;
            }
        }
        for (const QString& key : keys) {
            emit ActionInvoked(token, key);
        }
    });
    return token;
}

void DesktopNotifications::Remember(uint id, uint64_t token)
{
    // A server that reuses an id has let the old notification go.
    if (const auto old = tokens_.find(id); old != tokens_.end()) {
        ids_.erase(old->second);
    }
    // The first sent is the first forgotten (tokens count up as they are
    // sent); the servers' ids tell no order.
    if (ids_.size() >= RememberedIds) {
        tokens_.erase(ids_.begin()->second);
        ids_.erase(ids_.begin());
    }
    tokens_[id] = token;
    ids_[token] = id;
}

void DesktopNotifications::OnActionInvoked(uint id, const QString& actionKey)
{
    const auto found = tokens_.find(id);
    if (found != tokens_.end()) {
        emit ActionInvoked(found->second, actionKey);
        return;
    }
    DropStaleEarlyActions();
    if (early_.size() >= EarlyActionsKept) {
        early_.pop_front();
    }
    early_.push_back({id, actionKey, std::chrono::steady_clock::now()});
}

void DesktopNotifications::DropStaleEarlyActions()
{
    // Oldest first: an answer comes within one call's timeout or never.
    const auto oldest = std::chrono::steady_clock::now() - std::chrono::milliseconds(CallTimeoutMs);
    while (!early_.empty() && early_.front().heard < oldest) {
        early_.pop_front();
    }
}
