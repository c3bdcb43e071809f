// What the end-to-end scripts need of X beyond xdotool, which this session
// runs without a window manager:
//
//   xprobe close WINDOW      ask WINDOW to close, as a window manager's close box does
//   xprobe clear SELECTION   leave SELECTION (CLIPBOARD, PRIMARY) without an owner
//   xprobe text SELECTION    print SELECTION's text; waits up to 3 s for an owner
//
// Exit status 0 on success, 1 when the display or the text cannot be had, 2 on misuse.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto Patience = std::chrono::seconds(3);

int Usage()
{
    std::fprintf(stderr, "usage: xprobe close WINDOW | clear SELECTION | text SELECTION\n");
    return 2;
}

int Close(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    if (XSendEvent(display, window, False, NoEventMask, &event) == 0) {
        return 1;
    }
    XSync(display, False);
    return 0;
}

int Clear(Display* display, const char* name)
{
    XSetSelectionOwner(display, XInternAtom(display, name, False), None, CurrentTime);
    XSync(display, False);
    return 0;
}

// Waits for an owner (a copy may still be on its way), then asks it for
// UTF-8 text into a property of our own window.
int PrintText(Display* display, const char* name)
{
    const Atom selection = XInternAtom(display, name, False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom target = XInternAtom(display, "XPROBE_TEXT", False);
    const auto deadline = Clock::now() + Patience;

    while (XGetSelectionOwner(display, selection) == None) {
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "xprobe: the selection has no owner\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(display, selection, utf8, target, window, CurrentTime);
    XFlush(display);
    XEvent event{};
    for (;;) {
        if (XCheckTypedWindowEvent(display, window, SelectionNotify, &event)) {
            break;
        }
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "xprobe: the selection's owner did not answer\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (event.xselection.property == None) {
        std::fprintf(stderr, "xprobe: the selection holds no text\n");
        return 1;
    }

    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, target, 0, 1 << 20, True, AnyPropertyType, &type,
                           &format, &count, &remaining, &data) != Success ||
        format != 8) {
        std::fprintf(stderr, "xprobe: the selection's text could not be read\n");
        return 1;
    }
    std::fwrite(data, 1, count, stdout);
    XFree(data);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        return Usage();
    }
    const std::string command = argv[1];
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "xprobe: cannot open display\n");
        return 1;
    }
    int status = 2;
    if (command == "close" && argc == 3) {
        status = Close(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
    } else if (command == "clear" && argc == 3) {
        status = Clear(display, argv[2]);
    } else if (command == "text" && argc == 3) {
        status = PrintText(display, argv[2]);
    } else {
        Usage();
    }
    XCloseDisplay(display);
    return status;
}
