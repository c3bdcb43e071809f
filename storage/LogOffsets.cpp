/*
 * Finds where the records of the recommendation log start and reads records back from such places.
 * ReadRecordOffsetsSince walks the log, or just its new part, and returns the starts with a
 * LogPosition. The three reading functions take a position as `expect` and go through OpenAt,
 * which refuses a log that no longer matches it. They then read `count` records in sequence and
 * pass the values to a callback while the file is still open.
 */
#include "storage/LogOffsets.h"

#include "platform/ExclusiveFile.h"
#include "storage/LogReader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Walks from `offset` to the end, where `at` is the position to report if no whole record follows.
// A result with `opened` set and no starts means that nothing was added.
LogOffsets OffsetsOfOpen(ExclusiveFile& file, int64_t offset, const LogPosition& at)
{
    LogOffsets result;
    struct stat status
    {
    };
    if (::fstat(file.Handle(), &status) != 0) {
        return result;
    }
    result.opened = true;
    result.position = at;
    const int64_t size = status.st_size;
    if (offset >= size || file.Seek(offset, SEEK_SET) != offset) {
        return result;
    }
    // Room for as many records as the bytes can hold at the least (28 bytes
    // a record): reserved, not touched, so the memory that stays resident is
    // 8 bytes for each record found, without the copies of a growing array.
    result.starts.reserve(static_cast<std::size_t>((size - offset) / 28 + 1));
    // Read as ReadRecommendations reads, stepping over the texts: a
    // record's end is where its last text would end.
    LogReader reader(file);
    // Stays -1 until a whole record is found, which keeps `at` as the position.
    int64_t lastStart = -1;
    int64_t wholeEnd = offset;
    for (;;) {
        // The reader counts from where the file was sought to, so the offset is added. From offset
        // 100, a first record of 40 bytes gives the starts 100 and 140.
        const int64_t start = offset + static_cast<int64_t>(reader.Consumed());
        std::size_t delivered = 0;
        reader.ReadInt32(&delivered);
        // Not one byte left is the regular end of the log; even a single byte counts as the
        // beginning of another record.
        if (delivered == 0) {
            break;
        }
        reader.Skip(4);
        reader.SkipRecordRest();
        result.starts.push_back(start);
        const int64_t end = offset + static_cast<int64_t>(reader.Consumed());
        // Skipping can carry the count past the end of the file, which shows a cut record. Its
        // start is already in the list, but lastStart and wholeEnd stay at the record before it,
        // so the next call reads it again.
        if (end > size) {
            result.torn = true;
            break;
        }
        lastStart = start;
        wholeEnd = end;
    }
    if (lastStart >= 0) {
        result.position = PositionAfter(file, lastStart, wholeEnd);
    }
    return result;
}

} // namespace

LogOffsets ReadRecordOffsetsSince(const LogPosition& since)
{
    ExclusiveFile file;
    if (!OpenLogForReading(file)) {
        return {};
    }
    // `continued` tells the caller that the starts follow those it already has. Otherwise the log
    // is walked from 0 and the starts replace the earlier ones.
    if (since.known && StillHolds(file, since)) {
        LogOffsets result = OffsetsOfOpen(file, since.offset, since);
        result.continued = true;
        return result;
    }
    return OffsetsOfOpen(file, 0, PositionAfter(file, 0, 0));
}

namespace {

// Leaves the file open at `from` only when it returns Read; callers pass the other results on
// before calling back even once.
LogReading OpenAt(ExclusiveFile& file, const LogPosition& expect, int64_t from)
{
    if (!FileExists(LogFileName)) {
        return LogReading::Unopenable;
    }
    if (!file.Open(LogFileName, ExclusiveFile::Mode::ReadOnly)) {
        // A file held by another program is told apart from one that cannot be opened, so that the
        // caller can treat the two differently.
        return file.OpenError() == EWOULDBLOCK ? LogReading::Locked : LogReading::Unopenable;
    }
    // The seek comes after the check, so reading begins at `from` wherever the check left the file
    // position.
    if (!StillHolds(file, expect) || file.Seek(from, SEEK_SET) != from) {
        return LogReading::Changed;
    }
    return LogReading::Read;
}

} // namespace

