#include "platform/gui/TrayIcon.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// Qt's own X11 tray window (the XEmbed fallback used without a D-Bus
// notifier host; Qt makes it once a tray appears) opens a context menu and
// reports clicks on the press. We hold those presses back and act on the
// release instead.
constexpr char XEmbedTrayWindowName[] = "QSystemTrayIconSys";

// Qt's tray window, made and remade by Qt as trays come and go.
bool IsTrayWindow(const QObject* object)
{
    if (!object->isWindowType()) {
        return false;
    }
    const auto* window = static_cast<const QWindow*>(object);
    const QWidgetList widgets = QApplication::topLevelWidgets();
    return std::any_of(widgets.cbegin(), widgets.cend(), [window](const QWidget* widget) {
        return widget->objectName() == QLatin1String(XEmbedTrayWindowName) &&
               widget->windowHandle() == window;
    });
}

// An application-modal window (a notice, the dialog, a message box) blocks
// every other window of the program, the tray's too, so that the menu, and
// with it Exit, would be out of reach until it closes. Qt lets a window
// through when the newest modal window is its transient parent: the tray
// window is given that parent each time it is blocked, which Qt re-checks at
// once.
void ExemptFromModality(QWindow* trayWindow)
{
    QWindow* modal = QGuiApplication::modalWindow();
    if (modal != nullptr && modal != trayWindow && modal->isTopLevel()) {
        trayWindow->setTransientParent(modal);
    }
}

// Whether Qt took the X11 tray path: only there does it make its own tray
// window, at once when it shows the icon on a display that has a tray.
bool QtUsesXEmbed()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    return std::any_of(widgets.cbegin(), widgets.cend(), [](const QWidget* widget) {
        return widget->objectName() == QLatin1String(XEmbedTrayWindowName);
    });
}

int NextIndex(int index, int count)
{
    return ((index + 1) % count + count) % count;
}

} // namespace

TTrayIcon::TTrayIcon(QObject* parent) : QObject(parent), host_(new TrayHost(this))
{
    animation_.setInterval(200);
    connect(&animation_, &QTimer::timeout, this, [this] {
        if (!icons_.isEmpty()) {
            SetIconIndex(NextIndex(iconIndex_, static_cast<int>(icons_.size())));
        }
    });
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        application->installEventFilter(this);
        // The session is ending (log-off, shut-down): leave the tray at once.
        connect(application, &QGuiApplication::commitDataRequest, this, &TTrayIcon::Remove);
        connect(application, &QCoreApplication::aboutToQuit, this, &TTrayIcon::Remove);
    }
    connect(host_, &TrayHost::Changed, this, &TTrayIcon::OnHostChanged);
    host_->Start();
}

TTrayIcon::~TTrayIcon()
{
    Remove();
}

void TTrayIcon::SetIcons(const QList<QIcon>& icons)
{
    icons_ = icons;
    SetIconIndex(iconIndex_);
}

void TTrayIcon::SetIconIndex(int index)
{
    iconIndex_ = index;
    shownIcon_ = index >= 0 && index < icons_.size() ? icons_[index] : QIcon();
    if (tray_ != nullptr) {
        tray_->setIcon(shownIcon_);
    }
    emit IconIndexChanged(index);
}

void TTrayIcon::SetHint(const QString& hint)
{
    hint_ = hint;
    if (tray_ != nullptr) {
        tray_->setToolTip(hint);
    }
}

void TTrayIcon::SetPopupMenu(QMenu* menu)
{
    popupMenu_ = menu;
    if (tray_ != nullptr) {
        tray_->setContextMenu(menu);
    }
}

bool TTrayIcon::TrayPresent() const
{
    return present_;
}

void TTrayIcon::OnHostChanged()
{
    MakeWhenHosted();
    // Qt's tray window comes and goes with X11 trays; once seen, it tells
    // for good which path Qt took.
    if (tray_ != nullptr && QtUsesXEmbed()) {
        madeFor_ = TrayHost::Kind::XEmbed;
    }
    const bool present = tray_ != nullptr && visible_ && host_->Hosts(madeFor_);
    if (present != present_) {
        present_ = present;
        emit TrayPresenceChanged(present);
    }
}

void TTrayIcon::MakeWhenHosted()
{
    if (tray_ != nullptr || !visible_ || !host_->Available()) {
        return;
    }
    tray_ = new QSystemTrayIcon(this);
    tray_->setIcon(shownIcon_);
    tray_->setToolTip(hint_);
    // Exported over D-Bus, the host shows the menu itself, where its desktop
    // shows menus. On an X11 tray Qt would open it on the press; the event
    // filter below holds presses back and opens it on the release instead.
    tray_->setContextMenu(popupMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A host that asks for a context menu (ContextMenu) rather
                // than showing the exported one gets nothing from us: opening
                // ours too would show two, and at a cursor position that
                // means nothing on Wayland.
                // On the X11 path our event filter keeps every click from Qt,
                // so a Trigger comes only from a D-Bus host.
                if (reason == QSystemTrayIcon::Trigger && !QtUsesXEmbed()) {
                    madeFor_ = TrayHost::Kind::StatusNotifier;
                    emit Activated();
                }
            });
    tray_->setVisible(true);
    // Qt asks the watcher itself, at once, when the icon is made; our own
    // answers may come in another order (a panel offering both kinds often
    // claims its X11 tray before its D-Bus host is registered). So the path
    // is read from what Qt did: on the X11 path, with a tray there, it has
    // made its tray window by now.
    madeFor_ = QtUsesXEmbed() ? TrayHost::Kind::XEmbed : TrayHost::Kind::StatusNotifier;
}

void TTrayIcon::SetAnimate(bool animate)
{
    if (animate) {
        if (!animation_.isActive()) {
            animation_.start();
        }
    } else {
        animation_.stop();
    }
}

void TTrayIcon::SetVisible(bool visible)
{
    visible_ = visible;
    if (tray_ != nullptr) {
        tray_->setVisible(visible);
    }
    OnHostChanged();
}

bool TTrayIcon::HandleMouse(QEvent::Type type, Qt::MouseButton button, const QPoint& globalPos)
{
    switch (type) {
    case QEvent::MouseButtonRelease:
        if (button == Qt::RightButton && popupMenu_ != nullptr) {
            popupMenu_->popup(globalPos);
        }
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

bool TTrayIcon::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowBlocked && IsTrayWindow(watched)) {
        ExemptFromModality(static_cast<QWindow*>(watched));
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick) {
        return false;
    }
    if (!watched->isWidgetType() || watched->objectName() != QLatin1String(XEmbedTrayWindowName)) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint globalPos = mouse->globalPosition().toPoint();
    // Each icon has its own tray window; ours is the one under the mouse (Qt
    // asks the X server where an embedded window really is).
    if (tray_ == nullptr) {
        return false;
    }
    const QRect ours = tray_->geometry();
    if (!ours.isValid() || !ours.contains(globalPos)) {
        return false;
    }
    return HandleMouse(type, mouse->button(), globalPos);
}

void TTrayIcon::Remove()
{
    animation_.stop();
    if (tray_ != nullptr) {
        tray_->hide();
    }
    visible_ = false;
    // Said to nobody: the program is ending, and the window may be too.
    present_ = false;
}
