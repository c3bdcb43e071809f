#pragma once

#include <QEvent>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include "platform/gui/TrayHost.h"

class QMenu;

// An icon in the notification area, shown from a list of images, with a
// tooltip, a menu and a stepping animation. It is made only once the desktop
// has a tray host (TrayHost), because Qt settles for good, at the first icon,
// whether it goes through a StatusNotifierItem host on D-Bus or an X11 tray.
//
// Through a D-Bus host the menu is exported and the host shows it itself;
// the host's primary activation (a left click there) asks for the list, as
// Activated. On an X11 tray the menu opens on the release of the right mouse
// button at the mouse, and left clicks and double clicks do nothing; the menu
// opens also while a modal window is open, so that Exit stays in reach. The
// icon is removed when the object is destroyed and when the session ends.
class TTrayIcon : public QObject
{
    Q_OBJECT

public:
    explicit TTrayIcon(QObject* parent = nullptr);
    ~TTrayIcon() override;

    QList<QIcon> Icons() const { return icons_; }
    void SetIcons(const QList<QIcon>& icons);

    // Shows that image at once; an index outside Icons shows nothing.
    int IconIndex() const { return iconIndex_; }
    void SetIconIndex(int index);

    QString Hint() const { return hint_; }
    void SetHint(const QString& hint);

    QMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu* menu);

    // While true, the next image every AnimateInterval ms, wrapping to the
    // first; set false, the image reached stays.
    bool Animate() const { return animation_.isActive(); }
    void SetAnimate(bool animate);
    int AnimateInterval() const { return animation_.interval(); }
    void SetAnimateInterval(int milliseconds) { animation_.setInterval(milliseconds); }

    // Wanted in the notification area; it is there once a tray host is.
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    // True while the icon is in a tray that is there: made, and its host
    // (the one it was made for) still running.
    bool TrayPresent() const;
    TrayHost& Host() { return *host_; }

    // What the mouse does over the icon: only a right-button release acts,
    // opening PopupMenu at `globalPos`. True when the event was the icon's.
    bool HandleMouse(QEvent::Type type, Qt::MouseButton button, const QPoint& globalPos);

    // The image the icon shows now.
    QIcon ShownIcon() const { return shownIcon_; }

signals:
    void IconIndexChanged(int index);
    void TrayPresenceChanged(bool present);
    // A D-Bus host's primary activation (usually a left click on the icon).
    void Activated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Remove();
    void OnHostChanged();
    void MakeWhenHosted();

    TrayHost* host_ = nullptr;
    // Made once a host is there; Qt's path is fixed from then on.
    QSystemTrayIcon* tray_ = nullptr;
    // The path Qt took, read from what it made (see MakeWhenHosted).
    TrayHost::Kind madeFor_ = TrayHost::Kind::None;
    bool present_ = false;
    QTimer animation_;
    QList<QIcon> icons_;
    QIcon shownIcon_;
    QString hint_;
    int iconIndex_ = 0;
    QMenu* popupMenu_ = nullptr;
    bool visible_ = false;
};
