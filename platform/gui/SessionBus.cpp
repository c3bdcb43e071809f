/*
 * Sends D-Bus calls and hands the outcome to a callback. Success and failure both arrive through
 * the event loop, so callers handle one path.
 */
#include "platform/gui/SessionBus.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>

#include <memory>

namespace SessionBus {

QDBusConnection Connection()
{
    return QDBusConnection::sessionBus();
}

void Call(const QDBusMessage& call, QObject* context,
          std::function<void(const QDBusMessage& reply)> done)
{
    const QDBusConnection bus = Connection();
    if (!bus.isConnected()) {
        QDBusMessage error =
            call.createErrorReply(QDBusError::Disconnected, QStringLiteral("no session bus"));
        // Queued so that `done` cannot run before Call returns; destroying `context` discards it.
        QMetaObject::invokeMethod(
            context, [done = std::move(done), error] { done(error); }, Qt::QueuedConnection);
        return;
    }
    // The watcher belongs to the context: gone with it, the answer is dropped.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, CallTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         // Deferred because the watcher is still emitting this signal and its
                         // reply is read next.
                         finished->deleteLater();
                         done(finished->reply());
                     });
}

} // namespace SessionBus
