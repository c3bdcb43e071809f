/*
 * Finds the user's folders and saves files through raw POSIX calls, reporting a write that did not
 * complete as failed. Both ways of saving push their bytes through WriteAll: ReplaceFileAtomically
 * fills a new file and renames it over the old one, while RewriteInPlace overwrites a descriptor
 * the caller already has open. Because a rename replaces a symbolic link itself, a caller that
 * wants to keep the link passes its path through FinalTarget first.
 */
#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool UserHomeFolder(std::string& home)
{
    // sysconf gives -1 when the system names no size, so the buffer then starts at 16384 bytes.
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the entry did not fit. Doubling stops at 1 MiB, six steps up from 16384; if
    // even that is too small, `found` stays null and the lookup fails below.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
        return false;
    }
    // pw_dir points into `buffer`, so the text is copied out before the buffer goes.
    home = found->pw_dir;
    while (!home.empty() && home.back() == '/') {
        home.pop_back();
    }
    return true;
}

std::string XdgBaseFolder(const char* variable, const std::string& underHome)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') {
        std::string folder = value;
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
        return folder;
    }
    std::string home;
    return UserHomeFolder(home) ? home + "/" + underHome : std::string();
}

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, bytes + done, size - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes counts as failure too; going on would loop forever without progress.
        if (put <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool MakeFolders(const std::string& folder, mode_t mode)
{
    if (folder.empty()) {
        return false;
    }
    // The search starts at 1 so that a leading slash makes no empty part: "/a/b" makes "/a", then
    // "/a/b" once no slash is left.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat info
    {
    };
    // EEXIST is also what mkdir says when a plain file has the name, so only this check proves a
    // folder is there.
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string FinalTarget(const std::string& path)
{
    std::string current = path;
    // As many hops as the kernel allows (ELOOP); a longer chain fails later.
    for (int hop = 0; hop < 40; ++hop) {
        std::vector<char> buffer(4096);
        const ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
        // readlink fails on anything but a link, which is the normal end of the chain. A result
        // that fills the buffer may be cut short, so it is not followed.
        if (length < 0 || static_cast<std::size_t>(length) >= buffer.size()) {
            break;
        }
        const std::string target(buffer.data(), static_cast<std::size_t>(length));
        if (target.empty()) {
            break;
        }
        // A relative target counts from the folder that holds the link.
        current = target.front() == '/' || current.find('/') == std::string::npos
                      ? target
                      : FolderOf(current) + "/" + target;
    }
    return current;
}

bool RewriteInPlace(int fd, const std::string& content)
{
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0) {
        return false;
    }
    // Claimed only when the file grows. posix_fallocate returns its error instead of setting
    // errno.
    if (static_cast<off_t>(content.size()) > info.st_size &&
        ::posix_fallocate(fd, 0, static_cast<off_t>(content.size())) != 0) {
        return false;
    }
    // The cut comes after the writing: 60 bytes over a 100-byte file leave 40 old ones at the end
    // until ftruncate drops them.
    return ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, content.data(), content.size()) &&
           ::ftruncate(fd, static_cast<off_t>(content.size())) == 0 && ::fsync(fd) == 0;
}

ReplaceResult ReplaceFileAtomically(const std::string& path, const std::string& content,
                                    mode_t permissions)
{
    // Being in the same folder keeps the temporary file on the target's file system, which rename
    // needs. mkstemp fills in the six X's, hence the writable, terminated copy.
    const std::string pattern = path + ".XXXXXX";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        return ReplaceResult::CannotCreate;
    }
    // mkstemp creates the file for its owner only; fchmod sets the wanted mode regardless of the
    // umask. The sync must precede the rename, or a crash could leave the new name on missing
    // data.
    bool ok = ::fchmod(fd, permissions) == 0 && WriteAll(fd, content.data(), content.size()) &&
              ::fsync(fd) == 0;
    // close stands first so that it runs even after a failure.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temp.data(), path.c_str()) != 0) {
        ::unlink(temp.data());
        return ReplaceResult::CannotWrite;
    }
    SyncFolder(FolderOf(path));
    return ReplaceResult::Done;
}
