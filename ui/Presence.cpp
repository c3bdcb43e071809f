#include "ui/Presence.h"

#include "platform/FolderInstance.h"
#include "platform/gui/ApplicationEnd.h"
#include "platform/gui/ErrorDisplay.h"
#include "platform/gui/TrayIcon.h"
#include "platform/gui/WindowActivation.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

Qt::WindowFlags Presence::WindowFlags(bool withoutTray)
{
    // Beside a tray: a small tool window with a close box only. Without a
    // tray: an ordinary window, with a taskbar entry and a minimise box.
    return withoutTray ? Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                             Qt::WindowCloseButtonHint
                       : Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
}

Presence::Presence(TTrayIcon& tray, QWidget& window, PresenceWindow& owner, QObject* parent)
    : QObject(parent), tray_(tray), window_(window), owner_(owner)
{
    trayWait_ = new QTimer(this);
    trayWait_->setSingleShot(true);
    trayWait_->setInterval(NoTrayDelayMs);
    connect(trayWait_, &QTimer::timeout, this, [this] {
        RunHandler([this] {
            if (!tray_.TrayPresent() && !ApplicationEndRequested()) {
                SetWithoutTray(true);
                owner_.ShowList();
            }
        });
    });
    connect(&tray_, &TTrayIcon::TrayPresenceChanged, this,
            [this](bool present) { RunHandler([this, present] { OnTrayPresence(present); }); });
}

void Presence::WatchTray(int delayMs)
{
    trayWait_->setInterval(delayMs);
    watchingTray_ = true;
    OnTrayPresence(tray_.TrayPresent());
}

void Presence::OnTrayPresence(bool present)
{
    if (present) {
        trayWait_->stop();
        SetWithoutTray(false);
    } else if (watchingTray_ && !withoutTray_ && !trayWait_->isActive()) {
        trayWait_->start();
    }
}

void Presence::SetWithoutTray(bool withoutTray)
{
    if (withoutTray == withoutTray_) {
        return;
    }
    withoutTray_ = withoutTray;
    owner_.ArrangeForTray(withoutTray);
}

QString Presence::TrayHint(const QString& line)
{
    const QString name = QCoreApplication::translate("TForm1", "Tagwise Menu");
    return line.isEmpty() ? name : name + '\n' + line;
}

void Presence::ShowStatus(const QString& line)
{
    tray_.SetHint(TrayHint(line));
}

bool Presence::CloseMinimises() const
{
    // Qt closes every window before it ends the program, and one that
    // refuses would cancel the end: only the user's close is turned down.
    return withoutTray_ && !ApplicationEndRequested();
}

void Presence::ShowListOnRequest(const InstanceRequest& request)
{
    PassActivationToken(&window_, request.activationToken, request.startupId);
    owner_.ShowList();
    // A notice, the dialog or a message box open now keeps its place above
    // the list and the input: its modal run goes on unbroken.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != &window_) {
        modal->raise();
        modal->activateWindow();
    }
}
