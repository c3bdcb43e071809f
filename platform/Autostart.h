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
// is made when missing only for writing.
AutostartResult UpdateAutostart(bool enabled, const std::string& folder,
                                const std::string& executablePath);

// The whole entry file for `executablePath`.
std::string AutostartEntryText(const std::string& executablePath);

// The Exec= value: the path in double quotes, escaped as the Desktop Entry
// format requires so that any path comes back unchanged.
std::string DesktopExecValue(const std::string& executablePath);

// $XDG_CONFIG_HOME/autostart, or else ~/.config/autostart of the user running
// the program (the home folder from the password database, never $HOME);
// empty when neither is known.
std::string DefaultAutostartFolder();

// The full path of the running executable; empty when it cannot be found.
std::string RunningExecutablePath();
