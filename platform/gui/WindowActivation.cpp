/*
 * Picks the way to pass the token by the name of Qt's platform plugin: the process environment for
 * Wayland, a property on the native window for X11, written over the connection Qt already holds.
 */
#include "platform/gui/WindowActivation.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

void SetStartupId(QWidget* window, const QByteArray& startupId)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    auto atom = [connection](const QByteArray& name) {
        // The 0 has the server create the atom if no client has named it yet. Waiting for the
        // reply is a round trip; the caller must free the reply, and a null one becomes
        // XCB_ATOM_NONE.
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection,
                                  xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()),
                                                  name.constData()),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    };
    const xcb_atom_t property = atom("_NET_STARTUP_ID");
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    if (property == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) {
        return;
    }
    // The native window exists from here on, also while hidden.
    const auto id = static_cast<xcb_window_t>(window->winId());
    // Format 8 means byte-sized elements, so the length is the plain byte count, without a closing
    // zero.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, property, utf8, 8,
                        static_cast<uint32_t>(startupId.size()), startupId.constData());
    // xcb queues requests on the client side; the flush sends this one now.
    xcb_flush(connection);
}

} // namespace

void PassActivationToken(QWidget* window, const QByteArray& activationToken,
                         const QByteArray& startupId)
{
    // A prefix test for Wayland, because plugin names such as wayland-egl also count.
    const QString platform = QGuiApplication::platformName();
    if (!activationToken.isEmpty() && platform.startsWith(QLatin1String("wayland"))) {
        qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    }
    if (!startupId.isEmpty() && platform == QLatin1String("xcb")) {
        SetStartupId(window, startupId);
    }
}
