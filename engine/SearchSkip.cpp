#include "engine/SearchSkip.h"

#include "engine/RangeFingerprints.h"
#include "storage/LogReader.h"

#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace {

// FNV-1a, 64 bits: fast enough for 200,000 rows a tick, and a hash, not a
// guard against a chosen collision (the lists come from the tracker).
uint64_t Mix(uint64_t hash, const std::string& text)
{
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
    // The end of each text, so that ("ab", "c") and ("a", "bc") differ.
    return (hash ^ 0xFF) * 0x100000001b3ULL;
}

uint64_t MixList(uint64_t hash, const TaggedBugList& list)
{
    hash = (hash ^ static_cast<uint64_t>(list.Count())) * 0x100000001b3ULL;
    for (int row = 1; row <= list.Count(); ++row) {
        hash = Mix(Mix(hash, list.KeyAt(row)), list.ValueAt(row));
    }
    return hash;
}

} // namespace

uint64_t SearchSkip::HashLists(const TaggedBugList& own, const TaggedBugList& all)
{
    return MixList(MixList(0xcbf29ce484222325ULL, own), all);
}

SearchSkip::Lists SearchSkip::IdentityOf(const TaggedBugList& own, const TaggedBugList& all)
{
    if (own.Source() != 0 && own.Source() == all.Source()) {
        return {true, own.Source()};
    }
    return {false, HashLists(own, all)};
}

SearchSkip::LogStamp SearchSkip::StampLog(uint64_t size)
{
    LogStamp stamp;
    struct stat status = {};
    if (::stat(LogFileName, &status) != 0) {
        return stamp;
    }
    stamp.exists = true;
    stamp.device = static_cast<uint64_t>(status.st_dev);
    stamp.inode = static_cast<uint64_t>(status.st_ino);
    stamp.size = size == OwnSize ? static_cast<uint64_t>(status.st_size) : size;
    if (stamp.size > static_cast<uint64_t>(status.st_size)) {
        return stamp; // shrunk: the caller sees the smaller file by its own stat
    }
    const uint64_t from = stamp.size > TailBytes ? stamp.size - TailBytes : 0;
    std::vector<char> tail(static_cast<std::size_t>(stamp.size - from));
    std::ifstream in(LogFileName, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    if (!in.read(tail.data(), static_cast<std::streamsize>(tail.size()))) {
        stamp.exists = false; // unreadable now: nothing to rely on
        return stamp;
    }
    stamp.tailCrc = Crc32(0, tail.data(), tail.size());
    return stamp;
}

bool SearchSkip::NothingNewCanQualify(const Lists& lists, double threshold) const
{
    if (!remembered_ || lists != lists_ || threshold < threshold_) {
        return false;
    }
    if (!log_.exists) {
        // A log that appeared since only knows more pairs; one still missing
        // knows as few as then.
        return true;
    }
    struct stat status = {};
    if (::stat(LogFileName, &status) != 0) {
        return false; // gone: every pair it held may qualify again
    }
    if (static_cast<uint64_t>(status.st_dev) != log_.device ||
        static_cast<uint64_t>(status.st_ino) != log_.inode ||
        static_cast<uint64_t>(status.st_size) < log_.size) {
        return false;
    }
    const LogStamp now = StampLog(log_.size);
    return now.exists && now.tailCrc == log_.tailCrc;
}

void SearchSkip::Remember(const Lists& lists, double threshold)
{
    remembered_ = true;
    lists_ = lists;
    threshold_ = threshold;
    log_ = StampLog(OwnSize);
}
