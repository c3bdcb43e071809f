#include "platform/Messages.h"

#include <cstdio>
#include <utility>

namespace {

MessageSink& CurrentSink()
{
    static MessageSink sink;
    return sink;
}

} // namespace

void ShowMessage(const std::string& text)
{
    // Copy first: a sink may install another sink while it runs (nested modal loops).
    MessageSink sink = CurrentSink();
    if (sink) {
        sink(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

MessageSink SetMessageSink(MessageSink sink)
{
    return std::exchange(CurrentSink(), std::move(sink));
}
