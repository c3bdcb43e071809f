#pragma once

#include <QObject>
#include <QString>

class QDBusServiceWatcher;
class QTimer;
class XTraySelection;

// How the desktop can host a tray icon right now: a StatusNotifierItem
// watcher on the session bus with a registered host (KDE Plasma, GNOME with
// the AppIndicator extension, XFCE, LXQt, Cinnamon, MATE), an X11 tray
// (XEmbed), or none. Both are followed through events, never polled, and no
// call of ours on the bus waits longer than a few seconds; a watcher that
// fails to answer is asked again, less and less often, until it does.
//
// Qt chooses its tray path once per process, when the first tray icon is made
// (or its availability is first asked for): so ask this, not Qt, until a host
// is there.
class TrayHost : public QObject
{
    Q_OBJECT

public:
    enum class Kind
    {
        None,
        StatusNotifier,
        XEmbed
    };

    static constexpr const char* WatcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* WatcherPath = "/StatusNotifierWatcher";

    explicit TrayHost(QObject* parent = nullptr);
    ~TrayHost() override;

    // Starts following both; what is there already is told through Changed.
    void Start();

    // A D-Bus host wins where both exist: Qt takes that path then too.
    Kind Current() const;
    bool Available() const { return Current() != Kind::None; }
    // Whether a host of that kind is there, whichever would win.
    bool Hosts(Kind kind) const;

signals:
    void Changed(TrayHost::Kind kind);

private slots:
    void OnWatcherHostsChanged();

private:
    void AskWatcher();
    void SetWatcherHasHost(bool hasHost);
    void Report();

    QDBusServiceWatcher* serviceWatcher_ = nullptr;
    XTraySelection* xTray_ = nullptr;
    bool watcherHasHost_ = false;
    QTimer* retry_ = nullptr;
    int retryMs_ = 0;
    // Answers to an older question are dropped.
    unsigned question_ = 0;
    Kind reported_ = Kind::None;
    bool started_ = false;
};
