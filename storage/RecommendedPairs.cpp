#include "storage/RecommendedPairs.h"

#include "platform/ExclusiveFile.h"
#include "storage/LogReader.h"

#include <cerrno>
#include <utility>

std::size_t RecommendedPairs::Home(uint64_t key) const
{
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDull;
    key ^= key >> 33;
    return static_cast<std::size_t>(key) & (keys_.size() - 1);
}

bool RecommendedPairs::Contains(int32_t ownBugId, int32_t recommendedBugId) const
{
    if (size_ == 0) {
        return false;
    }
    const uint64_t key = Key(ownBugId, recommendedBugId);
    for (std::size_t slot = Home(key); used_[slot]; slot = (slot + 1) & (keys_.size() - 1)) {
        if (keys_[slot] == key) {
            return true;
        }
    }
    return false;
}

void RecommendedPairs::Insert(int32_t ownBugId, int32_t recommendedBugId)
{
    Reserve(size_ + 1);
    const uint64_t key = Key(ownBugId, recommendedBugId);
    std::size_t slot = Home(key);
    for (; used_[slot]; slot = (slot + 1) & (keys_.size() - 1)) {
        if (keys_[slot] == key) {
            return;
        }
    }
    keys_[slot] = key;
    used_[slot] = true;
    ++size_;
}

void RecommendedPairs::Reserve(std::size_t pairs)
{
    // At most half full.
    std::size_t capacity = keys_.empty() ? 16 : keys_.size();
    while (capacity < pairs * 2) {
        capacity *= 2;
    }
    if (capacity == keys_.size()) {
        return;
    }
    std::vector<uint64_t> keys = std::exchange(keys_, std::vector<uint64_t>(capacity));
    std::vector<bool> used = std::exchange(used_, std::vector<bool>(capacity, false));
    size_ = 0;
    for (std::size_t slot = 0; slot < keys.size(); ++slot) {
        if (used[slot]) {
            Insert(static_cast<int32_t>(keys[slot] >> 32), static_cast<int32_t>(keys[slot]));
        }
    }
}

RecommendedPairs RecommendedPairs::ReadLog()
{
    RecommendedPairs result;
    result.CatchUp();
    return result;
}

LogReadResult RecommendedPairs::CatchUp(const ExclusiveFile::LockWait& wait)
{
    if (!FileExists(LogFileName)) {
        return {};
    }
    ExclusiveFile file;
    if (!file.Open(LogFileName, ExclusiveFile::Mode::ReadOnly, wait)) {
        // Gone in between counts as missing; anything else is no answer.
        if (file.OpenError() == ENOENT) {
            return {};
        }
        return {LogReadResult::Unreadable, file.OpenError()};
    }
    if (!CatchUpOpen(file)) {
        return {LogReadResult::Unreadable, EIO};
    }
    return {};
}

bool RecommendedPairs::CatchUpOpen(ExclusiveFile& file)
{
    const int64_t size = file.Size();
    if (size < 0) {
        return false;
    }
    const int64_t from = StillHolds(file, position_) ? position_.offset : 0;
    if (from == size) {
        return true; // nothing new: the common case, one small read
    }
    if (from == 0 && size > 0) {
        // Records are at least 28 bytes: no growing while the log is read.
        Reserve(size_ + static_cast<std::size_t>(size / 28) + 1);
    }
    if (file.Seek(from, SEEK_SET) != from) {
        return false;
    }
    LogReader reader(file);
    int64_t lastStart = -1;
    int64_t lastEnd = from;
    for (;;) {
        const int64_t start = from + static_cast<int64_t>(reader.Consumed());
        std::size_t delivered = 0;
        const int32_t own = reader.ReadInt32(&delivered);
        if (delivered == 0) {
            break;
        }
        // A record cut short counts with its ids as read (missing bytes as
        // zero), as WasRecommended takes it; it is read again next time.
        Insert(own, reader.ReadInt32());
        reader.SkipRecordRest();
        const int64_t end = from + static_cast<int64_t>(reader.Consumed());
        if (end > size) {
            break;
        }
        lastStart = start;
        lastEnd = end;
    }
    if (lastStart >= 0) {
        const LogPosition next = PositionAfter(file, lastStart, lastEnd);
        if (!next.known) {
            return false;
        }
        position_ = next;
    } else if (from == 0) {
        position_ = PositionAfter(file, 0, 0);
    }
    return true;
}
