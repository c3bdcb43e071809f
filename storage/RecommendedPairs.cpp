#include "storage/RecommendedPairs.h"

#include "platform/ExclusiveFile.h"
#include "storage/LogReader.h"

#include <cerrno>
#include <utility>

bool RecommendedPairs::Contains(int32_t ownBugId, int32_t recommendedBugId) const
{
    const uint64_t key = Key(ownBugId, recommendedBugId);
    if (key == Free) {
        return holdsFreeKey_;
    }
    if (keys_.empty()) {
        return false;
    }
    // The mask wraps the probe round: with 16 slots, 15 is followed by (15 + 1) & 15 = 0. A free
    // slot always exists, so the loop ends.
    for (std::size_t slot = Home(key);; slot = (slot + 1) & (keys_.size() - 1)) {
        const uint64_t held = keys_[slot];
        if (held == key) {
            return true;
        }
        if (held == Free) {
            return false;
        }
    }
}

void RecommendedPairs::Insert(int32_t ownBugId, int32_t recommendedBugId)
{
    const uint64_t key = Key(ownBugId, recommendedBugId);
    if (key == Free) {
        size_ += holdsFreeKey_ ? 0 : 1;
        holdsFreeKey_ = true;
        return;
    }
    // Must come before Home, whose result depends on the table's length.
    Reserve(size_ + 1);
    std::size_t slot = Home(key);
    for (; keys_[slot] != Free; slot = (slot + 1) & (keys_.size() - 1)) {
        if (keys_[slot] == key) {
            return;
        }
    }
    keys_[slot] = key;
    ++size_;
}

void RecommendedPairs::InsertAll(const std::vector<uint64_t>& keys)
{
    // Room for all keys at once, so no Insert below moves the table while slots are being
    // prefetched.
    Reserve(size_ + keys.size());
    // Each insert goes to a slot far from the last: the slots of those a
    // little ahead are fetched meanwhile.
    constexpr std::size_t Ahead = 16;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (k + Ahead < keys.size() && keys[k + Ahead] != Free) {
            __builtin_prefetch(&keys_[Home(keys[k + Ahead])], 1);
        }
        Insert(static_cast<int32_t>(keys[k] >> 32), static_cast<int32_t>(keys[k]));
    }
}

void RecommendedPairs::Reserve(std::size_t pairs)
{
    // At most three quarters full: a probe still meets a free slot within
    // a cache line or two, and a log of 300,000 pairs kept between ticks
    // takes half the memory it took at half full.
    std::size_t capacity = keys_.empty() ? 16 : keys_.size();
    while (capacity / 4 * 3 < pairs) {
        capacity *= 2;
    }
    if (capacity == keys_.size()) {
        return;
    }
    const std::vector<uint64_t> keys = std::exchange(keys_, std::vector<uint64_t>(capacity, Free));
    for (const uint64_t key : keys) {
        if (key != Free) {
            std::size_t slot = Home(key);
            while (keys_[slot] != Free) {
                slot = (slot + 1) & (keys_.size() - 1);
            }
            keys_[slot] = key;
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
    if (file.Seek(from, SEEK_SET) != from) {
        return false;
    }
    LogReader reader(file);
    // Records are at least 28 bytes: no growing while the log is read. The
    // table is sized by the pairs read (InsertAll), not by this bound, which
    // is several times their number when the texts are long.
    std::vector<uint64_t> read;
    read.reserve(static_cast<std::size_t>((size - from) / 28) + 1);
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
        read.push_back(Key(own, reader.ReadInt32()));
        reader.SkipRecordRest();
        const int64_t end = from + static_cast<int64_t>(reader.Consumed());
        if (end > size) {
            break;
        }
        lastStart = start;
        lastEnd = end;
    }
    InsertAll(read);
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
