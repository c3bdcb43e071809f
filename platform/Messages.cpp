#include "platform/Messages.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

// The sink is installed on the UI thread and may be read from the scan's
// worker: every access goes through this lock.
std::mutex& SinkLock()
{
    static std::mutex lock;
    return lock;
}

MessageSink& CurrentSink()
{
    static MessageSink sink;
    return sink;
}

} // namespace

void ShowMessage(const std::string& text)
{
    // Copied, and called outside the lock: a sink may install another sink
    // while it runs (nested modal loops).
    MessageSink sink;
    {
        std::lock_guard guard(SinkLock());
        sink = CurrentSink();
    }
    if (sink) {
        sink(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

MessageSink SetMessageSink(MessageSink sink)
{
    std::lock_guard guard(SinkLock());
    return std::exchange(CurrentSink(), std::move(sink));
}
