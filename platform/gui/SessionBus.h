#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariant>

#include <functional>

class QObject;

// The user's session bus and calls on it that never hold the program: every
// call is asynchronous and bounded, so a service that never answers costs a
// few seconds of waiting in the background, not a frozen window.
namespace SessionBus {

// How long any of our calls may wait for its answer.
constexpr int CallTimeoutMs = 3000;

QDBusConnection Connection();

// Sends `call`; `done` runs later on `context`'s thread with the reply, or
// with an error message when the service fails, is missing or does not answer
// within CallTimeoutMs. Nothing runs once `context` is gone.
void Call(const QDBusMessage& call, QObject* context,
          std::function<void(const QDBusMessage& reply)> done);

} // namespace SessionBus
