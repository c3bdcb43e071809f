#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

// Small POSIX file helpers shared by the stored files of the program.

// The user's home folder from the password database (never from $HOME, which
// any parent process can set), without a trailing slash: "" for "/". False
// when the user has none.
bool UserHomeFolder(std::string& home);

// An XDG base folder: the environment variable's value when it is an
// absolute path (a relative or empty one counts as unset), else the home
// folder from the password database joined with `underHome`, e.g.
// ("XDG_CONFIG_HOME", ".config"). Without a trailing slash (but "/" itself);
// empty when neither is known.
std::string XdgBaseFolder(const char* variable, const std::string& underHome);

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

// Where a write to `path` lands: the final target when its last component is
// a symbolic link (to a link, ...), else `path` itself. A dangling link gives
// the path its target would have. Replacing this instead of `path` keeps the
// link a link.
std::string FinalTarget(const std::string& path);

// Rewrites the open file `fd` from its first byte with `content` and cuts it
// there, then syncs it. The space is claimed first, so a full disk fails
// before any old byte is overwritten. For a file in a folder that may not be
// written, where no temporary file can be made beside it.
bool RewriteInPlace(int fd, const std::string& content);

// The new content goes into a temporary file beside `path`, which then
// replaces it in one rename: a failed or interrupted write keeps the old file
// whole, and no reader ever sees half of the new one. The file and, after the
// rename, its folder are synced before Done is told.
ReplaceResult ReplaceFileAtomically(const std::string& path, const std::string& content,
                                    mode_t permissions);

// Makes a rename in the folder, or a file made there, durable (fsync of the folder).
void SyncFolder(const std::string& folder);
