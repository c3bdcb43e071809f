#include "platform/Autostart.h"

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

// Makes `folder` and any missing parent; true when it is a directory afterwards.
bool MakeFolder(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat info
    {
    };
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes through a temporary file and a rename, so a desktop never reads
// half an entry and a failed write leaves the old one in place.
bool WriteEntry(const std::string& path, const std::string& text)
{
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        return false;
    }
    const bool written = ::fchmod(fd, 0644) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed && ::rename(temp.c_str(), path.c_str()) == 0) {
        return true;
    }
    ::unlink(temp.c_str());
    return false;
}

AutostartResult WriteAutostart(const std::string& folder, const std::string& executablePath)
{
    if (folder.empty() || !MakeFolder(folder) || ::access(folder.c_str(), W_OK | X_OK) != 0) {
        return AutostartResult::Skipped;
    }
    return WriteEntry(folder + "/" + EntryName, AutostartEntryText(executablePath))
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
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
        return {};
    }
    std::string home = found->pw_dir;
    if (home.size() > 1 && home.back() == '/') {
        home.pop_back();
    }
    return (home == "/" ? std::string() : home) + "/.config/autostart";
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
