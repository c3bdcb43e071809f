#pragma once

#include "platform/Messages.h"

#include <string>
#include <vector>

// Collects what the code under test tells the user, for as long as it lives;
// the sink in place before is restored afterwards.
class MessageCapture
{
public:
    MessageCapture()
        : previous_(SetMessageSink([this](const std::string& text) { texts.push_back(text); }))
    {
    }
    ~MessageCapture() { SetMessageSink(previous_); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    std::vector<std::string> texts;

private:
    MessageSink previous_;
};
