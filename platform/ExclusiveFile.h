#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

bool FileExists(const std::string& path);

// A file opened "without sharing": open(2) plus an exclusive flock(2). A lock
// held by anyone else makes the open fail, so two users of one file never
// interleave; a lock that goes within LockPatience is waited for, since a
// file's lock can outlive its holder's close for a moment (see LockWithin). The
// handle is closed (and the lock released) by Close() or the destructor.
class ExclusiveFile
{
public:
    enum class Mode
    {
        ReadOnly,          // an existing file, for reading
        WriteExisting,     // an existing file, for writing, content kept
        CreateReadWrite,   // a new (or existing) file, for reading and writing
        CreateNewReadWrite // fails when the file exists (O_EXCL)
    };

    // How long Open waits for another holder's lock to go.
    static constexpr int LockPatienceMs = 100;

    // A longer wait for a caller that can afford it (a worker thread), ended
    // at once when `stop` is raised.
    struct LockWait
    {
        std::chrono::milliseconds patience{LockPatienceMs};
        const std::atomic<bool>* stop = nullptr;
    };

    ExclusiveFile() = default;
    ~ExclusiveFile();
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;
    ExclusiveFile(ExclusiveFile&& other) noexcept;
    ExclusiveFile& operator=(ExclusiveFile&& other) noexcept;

    bool Open(const std::string& path, Mode mode, mode_t permissions = 0644);
    bool Open(const std::string& path, Mode mode, LockWait wait, mode_t permissions = 0644);
    // Why the last Open failed: an errno value; EWOULDBLOCK when the lock
    // stayed held, ECANCELED when the stop flag ended the wait.
    int OpenError() const { return openError_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }
    void Close();

    // Reads until `size` bytes arrived or the file ended; returns the count.
    std::size_t Read(void* buffer, std::size_t size);
    // The same from an absolute offset, leaving the position as it was.
    std::size_t ReadAt(int64_t offset, void* buffer, std::size_t size);
    // Writes every byte or reports false (short writes and EINTR are retried).
    bool Write(const void* buffer, std::size_t size);
    // Current size of the open file, or -1.
    int64_t Size() const;
    // Absolute position; -1 on failure.
    int64_t Seek(int64_t offset, int whence);
    bool Truncate(int64_t size);
    bool Sync();

private:
    int fd_ = -1;
    int openError_ = 0;
};
