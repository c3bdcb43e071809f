#pragma once

#include <QObject>
#include <QString>
#include <Qt>

class QTimer;
class QWidget;
class TTrayIcon;
struct InstanceRequest;

// What the program's presence asks of the window that carries it.
class PresenceWindow
{
public:
    virtual ~PresenceWindow() = default;

    // The list, shown and brought forward as View does.
    virtual void ShowList() = 0;
    // Dresses the window for life with a tray (a tool window) or without one
    // (an ordinary window that carries the tray menu's commands itself), as
    // `Presence::WindowFlags` gives; a shown window stays shown.
    virtual void ArrangeForTray(bool withoutTray) = 0;
};

// How the program is present on the desktop: through its tray icon, or,
// while no tray is there, through the list window as an ordinary window with
// a taskbar entry; and what a second start in the same folder brings up.
class Presence : public QObject
{
public:
    // How long start-up waits for a tray host before the list window comes
    // up as an ordinary window. A panel started with the session may come up
    // after its autostart programs (Plasma's known race) and takes a few
    // seconds on a slow or busy machine; a user who started the program from
    // a menu should not wait much longer for a sign of it.
    static constexpr int NoTrayDelayMs = 10000;

    // The list window beside a tray, and without one.
    static Qt::WindowFlags WindowFlags(bool withoutTray);

    Presence(TTrayIcon& tray, QWidget& window, PresenceWindow& owner, QObject* parent = nullptr);

    // Called once start-up is through: from now on, a tray missing for
    // `delayMs` brings the window up without one.
    void WatchTray(int delayMs = NoTrayDelayMs);
    // True while the window stands in for a missing tray.
    bool WithoutTray() const { return withoutTray_; }
    // A second start in this folder asked for the list: shown as View does,
    // brought forward with the launcher's token, below any modal window.
    void ShowListOnRequest(const InstanceRequest& request);
    // The tray icon's tooltip: the program's name for its menu, then the
    // line that says what the program is doing.
    void ShowStatus(const QString& line);
    static QString TrayHint(const QString& line);

    // The window's close box was used: true when the window must be minimised
    // instead of hidden, as nothing would bring it back.
    bool CloseMinimises() const;

private:
    void OnTrayPresence(bool present);
    void SetWithoutTray(bool withoutTray);

    TTrayIcon& tray_;
    QWidget& window_;
    PresenceWindow& owner_;
    QTimer* trayWait_ = nullptr;
    bool watchingTray_ = false;
    bool withoutTray_ = false;
};
