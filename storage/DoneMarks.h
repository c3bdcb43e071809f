#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

// The recommendations the user has marked done, in a file of their own beside
// the log ("bugs_recomm.done"), so that the log keeps its layout. The file
// only grows: each mark is the pair's two ids, own bug first, as signed 32-bit
// little-endian integers (8 bytes, no header); a pair written twice is one
// mark. A file that ends inside a mark keeps the marks before it.
class DoneMarks
{
public:
    static constexpr const char* FileName = "bugs_recomm.done";

    // Reads what was appended since the last Load (everything the first
    // time; again from the start when the file shrank). A missing file holds
    // no mark; false when one that is there cannot be read.
    bool Load(const std::string& fileName = FileName);
    bool Contains(int32_t ownBugId, int32_t recommendedBugId) const
    {
        return marks_.count(Key(ownBugId, recommendedBugId)) != 0;
    }
    std::size_t Count() const { return marks_.size(); }

    // Appends the pairs not marked yet, in one write, and knows them; false
    // (nothing known) when the file could not be opened or written.
    bool Mark(const std::vector<std::pair<int32_t, int32_t>>& pairs,
              const std::string& fileName = FileName);

private:
    static uint64_t Key(int32_t own, int32_t other)
    {
        return (uint64_t{static_cast<uint32_t>(own)} << 32) | static_cast<uint32_t>(other);
    }

    std::unordered_set<uint64_t> marks_;
    int64_t readUpTo_ = 0;
};
