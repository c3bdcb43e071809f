#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>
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

// Starts a session bus of the caller's own listening on `socket`, with a
// configuration written to `configFile` that names no service folders: no
// desktop service (a keyring, a notification server) is started on demand,
// as the standard session configuration would.
inline bool StartPrivateBus(QProcess& daemon, const QString& socket, const QString& configFile)
{
    QFile config(configFile);
    if (!config.open(QIODevice::WriteOnly)) {
        return false;
    }
    config.write(QStringLiteral("<busconfig><type>session</type>"
                                "<listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                                "<policy context=\"default\">"
                                "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                "</policy></busconfig>")
                     .arg(socket)
                     .toUtf8());
    config.close();
    return StartBusDaemon(daemon, {QStringLiteral("--config-file=") + configFile,
                                   QStringLiteral("--nofork"), QStringLiteral("--nopidfile")});
}
