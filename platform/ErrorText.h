#pragma once

#include <string>

// The text the default error display shows for an exception's message: a
// full stop is appended when the text is not empty and its last byte's code
// is greater than that of "." (so "failed" gets one, "failed." or "(x)" not).
std::string ErrorDisplayText(const std::string& message);
