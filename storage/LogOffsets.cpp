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
    int64_t lastStart = -1;
    int64_t wholeEnd = offset;
    for (;;) {
        const int64_t start = offset + static_cast<int64_t>(reader.Consumed());
        std::size_t delivered = 0;
        reader.ReadInt32(&delivered);
        if (delivered == 0) {
            break;
        }
        reader.Skip(4);
        reader.SkipRecordRest();
        result.starts.push_back(start);
        const int64_t end = offset + static_cast<int64_t>(reader.Consumed());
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
    if (since.known && StillHolds(file, since)) {
        LogOffsets result = OffsetsOfOpen(file, since.offset, since);
        result.continued = true;
        return result;
    }
    return OffsetsOfOpen(file, 0, PositionAfter(file, 0, 0));
}

namespace {

LogReading OpenAt(ExclusiveFile& file, const LogPosition& expect, int64_t from)
{
    if (!FileExists(LogFileName)) {
        return LogReading::Unopenable;
    }
    if (!file.Open(LogFileName, ExclusiveFile::Mode::ReadOnly)) {
        return file.OpenError() == EWOULDBLOCK ? LogReading::Locked : LogReading::Unopenable;
    }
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
    const auto text = [&reader, texts](unsigned which, std::string& into) {
        if ((texts & which) != 0) {
            into = reader.ReadText();
        } else {
            reader.Skip(reader.ReadLength());
        }
    };
    RecommendationRecord record;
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

namespace {

// LogReader's reading, with the same results, for one pass over a whole log:
// a bigger buffer, and the fields that lie whole in it taken from it in
// place rather than through a copy loop each.
class FieldReader
{
public:
    explicit FieldReader(ExclusiveFile& file) : file_(file), buffer_(std::size_t{1} << 18) {}

    uint32_t ReadUint32()
    {
        unsigned char bytes[4];
        Take(bytes);
        return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
               (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    }

    double ReadDouble()
    {
        unsigned char bytes[8];
        Take(bytes);
        uint64_t value = 0;
        for (int i = 7; i >= 0; --i) {
            value = (value << 8) | bytes[i];
        }
        return std::bit_cast<double>(value);
    }

    std::size_t ReadLength()
    {
        const auto length = static_cast<int32_t>(ReadUint32());
        return length > 0 ? static_cast<std::size_t>(length) : 0;
    }

    // A counted text's `size` bytes up to its first zero: in the buffer when
    // they lie whole in it, else in `spill`. Valid until the next reading.
    std::string_view ReadText(std::size_t size, std::string& spill)
    {
        std::string_view text;
        if (size <= end_ - begin_) {
            text = std::string_view(buffer_.data() + begin_, size);
            begin_ += size;
        } else {
            spill.clear();
            while (size > 0 && Fill()) {
                const std::size_t take = std::min(size, end_ - begin_);
                spill.append(buffer_.data() + begin_, take);
                begin_ += take;
                size -= take;
            }
            text = spill;
        }
        return text.substr(0, text.find('\0'));
    }

    void Skip(std::size_t size)
    {
        const std::size_t inBuffer = end_ - begin_;
        if (size <= inBuffer) {
            begin_ += size;
            return;
        }
        if (!ended_) {
            ended_ = file_.Seek(static_cast<int64_t>(size - inBuffer), SEEK_CUR) < 0;
        }
        begin_ = end_ = 0;
    }

private:
    // Fills `bytes`, zeros where the file ended.
    template <std::size_t Size> void Take(unsigned char (&bytes)[Size])
    {
        if (Size <= end_ - begin_) {
            std::memcpy(bytes, buffer_.data() + begin_, Size);
            begin_ += Size;
            return;
        }
        std::size_t done = 0;
        while (done < Size && Fill()) {
            const std::size_t take = std::min(Size - done, end_ - begin_);
            std::memcpy(bytes + done, buffer_.data() + begin_, take);
            begin_ += take;
            done += take;
        }
        std::memset(bytes + done, 0, Size - done);
    }

    bool Fill()
    {
        if (begin_ < end_) {
            return true;
        }
        if (ended_) {
            return false;
        }
        begin_ = 0;
        end_ = file_.Read(buffer_.data(), buffer_.size());
        ended_ = end_ == 0;
        return !ended_;
    }

    ExclusiveFile& file_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
};

} // namespace

LogReading ReadFieldAt(const LogPosition& expect, int64_t from, std::size_t count, LogField field,
                       const std::function<void(const LogFieldValue&)>& each)
{
    ExclusiveFile file;
    const LogReading opened = OpenAt(file, expect, from);
    if (opened != LogReading::Read) {
        return opened;
    }
    FieldReader reader(file);
    std::string spill;
    LogFieldValue value;
    // Each text that is not the field's is stepped over; the field's value
    // is handed on at once, before a later reading can refill the buffer.
    const auto text = [&](LogField which) {
        const std::size_t length = reader.ReadLength();
        if (which == field) {
            value.text = reader.ReadText(length, spill);
            each(value);
        } else {
            reader.Skip(length);
        }
    };
    for (std::size_t n = 0; n < count; ++n) {
        const auto own = static_cast<int32_t>(reader.ReadUint32());
        const auto recommended = static_cast<int32_t>(reader.ReadUint32());
        if (field == LogField::Similarity) {
            value.similarity = reader.ReadDouble();
        } else {
            reader.Skip(8);
        }
        if (field == LogField::OwnBugId || field == LogField::RecommendedBugId ||
            field == LogField::Similarity) {
            value.id = field == LogField::OwnBugId ? own : recommended;
            each(value);
        }
        text(LogField::HandlerName);
        text(LogField::HandlerEmail);
        reader.Skip(reader.ReadLength()); // the date
    }
    return LogReading::Read;
}
