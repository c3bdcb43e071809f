#include "engine/SearchSkip.h"

#include "storage/LogReader.h"

#include <string_view>

namespace {

// FNV-1a, 64 bits: fast enough for 200,000 rows a tick, and a hash, not a
// guard against a chosen collision (the lists come from the tracker).
uint64_t Mix(uint64_t hash, std::string_view text)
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

bool SearchSkip::NothingNewCanQualify(const Lists& lists, double threshold,
                                      const ExclusiveFile::LockWait& wait) const
{
    if (!remembered_ || lists != lists_ || threshold < threshold_) {
        return false;
    }
    if (!log_.known) {
        // Nothing was read then: a log that appeared since only knows more
        // pairs, one still missing knows as few as then.
        return true;
    }
    ExclusiveFile file;
    if (!FileExists(LogFileName) || !file.Open(LogFileName, ExclusiveFile::Mode::ReadOnly, wait)) {
        return false; // gone (every pair it held may qualify again), or no answer
    }
    return StillHolds(file, log_);
}

void SearchSkip::Remember(const Lists& lists, double threshold, const LogPosition& log)
{
    remembered_ = true;
    lists_ = lists;
    threshold_ = threshold;
    log_ = log;
}
