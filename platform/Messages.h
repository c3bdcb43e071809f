#pragma once

#include <functional>
#include <string>

// The one way the core tells the user something. The UI routes it to a modal
// message box; headless runs (and tests) get it on stderr or in a capture.
using MessageSink = std::function<void(const std::string& text)>;

void ShowMessage(const std::string& text);

// Installs a sink and returns the previous one; an empty sink restores stderr.
MessageSink SetMessageSink(MessageSink sink);
