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

AutostartResult WriteAutostart(const std::string& folder, const std::string& executablePath)
{
    if (folder.empty() || !MakeFolders(folder, 0700) ||
        ::access(folder.c_str(), W_OK | X_OK) != 0) {
        return AutostartResult::Skipped;
    }
    // Atomic, so a desktop never reads half an entry and a failed write
    // leaves the old one in place.
    return ReplaceFileAtomically(folder + "/" + EntryName, AutostartEntryText(executablePath),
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
    if (::unlink(path.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) {
        return AutostartResult::Removed;
    }
    return AutostartResult::Skipped;
}

} // namespace

AutostartResult UpdateAutostart(bool enabled, const std::string& folder,
                                const std::string& executablePath)
{
    return enabled ? WriteAutostart(folder, executablePath) : RemoveAutostart(folder);
}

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
    std::string value;
    for (const char c : quoted) {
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
        default:
            value += c;
        }
    }
    return value;
}

std::string AutostartEntryText(const std::string& executablePath)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tagwise\n"
           "Exec=" +
           DesktopExecValue(executablePath) + "\n";
}

std::string DefaultAutostartFolder()
{
    const std::string base = XdgBaseFolder("XDG_CONFIG_HOME", ".config");
    return base.empty() ? base : base + "/autostart";
}

std::string RunningExecutablePath()
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            break;
        }
        if (static_cast<std::size_t>(n) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        }
        buffer.resize(buffer.size() * 2);
    }
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationFilePath().toStdString();
    }
    return {};
}
