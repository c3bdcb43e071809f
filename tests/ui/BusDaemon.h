#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

// Starts a dbus-daemon with `arguments` and waits until it takes connections.
// Its socket file appears at bind, a moment before it listens, so a client
// that only waits for the file may be refused on a busy machine; the daemon
// prints its address once it listens.
inline bool StartBusDaemon(QProcess& daemon, QStringList arguments, int timeoutMs = 5000)
{
    arguments << QStringLiteral("--print-address=1");
    daemon.setProcessChannelMode(QProcess::SeparateChannels);
    daemon.start(QStringLiteral("dbus-daemon"), arguments);
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray printed;
    while (!printed.contains('\n') && !deadline.hasExpired()) {
        if (!daemon.waitForReadyRead(static_cast<int>(deadline.remainingTime())) &&
            daemon.state() == QProcess::NotRunning) {
            return false;
        }
        printed += daemon.readAllStandardOutput();
    }
    return printed.contains('\n');
}
