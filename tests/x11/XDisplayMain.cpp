// The main of the tests that need a real X server: a private Xvfb for the
// run, and one QGuiApplication on it (the xcb platform), destroyed after the
// last test. Listing the tests needs neither.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

bool Listing(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            return true;
        }
    }
    return false;
}

// Starts Xvfb on a display it picks itself; returns that display (":N"), or
// an empty text when it did not come up.
QByteArray StartXvfb(QProcess& server)
{
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.setStandardErrorFile(QProcess::nullDevice());
    // It writes the display's number once it takes connections.
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                  QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("640x480x24")});
    const QDeadlineTimer deadline(10000);
    QByteArray printed;
    while (!printed.contains('\n') && !deadline.hasExpired()) {
        if (!server.waitForReadyRead(static_cast<int>(deadline.remainingTime())) &&
            server.state() == QProcess::NotRunning) {
            return {};
        }
        printed += server.readAllStandardOutput();
    }
    return printed.contains('\n') ? ':' + printed.trimmed() : QByteArray();
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (Listing(argc, argv)) {
        return RUN_ALL_TESTS();
    }
    QProcess server;
    const QByteArray display = StartXvfb(server);
    if (display.isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start: scripts/install-deps installs it\n");
        return 1;
    }
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    int status = 0;
    {
        QGuiApplication application(argc, argv);
        status = RUN_ALL_TESTS();
    }
    server.terminate();
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished(5000);
    }
    return status;
}
