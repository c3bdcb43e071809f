#pragma once

#include <string>

// The program's autostart entry: a per-user XDG autostart file "Tagwise.desktop"
// that desktops read at log-on. It exists exactly when the user asked for the
// program to start with the session.

enum class AutostartResult
{
    Written,    // the entry now starts the program
    Removed,    // no entry remains (there may have been none)
    Skipped,    // the folder could not be opened or made, or the old entry not
                // removed: nothing was changed and nothing is reported
    WriteFailed // the folder was usable but the entry could not be written
};

// Writes the entry (enabled) or removes it (not enabled) in `folder`, which
// is made when missing only for writing. The program then starts in
// `workingFolder`, where it finds its "mr.cfg"; the first form takes the
// current working folder.
AutostartResult UpdateAutostart(bool enabled, const std::string& folder,
                                const std::string& executablePath);
AutostartResult UpdateAutostart(bool enabled, const std::string& folder,
                                const std::string& executablePath,
                                const std::string& workingFolder);

// The whole entry file: the program at `executablePath` started in
// `workingFolder`, with its icon and the hints that make desktops start a
// tray program after the panel.
std::string AutostartEntryText(const std::string& executablePath, const std::string& workingFolder);

// A string value escaped as the Desktop Entry format requires (\\, \n, \t,
// \r, and \s for a space at either end, which readers would drop).
std::string DesktopStringValue(const std::string& text);

// The Exec= value: the path in double quotes, escaped as the Desktop Entry
// format requires so that any path comes back unchanged.
std::string DesktopExecValue(const std::string& executablePath);

// $XDG_CONFIG_HOME/autostart, or else ~/.config/autostart of the user running
// the program (the home folder from the password database, never $HOME);
// empty when neither is known.
std::string DefaultAutostartFolder();

// The full path of the running executable; empty when it cannot be found.
std::string RunningExecutablePath();

// The executable's path from what /proc/self/exe reads: an executable
// replaced while it runs (an upgrade) reads "<path> (deleted)", and the
// program to start next time is the one now at <path>.
std::string ExecutablePathFromLink(const std::string& linkText);
