/*
 * Takes a fingerprint of a place in the log and later tells whether that place is unchanged.
 * PositionAfter combines the file's device and inode with a hash of the last record's bytes.
 * StillHolds compares them again, cheapest checks first, so the record is read back only once
 * identity and size fit. No state is kept here: the caller holds the LogPosition between the two
 * calls.
 */
#include "storage/LogPosition.h"

#include <algorithm>
#include <sys/stat.h>
#include <vector>

uint64_t LogBytesHash(const void* bytes, std::size_t size, uint64_t hash)
{
    const auto* in = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ in[i]) * 0x100000001B3ull;
    }
    return hash;
}

namespace {

bool Identity(ExclusiveFile& file, struct stat& info)
{
    return file.IsOpen() && ::fstat(file.Handle(), &info) == 0;
}

// The hash of [start, end) read from the file; false when it is shorter.
bool HashOfRange(ExclusiveFile& file, int64_t start, int64_t end, uint64_t& hash)
{
    // Most records are well under a page; a long name is hashed in pieces.
    std::vector<unsigned char> buffer(
        static_cast<std::size_t>(std::min<int64_t>(end - start, 65536)));
    // Size 0 touches no bytes and yields the starting hash, so an empty range gets that value, not
    // 0.
    hash = LogBytesHash(nullptr, 0);
    for (int64_t at = start; at < end;) {
        const auto want = static_cast<std::size_t>(std::min<int64_t>(end - at, 65536));
        if (file.ReadAt(at, buffer.data(), want) != want) {
            return false;
        }
        hash = LogBytesHash(buffer.data(), want, hash);
        at += static_cast<int64_t>(want);
    }
    return true;
}

} // namespace

LogPosition PositionAfter(ExclusiveFile& file, int64_t start, int64_t end, const void* record)
{
    LogPosition position;
    struct stat info
    {
    };
    if (start < 0 || end < start || !Identity(file, info)) {
        return position;
    }
    position.device = info.st_dev;
    position.inode = info.st_ino;
    position.offset = end;
    position.lastStart = start;
    if (record != nullptr) {
        // The buffer must hold end - start bytes, as its own length is not passed.
        position.lastHash = LogBytesHash(record, static_cast<std::size_t>(end - start));
    } else if (!HashOfRange(file, start, end, position.lastHash)) {
        // A fresh position, so that no half-filled offset or inode goes out with known == false.
        return LogPosition{};
    }
    position.known = true;
    return position;
}

bool StillHolds(ExclusiveFile& file, const LogPosition& position)
{
    struct stat info
    {
    };
    // Growth is accepted: with offset 500, a file of 500 or 800 bytes passes and one of 499 fails.
    if (!position.known || !Identity(file, info) || info.st_dev != position.device ||
        info.st_ino != position.inode || info.st_size < position.offset) {
        return false;
    }
    if (position.offset == 0) {
        return true;
    }
    uint64_t hash = 0;
    return HashOfRange(file, position.lastStart, position.offset, hash) &&
           hash == position.lastHash;
}
