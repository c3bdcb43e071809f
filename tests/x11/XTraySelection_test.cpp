#include "platform/gui/XTraySelection.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// A tray manager of its own X connection, as trayer or a panel is: it takes
// the screen's tray selection, announces itself to the root window's
// listeners (MANAGER), and goes away by destroying its window or by its
// connection ending (the process quits or crashes).
class TrayManager
{
public:
    TrayManager() : connection_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection_) != 0) {
            return;
        }
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        root_ = screen->root;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    ~TrayManager() { Quit(); }

    bool Connected() const { return connection_ != nullptr && window_ != 0; }

    void TakeSelection()
    {
        const xcb_atom_t selection = Atom("_NET_SYSTEM_TRAY_S0");
        xcb_set_selection_owner(connection_, window_, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = root_;
        event.type = Atom("MANAGER");
        event.data.data32[0] = XCB_CURRENT_TIME;
        event.data.data32[1] = selection;
        event.data.data32[2] = window_;
        xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        Sync();
    }

    void DestroyWindow()
    {
        xcb_destroy_window(connection_, window_);
        Sync();
    }

    // The connection ends: the server destroys the window, as when the
    // program quits or is killed.
    void Quit()
    {
        if (connection_ != nullptr) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
        }
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                connection_,
                xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
                nullptr),
            &std::free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    // A round trip: everything sent before it has reached the server.
    void Sync()
    {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
};

// Runs the event loop until `done` holds, at most 5 s; true when it held.
bool WaitFor(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the event loop a while, for a change that must not come.
void Settle()
{
    const QDeadlineTimer deadline(300);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

class XTraySelectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(selection.Start()) << "not on X11";
        QObject::connect(&selection, &XTraySelection::OwnedChanged,
                         [this](bool owned) { told << owned; });
    }

    // The selection became `owned`, and that was the last thing told.
    ::testing::AssertionResult Told(bool owned)
    {
        if (!WaitFor([&] {
                return selection.Owned() == owned && !told.isEmpty() && told.constLast() == owned;
            })) {
            return ::testing::AssertionFailure()
                   << "the selection did not become " << (owned ? "owned" : "free");
        }
        return ::testing::AssertionSuccess();
    }

    XTraySelection selection;
    QList<bool> told;
};

// Trays that come and go one after another, each going its own way: every
// arrival and every departure is noticed and told once.
TEST_F(XTraySelectionTest, NoticesEachTrayThatComesAndGoes)
{
    EXPECT_FALSE(selection.Owned());
    // How each tray goes away.
    const QList<std::function<void(TrayManager&)>> departures = {
        [](TrayManager& tray) { tray.DestroyWindow(); },
        [](TrayManager& tray) { tray.Quit(); },
        [](TrayManager& tray) { tray.DestroyWindow(); },
    };
    QList<bool> expected;
    for (qsizetype i = 0; i < departures.size(); ++i) {
        SCOPED_TRACE(i);
        TrayManager tray;
        ASSERT_TRUE(tray.Connected());
        tray.TakeSelection();
        ASSERT_TRUE(Told(true));
        departures[i](tray);
        ASSERT_TRUE(Told(false));
        expected << true << false;
    }
    Settle();
    EXPECT_EQ(told, expected);
}

// A new tray takes the selection from one that is still there (a panel
// replacing trayer): the old one's later end changes nothing, and the new
// one's end is noticed.
TEST_F(XTraySelectionTest, FollowsTheNewOwnerOfATakenSelection)
{
    TrayManager first;
    TrayManager second;
    ASSERT_TRUE(first.Connected() && second.Connected());
    first.TakeSelection();
    ASSERT_TRUE(Told(true));
    second.TakeSelection();
    Settle();
    first.Quit();
    Settle();
    EXPECT_TRUE(selection.Owned()) << "the old tray's end was taken for the new one's";
    second.Quit();
    ASSERT_TRUE(Told(false));
    EXPECT_EQ(told, (QList<bool>{true, false}));
}

// A tray that is there before the program starts is seen at the start.
TEST(XTraySelectionStart, SeesATrayThatIsAlreadyThere)
{
    TrayManager tray;
    ASSERT_TRUE(tray.Connected());
    tray.TakeSelection();
    XTraySelection selection;
    ASSERT_TRUE(selection.Start());
    EXPECT_TRUE(selection.Owned());
    bool freed = false;
    QObject::connect(&selection, &XTraySelection::OwnedChanged,
                     [&freed](bool owned) { freed = !owned; });
    tray.Quit();
    EXPECT_TRUE(WaitFor([&] { return freed && !selection.Owned(); }));
}

} // namespace
