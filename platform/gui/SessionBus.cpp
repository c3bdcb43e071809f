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
        QMetaObject::invokeMethod(
            context, [done = std::move(done), error] { done(error); }, Qt::QueuedConnection);
        return;
    }
    // The watcher belongs to the context: gone with it, the answer is dropped.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, CallTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         done(finished->reply());
                     });
}

void ReadProperty(const QString& service, const QString& path, const QString& interface,
                  const QString& property, QObject* context,
                  std::function<void(const QVariant& value)> done)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << property;
    Call(get, context, [done = std::move(done)](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            done(QVariant());
            return;
        }
        done(qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant());
    });
}

} // namespace SessionBus
