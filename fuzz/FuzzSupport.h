#pragma once

// What every fuzz target shares: a private folder on a RAM file system as
// the current one (the readers take their files from there), the per-user
// folders pointed into it, and a watch on the largest allocation, since a
// reader must never allocate by a length the file only claims.

#include "platform/Messages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sanitizer/allocator_interface.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzz {

inline std::size_t largestAllocation = 0;
inline bool watchingAllocations = false;

inline void OnMalloc(const volatile void*, std::size_t size)
{
    if (watchingAllocations && size > largestAllocation) {
        largestAllocation = size;
    }
}
inline void OnFree(const volatile void*) {}

// Once per process: enter a fresh folder, keep messages off the terminal.
inline void Initialize()
{
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string folder = std::string(base) + "/tagwise-fuzz-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr || ::chdir(folder.c_str()) != 0) {
        std::perror("fuzz folder");
        std::abort();
    }
    ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    SetMessageSink([](const std::string&) {});
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}

// The input as a file of its own: a new inode each time, as a file put in
// place by someone else would be.
inline void WriteInput(const char* name, const uint8_t* data, std::size_t size)
{
    ::unlink(name);
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size))) {
        std::perror(name);
        std::abort();
    }
    ::close(fd);
}

// Runs `read` and fails when any single allocation in it was larger than a
// small multiple of the file (records in memory are larger than on disk)
// plus a fixed allowance for buffers.
template <typename Read> void WithinFileSize(std::size_t fileSize, Read&& read)
{
    largestAllocation = 0;
    watchingAllocations = true;
    read();
    watchingAllocations = false;
    const std::size_t bound = 8 * fileSize + 256 * 1024;
    if (largestAllocation > bound) {
        std::fprintf(stderr, "allocated %zu bytes at once for a file of %zu bytes\n",
                     largestAllocation, fileSize);
        std::abort();
    }
}

// A failed property: report it as a crash so that libFuzzer keeps the input.
inline void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// The bytes of every file an append cut from the log `name` (kept beside it
// as "<name>.cut-..."), in the order of their names, which are removed.
inline std::string TakeCutFiles(const std::string& name)
{
    std::vector<std::string> names;
    if (DIR* folder = ::opendir(".")) {
        while (const dirent* entry = ::readdir(folder)) {
            const std::string file = entry->d_name;
            if (file.rfind(name + ".cut-", 0) == 0) {
                names.push_back(file);
            }
        }
        ::closedir(folder);
    }
    std::sort(names.begin(), names.end());
    std::string bytes;
    for (const std::string& file : names) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[65536];
        ssize_t got;
        while (fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(file.c_str());
    }
    return bytes;
}

} // namespace fuzz
