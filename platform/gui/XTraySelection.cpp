#include "platform/gui/XTraySelection.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

xcb_connection_t* Xcb(void* connection)
{
    return static_cast<xcb_connection_t*>(connection);
}

xcb_atom_t Atom(xcb_connection_t* connection, const QByteArray& name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()),
            nullptr),
        &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The screen number of DISPLAY (":0.1" is screen 1); Qt's tray uses the same.
int ScreenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    return dot < 0 ? 0 : display.mid(dot + 1).toInt();
}

// Adds `mask` to the events this client hears on `window`, keeping Qt's.
void ListenOn(xcb_connection_t* connection, xcb_window_t window, uint32_t mask)
{
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window),
                                        nullptr),
        &std::free);
    const uint32_t events = (attributes ? attributes->your_event_mask : 0) | mask;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &events);
}

} // namespace

XTraySelection::XTraySelection(QObject* parent) : QObject(parent) {}

XTraySelection::~XTraySelection()
{
    if (started_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool XTraySelection::Start()
{
    if (started_) {
        return true;
    }
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return false;
    }
    connection_ = x11->connection();
    xcb_connection_t* connection = Xcb(connection_);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int skip = ScreenNumber(); skip > 0 && screens.rem > 1; --skip) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return false;
    }
    root_ = screens.data->root;
    selection_ = Atom(connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(ScreenNumber()));
    manager_ = Atom(connection, "MANAGER");
    // A new tray owner announces itself with a MANAGER message to the root
    // window, sent to the clients that listen for structure changes there.
    ListenOn(connection, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    QCoreApplication::instance()->installNativeEventFilter(this);
    started_ = true;
    Check();
    return true;
}

bool XTraySelection::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->type == manager_ && client->format == 32 &&
            client->data.data32[1] == selection_) {
            Check();
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        if (owner_ != 0 && destroyed->window == owner_) {
            Check();
        }
        break;
    }
    default:
        break;
    }
    return false; // Qt's own tray needs the same events
}

void XTraySelection::Check()
{
    xcb_connection_t* connection = Xcb(connection_);
    const auto readOwner = [connection, this] {
        const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
            xcb_get_selection_owner_reply(connection,
                                          xcb_get_selection_owner(connection, selection_), nullptr),
            &std::free);
        return reply ? reply->owner : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
    };
    const bool wasOwned = Owned();
    xcb_window_t owner = readOwner();
    // An owner that goes before we listen on it sends us no DestroyNotify:
    // read the owner again once we listen, until it holds still. Each round
    // follows a change of owner, so this ends as soon as the trays settle.
    for (int round = 0; owner != owner_ && round < 8; ++round) {
        owner_ = owner;
        if (owner_ == 0) {
            break;
        }
        // Its DestroyNotify tells us when this tray goes away.
        ListenOn(connection, owner_, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        owner = readOwner(); // the round trip also sends the request above
    }
    if (Owned() != wasOwned) {
        emit OwnedChanged(Owned());
    }
}
