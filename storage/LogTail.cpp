#include "storage/LogTail.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

// Reads the log through one window, so that a walk over many small records
// costs a read per 64 KiB rather than one per field.
class WindowReader
{
public:
    explicit WindowReader(ExclusiveFile& file) : file_(file) {}

    bool ReadInt32(int64_t at, int32_t& value)
    {
        unsigned char bytes[4];
        if (at < start_ || at + 4 > start_ + static_cast<int64_t>(length_)) {
            start_ = at;
            length_ = file_.ReadAt(at, window_.data(), window_.size());
            if (length_ < sizeof bytes) {
                return false; // shorter than its size said: a read error
            }
        }
        std::memcpy(bytes, window_.data() + (at - start_), sizeof bytes);
        value = static_cast<int32_t>(
            static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
            (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
        return true;
    }

private:
    ExclusiveFile& file_;
    std::vector<unsigned char> window_ = std::vector<unsigned char>(64 * 1024);
    int64_t start_ = 0;
    std::size_t length_ = 0;
};

struct KnownLog
{
    dev_t device;
    ino_t inode;
    int64_t lastStart; // our last record, from here
    int64_t wholeEnd;  // to here
};

// A handful of logs at most: the program uses one, tests a few in turn.
constexpr std::size_t MaxKnownLogs = 8;
std::mutex knownMutex;
std::vector<KnownLog> knownLogs; // most recently used last

constexpr int64_t Torn = -1;
constexpr int64_t Unreadable = -2;

// The end of the record at `at`, or Torn when it does not fit in `size`.
int64_t RecordEnd(WindowReader& reader, int64_t at, int64_t size)
{
    int64_t end = at + 16; // the two ids and the similarity
    for (int text = 0; text < 3; ++text) {
        if (end + 4 > size) {
            return Torn;
        }
        int32_t length = 0;
        if (!reader.ReadInt32(end, length)) {
            return Unreadable;
        }
        end += 4 + (length > 0 ? int64_t{length} : 0);
    }
    return end > size ? Torn : end;
}

int64_t WalkWholeRecords(WindowReader& reader, int64_t from, int64_t size)
{
    int64_t whole = from;
    while (whole < size) {
        const int64_t end = RecordEnd(reader, whole, size);
        if (end == Unreadable) {
            return -1;
        }
        if (end == Torn) {
            break;
        }
        whole = end;
    }
    return whole;
}

bool StatOf(ExclusiveFile& file, struct stat& info)
{
    return file.IsOpen() && ::fstat(file.Handle(), &info) == 0;
}

} // namespace

int64_t EndOfWholeRecords(ExclusiveFile& file, int64_t from, int64_t size)
{
    WindowReader reader(file);
    return WalkWholeRecords(reader, from, size);
}

int64_t FindAppendOffset(ExclusiveFile& file)
{
    struct stat info
    {
    };
    if (!StatOf(file, info)) {
        return -1;
    }
    std::optional<KnownLog> known;
    {
        const std::lock_guard lock(knownMutex);
        for (const KnownLog& k : knownLogs) {
            if (k.device == info.st_dev && k.inode == info.st_ino) {
                known = k;
            }
        }
    }
    WindowReader reader(file);
    int64_t from = 0;
    // Our last record still in its place: the file is the one we wrote (not
    // one made anew under a reused inode number), at most grown since.
    if (known && known->wholeEnd <= info.st_size &&
        RecordEnd(reader, known->lastStart, info.st_size) == known->wholeEnd) {
        from = known->wholeEnd;
    }
    return WalkWholeRecords(reader, from, info.st_size);
}

namespace {

// Drops what is remembered of this file; knownMutex is held.
void ForgetLocked(const struct stat& info)
{
    std::erase_if(knownLogs, [&](const KnownLog& k) {
        return k.device == info.st_dev && k.inode == info.st_ino;
    });
}

} // namespace

void RememberAppend(ExclusiveFile& file, int64_t start, int64_t end)
{
    struct stat info
    {
    };
    if (!StatOf(file, info)) {
        return;
    }
    const std::lock_guard lock(knownMutex);
    ForgetLocked(info);
    if (knownLogs.size() == MaxKnownLogs) {
        knownLogs.erase(knownLogs.begin());
    }
    knownLogs.push_back({info.st_dev, info.st_ino, start, end});
}

void ForgetAppend(ExclusiveFile& file)
{
    struct stat info
    {
    };
    if (!StatOf(file, info)) {
        return;
    }
    const std::lock_guard lock(knownMutex);
    ForgetLocked(info);
}
