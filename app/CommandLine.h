#pragma once

#include <optional>

// The command line, answered before anything of the desktop is touched, so
// that --help and --version work without a display. Qt's own options
// (-platform, -style, -display, -session, ...) pass on to Qt; a word that is
// no option is refused as an unknown option is: the program takes none.
//
// Returns the exit status when the start ends here: 0 after --help or
// --version (written to standard output), 2 after an unknown option, a
// missing value or an argument (a message on standard error). Returns
// nothing when the program is to start.
std::optional<int> AnswerCommandLine(int argc, char* argv[]);
