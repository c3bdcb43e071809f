#include "storage/RecommendationLog.h"

#include "platform/ExclusiveFile.h"
#include "platform/LocaleText.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace {

const char* const LogFileName = "bugs_recomm.bug";

// Reads a log through one buffer, so that a big log costs a few reads rather
// than a syscall per field. Bytes past the end of the file read as zero.
class LogReader
{
public:
    explicit LogReader(ExclusiveFile& file) : file_(file) {}

    // Fills `size` bytes, zeros where the file ended; returns how many came from the file.
    std::size_t Read(void* target, std::size_t size)
    {
        auto* out = static_cast<char*>(target);
        std::size_t done = 0;
        while (done < size && Fill()) {
            const std::size_t take = std::min(size - done, end_ - begin_);
            std::memcpy(out + done, buffer_ + begin_, take);
            begin_ += take;
            done += take;
        }
        std::memset(out + done, 0, size - done);
        return done;
    }

    // Appends up to `size` bytes to `text` as they arrive: a bogus length
    // never allocates more than the file holds.
    void ReadInto(std::string& text, std::size_t size)
    {
        while (size > 0 && Fill()) {
            const std::size_t take = std::min(size, end_ - begin_);
            text.append(buffer_ + begin_, take);
            begin_ += take;
            size -= take;
        }
    }

    void Skip(std::size_t size)
    {
        const std::size_t inBuffer = end_ - begin_;
        if (size <= inBuffer) {
            begin_ += size;
            return;
        }
        // Beyond the buffer: one seek forward. Past the end, the next read
        // simply finds nothing.
        if (!ended_) {
            const int64_t step = static_cast<int64_t>(size - inBuffer);
            ended_ = file_.Seek(step, SEEK_CUR) < 0;
        }
        begin_ = end_ = 0;
    }

    int32_t ReadInt32(std::size_t* delivered = nullptr)
    {
        unsigned char bytes[4];
        const std::size_t got = Read(bytes, sizeof bytes);
        if (delivered != nullptr) {
            *delivered = got;
        }
        const uint32_t value =
            static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
            (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
        return static_cast<int32_t>(value);
    }

    double ReadDouble()
    {
        unsigned char bytes[8];
        Read(bytes, sizeof bytes);
        uint64_t value = 0;
        for (int i = 7; i >= 0; --i) {
            value = (value << 8) | bytes[i];
        }
        return std::bit_cast<double>(value);
    }

    // A text's length; a negative (damaged) length counts as 0 so that the
    // readers only ever move forward.
    std::size_t ReadLength()
    {
        const int32_t length = ReadInt32();
        return length > 0 ? static_cast<std::size_t>(length) : 0;
    }

private:
    bool Fill()
    {
        if (begin_ < end_) {
            return true;
        }
        if (ended_) {
            return false;
        }
        begin_ = 0;
        end_ = file_.Read(buffer_, sizeof buffer_);
        ended_ = end_ == 0;
        return !ended_;
    }

    ExclusiveFile& file_;
    char buffer_[16384];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
};

void PutInt32(std::string& out, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
}

void PutDouble(std::string& out, double value)
{
    const auto bits = std::bit_cast<uint64_t>(value);
    for (int shift = 0; shift < 64; shift += 8) {
        out.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
}

void PutCountedText(std::string& out, const std::string& text)
{
    PutInt32(out, static_cast<int32_t>(text.size()));
    out += text;
}

// The text up to its first zero byte, as the stored form is read back.
std::string CutAtZero(std::string text)
{
    const auto zero = text.find('\0');
    if (zero != std::string::npos) {
        text.resize(zero);
    }
    return text;
}

} // namespace

void AppendRecommendation(int32_t ownBugId, int32_t recommendedBugId, double similarity,
                          const std::string& handlerName, const std::string& handlerEmail)
{
    const std::string date = ShortDateText();
    constexpr auto MaxText = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
    if (handlerName.size() > MaxText || handlerEmail.size() > MaxText || date.size() > MaxText) {
        return; // no 32-bit length could count it
    }
    std::string record;
    record.reserve(28 + handlerName.size() + handlerEmail.size() + date.size());
    PutInt32(record, ownBugId);
    PutInt32(record, recommendedBugId);
    PutDouble(record, similarity);
    PutCountedText(record, handlerName);
    PutCountedText(record, handlerEmail);
    PutCountedText(record, date);

    ExclusiveFile file;
    const bool opened = FileExists(LogFileName)
                            ? file.Open(LogFileName, ExclusiveFile::Mode::WriteExisting)
                            : file.Open(LogFileName, ExclusiveFile::Mode::CreateReadWrite);
    if (!opened) {
        return;
    }
    const int64_t end = file.Seek(0, SEEK_END);
    if (end < 0) {
        return;
    }
    // One write of the whole record; should it fail part-way (a full disk),
    // cut the file back so that no half record throws later ones out of step.
    if (!file.Write(record.data(), record.size())) {
        file.Truncate(end);
    }
}

bool WasRecommended(int32_t ownBugId, int32_t recommendedBugId)
{
    if (!FileExists(LogFileName)) {
        return false;
    }
    ExclusiveFile file;
    if (!file.Open(LogFileName, ExclusiveFile::Mode::ReadOnly)) {
        return false;
    }
    LogReader reader(file);
    for (;;) {
        std::size_t delivered = 0;
        const int32_t first = reader.ReadInt32(&delivered);
        if (delivered == 0) {
            return false;
        }
        const int32_t second = reader.ReadInt32();
        if (first == ownBugId && second == recommendedBugId) {
            return true;
        }
        reader.Skip(8); // the similarity
        for (int text = 0; text < 3; ++text) {
            reader.Skip(reader.ReadLength());
        }
    }
}

std::vector<RecommendationRecord> ReadRecommendations()
{
    std::vector<RecommendationRecord> records;
    if (!FileExists(LogFileName)) {
        return records;
    }
    ExclusiveFile file;
    if (!file.Open(LogFileName, ExclusiveFile::Mode::ReadOnly)) {
        return records;
    }
    LogReader reader(file);
    auto readText = [&reader] {
        std::string text;
        reader.ReadInto(text, reader.ReadLength());
        return CutAtZero(std::move(text));
    };
    for (;;) {
        std::size_t delivered = 0;
        RecommendationRecord record;
        record.OwnBugId = reader.ReadInt32(&delivered);
        if (delivered == 0) {
            break;
        }
        record.RecommendedBugId = reader.ReadInt32();
        record.Similarity = reader.ReadDouble();
        record.HandlerName = readText();
        record.HandlerEmail = readText();
        record.DateText = readText();
        records.push_back(std::move(record));
    }
    return records;
}