LogReading ReadRecordsAt(const LogPosition& expect, int64_t from, std::size_t count, unsigned texts,
                         const std::function<void(const RecommendationRecord&)>& each)
{
    ExclusiveFile file;
    const LogReading opened = OpenAt(file, expect, from);
    if (opened != LogReading::Read) {
        return opened;
    }
    LogReader reader(file);
    // A text that is not wanted still has its length read, because the next field begins only
    // after its bytes.
    const auto text = [&reader, texts](unsigned which, std::string& into) {
        if ((texts & which) != 0) {
            into = reader.ReadText();
        } else {
            reader.Skip(reader.ReadLength());
        }
    };
    // One record serves the whole loop, so `each` must copy what it wants to keep. Texts not asked
    // for are never assigned.
    RecommendationRecord record;
    // The loop goes by `count` alone, so the caller must not ask for more records than the log
    // holds from `from`.
    for (std::size_t n = 0; n < count; ++n) {
        record.OwnBugId = reader.ReadInt32();
        record.RecommendedBugId = reader.ReadInt32();
        record.Similarity = reader.ReadDouble();
        text(HandlerNameText, record.HandlerName);
        text(HandlerEmailText, record.HandlerEmail);
        text(DateTextText, record.DateText);
        each(record);
    }
    return LogReading::Read;
}

// Calls back with one field of each record. The ids and the similarity are handed on before the
// texts are passed, a name or an e-mail from within the lambda.
LogReading ReadFieldAt(const LogPosition& expect, int64_t from, std::size_t count, LogField field,
                       const std::function<void(const LogFieldValue&)>& each)
{
    ExclusiveFile file;
    const LogReading opened = OpenAt(file, expect, from);
    if (opened != LogReading::Read) {
        return opened;
    }
    // One pass over a whole log: a bigger buffer.
    LogReader reader(file, std::size_t{1} << 18);
    std::string spill;
    LogFieldValue value;
    // Each text that is not the field's is stepped over; the field's value
    // is handed on at once, before a later reading can refill the buffer.
    const auto text = [&](LogField which) {
        const std::size_t length = reader.ReadLength();
        if (which == field) {
            value.text = reader.ReadTextView(length, spill);
            each(value);
        } else {
            reader.Skip(length);
        }
    };
    for (std::size_t n = 0; n < count; ++n) {
        const auto own = reader.ReadInt32();
        const auto recommended = reader.ReadInt32();
        // The eight bytes of the number are passed either way; skipping them spares the conversion
        // when another field is wanted.
        if (field == LogField::Similarity) {
            value.similarity = reader.ReadDouble();
        } else {
            reader.Skip(8);
        }
        if (field == LogField::OwnBugId || field == LogField::RecommendedBugId ||
            field == LogField::Similarity) {
            // For Similarity the recommended bug's id goes along with the number. For the text
            // fields `id` is not set.
            value.id = field == LogField::OwnBugId ? own : recommended;
            each(value);
        }
        text(LogField::HandlerName);
        text(LogField::HandlerEmail);
        reader.Skip(reader.ReadLength()); // the date
    }
    return LogReading::Read;
}

// Gives whole records as views, without building new strings for each one, and lets the callback
// end the reading early.
LogReading ReadRecordViewsAt(const LogPosition& expect, int64_t from, std::size_t count,
                             const std::function<bool(const LogRecordView&)>& each, bool texts)
{
    ExclusiveFile file;
    const LogReading opened = OpenAt(file, expect, from);
    if (opened != LogReading::Read) {
        return opened;
    }
    LogReader reader(file, std::size_t{1} << 18);
    // A reading may refill the buffer: the texts are kept here, their room
    // reused from record to record.
    std::string name;
    std::string email;
    std::string date;
    std::string spill;
    const auto text = [&](std::string& into) {
        const std::size_t length = reader.ReadLength();
        // Without `texts` the three strings stay empty, and so do the views made from them.
        if (!texts) {
            reader.Skip(length);
            return;
        }
        const std::string_view view = reader.ReadTextView(length, spill);
        // The copy is needed because the next text's reading may overwrite what the view points
        // to.
        into.assign(view.data(), view.size());
    };
    LogRecordView record;
    for (std::size_t n = 0; n < count; ++n) {
        record.ownBugId = reader.ReadInt32();
        record.recommendedBugId = reader.ReadInt32();
        record.similarity = reader.ReadDouble();
        text(name);
        text(email);
        text(date);
        // Set anew for each record, once all three strings are filled, since an assignment may
        // move a string's storage. The views hold only until `each` returns.
        record.handlerName = name;
        record.handlerEmail = email;
        record.dateText = date;
        // Stopping early is no failure: the result is still Read.
        if (!each(record)) {
            break;
        }
    }
    return LogReading::Read;
}
