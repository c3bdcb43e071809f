#pragma once

#include <functional>
#include <string>

// The default error display: a modal error box with the text (full-stop rule
// applied), an error icon, one OK button and the application title.
void ShowErrorDisplay(const std::string& text);

// Runs an event handler; whatever it throws is shown by the default error
// display and goes no further, so no exception crosses the Qt event loop.
void RunHandler(const std::function<void()>& handler);
