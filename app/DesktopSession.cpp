/*
 * Collects Qt's log messages between the constructor and the destructor, then replays them in the
 * order they came. The constructor puts Hold in place of the current handler; the destructor puts
 * that one back and passes the list to it. A fatal message is not held: Hold prints one line and
 * ends the process with status 1.
 */
#include "app/DesktopSession.h"

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct HeldMessage
{
    // Copies, because the context's pointers need not outlive the handler call; file, line and
    // function are dropped.
    QtMsgType type;
    std::string category;
    QString text;
};

// Qt's handler takes a plain function: what it holds lives here, for the
// few milliseconds the application object takes to be made.
QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage>* held = nullptr;

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        // Qt could not start its platform: the only fatal while it is made.
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // An empty variable counts as unset: DISPLAY="" with WAYLAND_DISPLAY=wayland-0 names only
        // the latter. With both set, DISPLAY alone is named.
        const std::string where = display != nullptr && *display != '\0'
                                      ? std::string(" (DISPLAY=") + display + ")"
                                  : wayland != nullptr && *wayland != '\0'
                                      ? std::string(" (WAYLAND_DISPLAY=") + wayland + ")"
                                      : std::string(" (no DISPLAY is set)");
        std::fprintf(stderr, "tagwise: needs a desktop session; no display could be opened%s\n",
                     where.c_str());
        std::fflush(stderr);
        // Returning from a fatal message would let Qt abort. _exit runs no exit handlers and
        // flushes no streams, hence the flush before it.
        _exit(1);
    }
    if (held != nullptr) {
        held->push_back({type, context.category != nullptr ? context.category : "", text});
    }
}

} // namespace

HeldStartMessages::HeldStartMessages()
{
    // The list must exist before Hold can be called, or early messages would be dropped.
    held = new std::vector<HeldMessage>;
    previousHandler = qInstallMessageHandler(Hold);
}

HeldStartMessages::~HeldStartMessages()
{
    // Restored before the replay, so that nothing is appended to the list while it is walked.
    qInstallMessageHandler(previousHandler);
    std::vector<HeldMessage>* messages = held;
    held = nullptr;
    for (const HeldMessage& message : *messages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        if (previousHandler != nullptr) {
            previousHandler(message.type, context, message.text);
        } else {
            qt_message_output(message.type, context, message.text);
        }
    }
    delete messages;
}
