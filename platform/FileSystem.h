#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

// Small POSIX file helpers shared by the stored files of the program.

// The user's home folder from the password database (never from $HOME, which
// any parent process can set), without a trailing slash: "" for "/". False
// when the user has none.
bool UserHomeFolder(std::string& home);

// Writes every byte or reports false (short writes and EINTR are retried).
bool WriteAll(int fd, const void* data, std::size_t size);

// mkdir -p: makes `folder` and any missing parent with `mode`; true when it
// is a directory afterwards.
bool MakeFolders(const std::string& folder, mode_t mode);

enum class ReplaceResult
{
    Done,
    CannotCreate, // no temporary file could be made beside the target
    CannotWrite   // writing, syncing or the final rename failed
};

// The new content goes into a temporary file beside `path`, which then
// replaces it in one rename: a failed or interrupted write keeps the old file
// whole, and no reader ever sees half of the new one.
ReplaceResult ReplaceFileAtomically(const std::string& path, const std::string& content,
                                    mode_t permissions);
