/*
 * Loads log records into memory, from a given offset or from a remembered position. Both entry
 * points open the log and pass it to ReadOpen, which parses forward until no byte is left or a
 * record overruns the size taken at the start, then builds the position for the next call. The
 * same open file serves the StillHolds check and the reading.
 */
#include "storage/LogRecords.h"

#include "platform/ExclusiveFile.h"
#include "storage/LogReader.h"

#include <sys/stat.h>
#include <utility>

namespace {

LogRecords ReadOpen(ExclusiveFile& file, int64_t offset, const LogPosition& at)
{
    LogRecords result;
    struct stat status
    {
    };
    if (::fstat(file.Handle(), &status) != 0) {
        return result;
    }
    result.opened = true;
    result.device = status.st_dev;
    result.inode = status.st_ino;
    result.size = status.st_size;
    result.wholeEnd = offset;
    result.position = at;
    if (offset >= result.size || file.Seek(offset, SEEK_SET) != offset) {
        return result;
    }
    LogReader reader(file);
    int64_t lastStart = -1;
    for (;;) {
        const int64_t start = offset + static_cast<int64_t>(reader.Consumed());
        std::size_t delivered = 0;
        RecommendationRecord record;
        record.OwnBugId = reader.ReadInt32(&delivered);
        // No byte at a record's start is the normal end. One to three bytes still begin a record,
        // padded with zeros.
        if (delivered == 0) {
            break;
        }
        record.RecommendedBugId = reader.ReadInt32();
        record.Similarity = reader.ReadDouble();
        record.HandlerName = reader.ReadText();
        record.HandlerEmail = reader.ReadText();
        record.DateText = reader.ReadText();
        result.records.push_back(std::move(record));
        const int64_t end = offset + static_cast<int64_t>(reader.Consumed());
        // Consumed also counts bytes past the end of the file: a record at 100 that needs 40 bytes
        // in a file of 120 gives 140, so it stays in the records while wholeEnd remains 100.
        if (end > result.size) {
            result.torn = true;
            break;
        }
        lastStart = start;
        result.wholeEnd = end;
    }
    // Without a new whole record the caller's position stands.
    if (lastStart >= 0) {
        result.position = PositionAfter(file, lastStart, result.wholeEnd);
    }
    return result;
}

} // namespace

LogRecords ReadRecommendationsFrom(int64_t offset)
{
    ExclusiveFile file;
    if (!OpenLogForReading(file)) {
        return {};
    }
    // Behind a nonzero offset the previous record's start is not known, so there is nothing to
    // hash and the position stays unknown until a whole record is read.
    return ReadOpen(file, offset, offset == 0 ? PositionAfter(file, 0, 0) : LogPosition{});
}

LogRecords ReadRecommendationsSince(const LogPosition& since)
{
    ExclusiveFile file;
    if (!OpenLogForReading(file)) {
        return {};
    }
    if (since.known && StillHolds(file, since)) {
        LogRecords result = ReadOpen(file, since.offset, since);
        result.continued = true;
        return result;
    }
    return ReadOpen(file, 0, PositionAfter(file, 0, 0));
}
