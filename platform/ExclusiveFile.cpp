#include "platform/ExclusiveFile.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

bool FileExists(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0;
}

namespace {

// Reads until `size` bytes arrived, the file ended or a read failed; an
// interrupted read is tried again. `readSome(at, count, done)` reads once.
template <typename ReadSome>
std::size_t ReadFully(void* buffer, std::size_t size, ReadSome readSome)
{
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = readSome(out + done, size - done, done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// Retries a refused lock for a short time. A lock outlives its holder's
// close() while anything else still refers to the open file: a process that
// lists or reads /proc/<pid>/fd (lsof, monitors, our own test scripts) holds
// each file for a moment and, when the close came meanwhile, releases it
// (and the lock) itself, a little later. A child forked between open and
// exec holds a copy in the same way. Without the wait, a reload right after
// a close could fail once in a million times.
bool LockWithin(int fd, std::chrono::milliseconds patience, const std::atomic<bool>* stop)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + patience;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        const auto now = Clock::now();
        if (errno != EWOULDBLOCK || now >= deadline) {
            return false;
        }
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            errno = ECANCELED;
            return false;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(5));
    }
}

} // namespace

ExclusiveFile::~ExclusiveFile()
{
    Close();
}

ExclusiveFile::ExclusiveFile(ExclusiveFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ExclusiveFile& ExclusiveFile::operator=(ExclusiveFile&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool ExclusiveFile::Open(const std::string& path, Mode mode, mode_t permissions)
{
    return Open(path, mode, LockWait{}, permissions);
}

bool ExclusiveFile::Open(const std::string& path, Mode mode, LockWait wait, mode_t permissions)
{
    Close();
    openError_ = 0;
    // Without O_NONBLOCK, opening a FIFO waits for its other end, for ever.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
    case Mode::ReadOnly:
        flags |= O_RDONLY;
        break;
    case Mode::WriteExisting:
        flags |= O_WRONLY;
        break;
    case Mode::CreateReadWrite:
        flags |= O_RDWR | O_CREAT;
        break;
    case Mode::CreateNewReadWrite:
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags, permissions);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        openError_ = errno;
        return false;
    }
    struct stat info
    {
    };
    // Only regular files: a folder, a FIFO or a device under the expected
    // name is no file of ours. Reads and writes of ours block as usual.
    const int status = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || status < 0 ||
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        openError_ = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return false;
    }
    if (!LockWithin(fd, wait.patience, wait.stop)) {
        openError_ = errno;
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void ExclusiveFile::Close()
{
    if (fd_ >= 0) {
        ::close(fd_); // releases the flock
        fd_ = -1;
    }
}

std::size_t ExclusiveFile::Read(void* buffer, std::size_t size)
{
    if (fd_ < 0) {
        return 0;
    }
    return ReadFully(buffer, size, [this](char* at, std::size_t count, std::size_t) {
        return ::read(fd_, at, count);
    });
}

std::size_t ExclusiveFile::ReadAt(int64_t offset, void* buffer, std::size_t size)
{
    if (fd_ < 0 || offset < 0) {
        return 0;
    }
    return ReadFully(buffer, size, [this, offset](char* at, std::size_t count, std::size_t done) {
        return ::pread(fd_, at, count, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    });
}

bool ExclusiveFile::Write(const void* buffer, std::size_t size)
{
    return fd_ >= 0 && WriteAll(fd_, buffer, size);
}

int64_t ExclusiveFile::Size() const
{
    struct stat info
    {
    };
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
        return -1;
    }
    return info.st_size;
}

int64_t ExclusiveFile::Seek(int64_t offset, int whence)
{
    if (fd_ < 0) {
        return -1;
    }
    return ::lseek(fd_, static_cast<off_t>(offset), whence);
}

bool ExclusiveFile::Truncate(int64_t size)
{
    if (fd_ < 0) {
        return false;
    }
    int result;
    do {
        result = ::ftruncate(fd_, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool ExclusiveFile::Sync()
{
    return fd_ >= 0 && ::fsync(fd_) == 0;
}
