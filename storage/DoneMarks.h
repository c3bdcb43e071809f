#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class ExclusiveFile;

// The recommendations the user has marked done, in a file of their own beside
// the log ("bugs_recomm.done"), so that the log keeps its layout. The file
// only grows: each record is the pair's two ids, own bug first, as signed
// 32-bit little-endian integers (8 bytes, no header), and flips the pair's
// mark, so that a pair written an odd number of times is done and one written
// an even number of times is not (marked done, then not done again). A file
// that ends inside a record keeps the records before it.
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

    // Marks the pairs done (Mark) or not done (Unmark): appends, in one
    // write, a record for each pair whose mark changes, after reading what
    // other programs appended meanwhile; false (nothing known) when the file
    // could not be opened, read or written.
    bool Mark(const std::vector<std::pair<int32_t, int32_t>>& pairs,
              const std::string& fileName = FileName)
    {
        return SetMarks(pairs, true, fileName);
    }
    bool Unmark(const std::vector<std::pair<int32_t, int32_t>>& pairs,
                const std::string& fileName = FileName)
    {
        return SetMarks(pairs, false, fileName);
    }

private:
    static uint64_t Key(int32_t own, int32_t other)
    {
        return (uint64_t{static_cast<uint32_t>(own)} << 32) | static_cast<uint32_t>(other);
    }
    bool SetMarks(const std::vector<std::pair<int32_t, int32_t>>& pairs, bool done,
                  const std::string& fileName);
    // Reads the whole records after readUpTo_ of an open file; the size of
    // what it holds as whole records, or -1.
    int64_t CatchUp(ExclusiveFile& file);

    std::unordered_set<uint64_t> marks_;
    int64_t readUpTo_ = 0;
};
