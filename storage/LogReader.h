#pragma once

#include "platform/ExclusiveFile.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

// The log of recommendations, in the current folder at each access.
inline const char* const LogFileName = "bugs_recomm.bug";

// Opens the log for one of its readers; false (nothing to read) when it is
// missing or cannot be opened.
inline bool OpenLogForReading(ExclusiveFile& file)
{
    return FileExists(LogFileName) && file.Open(LogFileName, ExclusiveFile::Mode::ReadOnly);
}

// Reads a log through one buffer, so that a big log costs a few reads rather
// than a syscall per field. Bytes past the end of the file read as zero.
class LogReader
{
public:
    // A reader of a whole big log in one pass wants a bigger buffer.
    static constexpr std::size_t DefaultBuffer = 16384;
    explicit LogReader(ExclusiveFile& file, std::size_t bufferSize = DefaultBuffer)
        : file_(file), buffer_(bufferSize)
    {
    }

    // How many bytes the reads and skips so far have stepped over, counting
    // those past the end of the file: where the next field would begin.
    uint64_t Consumed() const { return consumed_; }

    // Fills `size` bytes, zeros where the file ended; returns how many came from the file.
    std::size_t Read(void* target, std::size_t size)
    {
        consumed_ += size;
        auto* out = static_cast<char*>(target);
        if (size <= end_ - begin_) {
            std::memcpy(out, buffer_.data() + begin_, size);
            begin_ += size;
            return size;
        }
        std::size_t done = 0;
        while (done < size && Fill()) {
            const std::size_t take = std::min(size - done, end_ - begin_);
            std::memcpy(out + done, buffer_.data() + begin_, take);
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
        consumed_ += size;
        while (size > 0 && Fill()) {
            const std::size_t take = std::min(size, end_ - begin_);
            text.append(buffer_.data() + begin_, take);
            begin_ += take;
            size -= take;
        }
    }

    void Skip(std::size_t size)
    {
        consumed_ += size;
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

    // Steps over what follows a record's two ids: its similarity and its
    // three counted texts, which are not read.
    void SkipRecordRest()
    {
        Skip(8);
        for (int text = 0; text < 3; ++text) {
            Skip(ReadLength());
        }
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

    // A counted text up to its first zero byte, as the readers yield it.
    std::string ReadText()
    {
        std::string text;
        ReadInto(text, ReadLength());
        const auto zero = text.find('\0');
        if (zero != std::string::npos) {
            text.resize(zero);
        }
        return text;
    }

    // The same for a counted text of `size` bytes without a string of its
    // own: in the buffer when it lies whole in it, else in `spill`. Valid
    // until the next reading.
    std::string_view ReadTextView(std::size_t size, std::string& spill)
    {
        std::string_view text;
        if (size <= end_ - begin_) {
            consumed_ += size;
            text = std::string_view(buffer_.data() + begin_, size);
            begin_ += size;
        } else {
            spill.clear();
            ReadInto(spill, size);
            text = spill;
        }
        return text.substr(0, text.find('\0'));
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
        end_ = file_.Read(buffer_.data(), buffer_.size());
        ended_ = end_ == 0;
        return !ended_;
    }

    ExclusiveFile& file_;
    uint64_t consumed_ = 0;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
};
