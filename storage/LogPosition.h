#pragma once

#include "platform/ExclusiveFile.h"

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// Where a reader last stopped in the log: the file (device and inode), the
// offset its reading reached (the end of a whole record, or 0), and the last
// whole record before it with a hash of its bytes. A reader that comes back
// goes on from `offset` only while the same record is still in its place:
// a log replaced, cut back or rewritten in place (`cp backup bugs_recomm.bug`
// keeps the inode) is read again from its start. The tick's catch-up, the
// append-position cache and the list window keep one each.
struct LogPosition
{
    bool known = false; // false: nothing read yet, start from 0
    dev_t device = 0;
    ino_t inode = 0;
    int64_t offset = 0;    // where the next reading begins
    int64_t lastStart = 0; // the last whole record read lies in [lastStart, offset)
    uint64_t lastHash = 0; // of those bytes
};

// FNV-1a over bytes, in pieces: Hash(b, Hash(a)) == Hash(a + b).
uint64_t LogBytesHash(const void* bytes, std::size_t size, uint64_t hash = 0xCBF29CE484222325ull);

// The position after the record that the open log holds in [start, end),
// hashing the bytes already in memory (`record`) or, when null, reading
// them. known == false when the file cannot be read.
LogPosition PositionAfter(ExclusiveFile& file, int64_t start, int64_t end,
                          const void* record = nullptr);

// True when `position` still describes the open log: the same file, at
// least `offset` long, with the same bytes at [lastStart, offset). A position
// at 0 holds for the same file whatever its size.
bool StillHolds(ExclusiveFile& file, const LogPosition& position);
