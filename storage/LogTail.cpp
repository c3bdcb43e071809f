#include "storage/LogTail.h"

#include "platform/FileSystem.h"
#include "storage/LogPosition.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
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

// A handful of logs at most: the program uses one, tests a few in turn.
constexpr std::size_t MaxKnownLogs = 8;
std::mutex knownMutex;
std::vector<LogPosition> knownLogs; // the end of our last append; most recent last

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
    std::optional<LogPosition> known;
    {
        const std::lock_guard lock(knownMutex);
        for (const LogPosition& k : knownLogs) {
            if (k.device == info.st_dev && k.inode == info.st_ino) {
                known = k;
            }
        }
    }
    WindowReader reader(file);
    // Our last record still in its place, byte for byte: the file is the one
    // we wrote (not one made anew under a reused inode number, nor rewritten
    // in place), at most grown since. Bytes that merely parse as a record
    // ending there are no proof.
    const int64_t from = known && StillHolds(file, *known) ? known->offset : 0;
    return WalkWholeRecords(reader, from, info.st_size);
}

namespace {

// Drops what is remembered of this file; knownMutex is held.
void ForgetLocked(const struct stat& info)
{
    std::erase_if(knownLogs, [&](const LogPosition& k) {
        return k.device == info.st_dev && k.inode == info.st_ino;
    });
}

} // namespace

void RememberAppend(ExclusiveFile& file, int64_t start, int64_t end, const std::string& record)
{
    const LogPosition position = PositionAfter(file, start, end, record.data());
    if (!position.known) {
        return;
    }
    struct stat info
    {
    };
    info.st_dev = position.device;
    info.st_ino = position.inode;
    const std::lock_guard lock(knownMutex);
    ForgetLocked(info);
    if (knownLogs.size() == MaxKnownLogs) {
        knownLogs.erase(knownLogs.begin());
    }
    knownLogs.push_back(position);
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

std::string CutFileName(const std::string& logName, long when, int attempt)
{
    const std::time_t time = when;
    std::tm local{};
    char stamp[32] = "";
    if (::localtime_r(&time, &local) != nullptr) {
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    }
    std::string name = logName + ".cut-" + stamp;
    if (attempt > 1) {
        name += '-';
        name += std::to_string(attempt);
    }
    return name;
}

namespace {

int32_t Int32At(const std::string& bytes, std::size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return static_cast<int32_t>(value);
}

// The end of a record at `at` that looks as this program writes it and lies
// inside `bytes`; 0 when there is none.
std::size_t PlausibleRecordEnd(const std::string& bytes, std::size_t at)
{
    const std::size_t size = bytes.size();
    if (size - at < 28) {
        return 0;
    }
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) {
        bits =
            (bits << 8) | static_cast<unsigned char>(bytes[at + 8 + static_cast<std::size_t>(i)]);
    }
    const double similarity = std::bit_cast<double>(bits);
    if (!(similarity >= 0.0 && similarity <= 1.0)) {
        return 0;
    }
    std::size_t end = at + 16;
    for (int text = 0; text < 3; ++text) {
        if (size - end < 4) {
            return 0;
        }
        const int32_t length = Int32At(bytes, end);
        if (length < 0 || (text == 2 && (length < 1 || length > 64))) {
            return 0;
        }
        end += 4;
        if (static_cast<std::size_t>(length) > size - end) {
            return 0;
        }
        end += static_cast<std::size_t>(length);
    }
    return end;
}

// Creates a file no one has yet (O_EXCL) under a new cut name; -1 when none
// can be made.
int CreateCutFile(const std::string& logName)
{
    const long now = static_cast<long>(std::time(nullptr));
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string name = CutFileName(logName, now, attempt);
        int fd;
        do {
            fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::size_t FindRecordsAfterDamage(const std::string& bytes)
{
    const std::size_t size = bytes.size();
    // reaches[p]: whole records from p end exactly at the end. Filled from
    // the end backwards, so every start is looked at once.
    std::vector<char> reaches(size + 1, 0);
    reaches[size] = 1;
    std::size_t found = std::string::npos;
    for (std::size_t at = size; at-- > 1;) {
        const std::size_t end = PlausibleRecordEnd(bytes, at);
        if (end > at && reaches[end] != 0) {
            reaches[at] = 1;
            found = at;
        }
    }
    return found;
}

int64_t CutTail(ExclusiveFile& file, int64_t end, const std::string& logName)
{
    const int64_t size = file.Size();
    if (size < 0 || end < 0 || end > size) {
        return -1;
    }
    if (end == size) {
        return end;
    }
    std::string cut(static_cast<std::size_t>(size - end), '\0');
    if (file.ReadAt(end, cut.data(), cut.size()) != cut.size()) {
        return -1;
    }
    const int fd = CreateCutFile(logName);
    if (fd < 0) {
        return -1;
    }
    const bool kept = WriteAll(fd, cut.data(), cut.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!kept) {
        return -1; // a partial copy stays beside the log; the log is untouched
    }
    SyncFolder(FolderOf(logName));
    if (!file.Truncate(end)) {
        return -1;
    }
    const std::size_t found = FindRecordsAfterDamage(cut);
    if (found == std::string::npos) {
        return end;
    }
    const int64_t back = end + static_cast<int64_t>(cut.size() - found);
    if (file.Seek(end, SEEK_SET) != end || !file.Write(cut.data() + found, cut.size() - found) ||
        !file.Sync()) {
        // Still in the cut file; the log goes on without them.
        file.Truncate(end);
        return -1;
    }
    return back;
}
