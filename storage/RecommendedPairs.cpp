#include "storage/RecommendedPairs.h"

#include "platform/ExclusiveFile.h"
#include "storage/LogReader.h"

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
    ExclusiveFile file;
    if (!OpenLogForReading(file)) {
        return result;
    }
    if (const int64_t size = file.Size(); size > 0) {
        // Records are at least 28 bytes: no growing while the log is read.
        result.Reserve(static_cast<std::size_t>(size / 28) + 1);
    }
    LogReader reader(file);
    for (;;) {
        std::size_t delivered = 0;
        const int32_t own = reader.ReadInt32(&delivered);
        if (delivered == 0) {
            break;
        }
        result.Insert(own, reader.ReadInt32());
        reader.SkipRecordRest();
    }
    return result;
}
