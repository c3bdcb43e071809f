#pragma once

#include <optional>

// The command line, answered before anything of the desktop is touched, so
// that --help and --version work without a display. Qt's own options
// (-platform, -style, -display, -session, ...) pass on to Qt; words that are
// not options are ignored, as they always were.
//
// Returns the exit status when the start ends here: 0 after --help or
// --version (written to standard output), 2 after an unknown option or a
// missing value (a message on standard error). Returns nothing when the
// program is to start.
std::optional<int> AnswerCommandLine(int argc, char* argv[]);
