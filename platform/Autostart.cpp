/*
 * Makes the desktop start the program at log-in by writing one small entry file, or stops that by
 * deleting it. An update either builds the entry's text, escaping the paths in it, and swaps the
 * file in as a whole, or unlinks it. The folder and the executable's path are passed in by the
 * caller; two further functions find the usual values for them. No state is kept between calls,
 * and failures come back as results or empty strings.
 */
#include "platform/Autostart.h"

#include "platform/FileSystem.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const EntryName = "Tagwise.desktop";
const char* const IconName = "tagwise"; // installed under share/icons/hicolor
// Seconds GNOME waits after log-in: the panel's tray is then usually up.
const char* const GnomeDelaySeconds = "5";

// Doubles the buffer while the path does not fit. Any other failure gives an empty string, and the
// entry is then written without a Path line.
std::string CurrentFolder()
{
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

AutostartResult WriteAutostart(const std::string& folder, const std::string& executablePath,
                               const std::string& workingFolder)
{
    // Creating a file in a folder takes both write and search permission. An empty folder name is
    // refused first, as the path built from it would lie in the root folder.
    if (folder.empty() || !MakeFolders(folder, 0700) ||
        ::access(folder.c_str(), W_OK | X_OK) != 0) {
        return AutostartResult::Skipped;
    }
    // Atomic, so a desktop never reads half an entry and a failed write
    // leaves the old one in place.
    return ReplaceFileAtomically(folder + "/" + EntryName,
                                 AutostartEntryText(executablePath, workingFolder),
                                 0644) == ReplaceResult::Done
               ? AutostartResult::Written
               : AutostartResult::WriteFailed;
}

AutostartResult RemoveAutostart(const std::string& folder)
{
    if (folder.empty()) {
        return AutostartResult::Skipped;
    }
    const std::string path = folder + "/" + EntryName;
    // An entry that was not there, or whose folder path runs through a plain file, counts as
    // removed: the wanted state already holds.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) {
        return AutostartResult::Removed;
    }
    return AutostartResult::Skipped;
}

} // namespace

AutostartResult UpdateAutostart(bool enabled, const std::string& folder,
                                const std::string& executablePath)
{
    // The working folder is looked up only for writing; removal does not use it.
    return UpdateAutostart(enabled, folder, executablePath, enabled ? CurrentFolder() : "");
}

AutostartResult UpdateAutostart(bool enabled, const std::string& folder,
                                const std::string& executablePath, const std::string& workingFolder)
{
    return enabled ? WriteAutostart(folder, executablePath, workingFolder)
                   : RemoveAutostart(folder);
}

std::string DesktopStringValue(const std::string& text)
{
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\r':
            value += "\\r";
            break;
        case ' ':
            // Only the first and last characters need this: two leading spaces become "\s" and a
            // plain space, which is no longer at the edge.
            value += i == 0 || i + 1 == text.size() ? "\\s" : " ";
            break;
        default:
            value += c;
        }
    }
    return value;
}

// Two layers, in this order: a$b is first quoted as "a\$b", then its backslash is doubled to give
// "a\\$b". A backslash in the path thus ends up as four, and a percent sign as two.
std::string DesktopExecValue(const std::string& executablePath)
{
    // First the quoting of an Exec argument (and %% for a literal percent, which
    // would otherwise start a field code) ...
    std::string quoted = "\"";
    for (const char c : executablePath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        } else if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    quoted += '"';
    // ... then the escapes of any string value, which readers undo first.
    return DesktopStringValue(quoted);
}

std::string AutostartEntryText(const std::string& executablePath, const std::string& workingFolder)
{
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Tagwise\n"
                       "Exec=" +
                       DesktopExecValue(executablePath) + "\n";
    // Without it the session's folder would be the working folder, with no
    // "mr.cfg" in it: the first-run dialog at every log-in.
    if (!workingFolder.empty()) {
        // Path is a plain string value, not a command line, so it gets the string escapes without
        // the quotes or doubled percent signs of Exec.
        text += "Path=" + DesktopStringValue(workingFolder) + "\n";
    }
    text += std::string("Icon=") + IconName + "\n";
    // Tray programs started before the panel find no tray to dock in.
    text += std::string("X-GNOME-Autostart-Delay=") + GnomeDelaySeconds + "\n";
    text += "X-KDE-autostart-after=panel\n"
            "X-LXQt-Need-Tray=true\n";
    return text;
}

std::string DefaultAutostartFolder()
{
    const std::string base = XdgBaseFolder("XDG_CONFIG_HOME", ".config");
    // An unknown base stays empty, which the update functions answer with Skipped, and does not
    // turn into "/autostart" in the root folder.
    return base.empty() ? base : base + "/autostart";
}

std::string RunningExecutablePath()
{
    std::vector<char> buffer(256);
    for (;;) {
        // The call adds no terminating zero and cuts a long path without an error. A completely
        // filled buffer may therefore hold a cut path: 256 bytes read into 256 lead to another try
        // with 512.
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            break;
        }
        if (static_cast<std::size_t>(n) < buffer.size()) {
            return ExecutablePathFromLink(std::string(buffer.data(), static_cast<std::size_t>(n)));
        }
        buffer.resize(buffer.size() * 2);
    }
    // Fallback for when the link cannot be read; Qt needs its application object to exist to
    // answer this.
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationFilePath().toStdString();
    }
    return {};
}

std::string ExecutablePathFromLink(const std::string& linkText)
{
    static const std::string Deleted = " (deleted)";
    // The text must be longer than the 10-byte suffix, so that the result is not empty:
    // "/opt/tagwise (deleted)" has 22 bytes and keeps the first 12.
    if (linkText.size() > Deleted.size() &&
        linkText.compare(linkText.size() - Deleted.size(), Deleted.size(), Deleted) == 0) {
        return linkText.substr(0, linkText.size() - Deleted.size());
    }
    return linkText;
}
