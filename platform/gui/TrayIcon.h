#pragma once

#include <QEvent>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

class QMenu;

// An icon in the notification area, shown from a list of images, with a
// tooltip, a menu on the release of the right mouse button and a stepping
// animation. Left clicks and double clicks do nothing. The menu opens also
// while a modal window is open, so that Exit stays in reach. Without a tray
// the icon waits and docks once one appears. The icon is removed when the
// object is destroyed and when the session ends.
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

    QString Hint() const { return tray_.toolTip(); }
    void SetHint(const QString& hint) { tray_.setToolTip(hint); }

    QMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }

    // While true, the next image every AnimateInterval ms, wrapping to the
    // first; set false, the image reached stays.
    bool Animate() const { return animation_.isActive(); }
    void SetAnimate(bool animate);
    int AnimateInterval() const { return animation_.interval(); }
    void SetAnimateInterval(int milliseconds) { animation_.setInterval(milliseconds); }

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    // What the mouse does over the icon: only a right-button release acts,
    // opening PopupMenu at `globalPos`. True when the event was the icon's.
    bool HandleMouse(QEvent::Type type, Qt::MouseButton button, const QPoint& globalPos);

    // The image the icon shows now.
    QIcon ShownIcon() const { return tray_.icon(); }

signals:
    void IconIndexChanged(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Remove();

    QSystemTrayIcon tray_;
    QTimer animation_;
    QList<QIcon> icons_;
    int iconIndex_ = 0;
    QMenu* popupMenu_ = nullptr;
    bool visible_ = false;
};
