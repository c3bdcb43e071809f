#pragma once

#include "engine/TaggedBugList.h"
#include "platform/ExclusiveFile.h"
#include "storage/LogPosition.h"

#include <cstdint>
#include <string>

// Whether a tick's search can find nothing that the last complete tick did
// not already tell: a search finds the pairs of the two lists that reach the
// threshold and that the log does not hold. With the same lists, a threshold
// no lower and a log that has only grown (more pairs known), no pair can
// qualify that did not qualify then, and every one of those was told then.
// So the search is skipped, and the tick only loads.
//
// Only a tick that judged every pair it found is remembered, with the
// highest threshold that judged one: one that ended early (stopped, or a
// failure) or passed a pair over (a log or "mr.cfg" it could not read then)
// left pairs untold, and the next one searches.
// A log that shrank, was replaced (another file under the name) or whose
// last record read then differs now counts as changed (LogPosition).
class SearchSkip
{
public:
    // A 64-bit hash of both lists' keys and values in order.
    static uint64_t HashLists(const TaggedBugList& own, const TaggedBugList& all);

    // What the two lists hold: the version of the kept copy both were built
    // from (no need to read them), or else the hash of their rows.
    struct Lists
    {
        bool fromCopy = false;
        uint64_t value = 0;
        bool operator==(const Lists& other) const
        {
            return fromCopy == other.fromCopy && value == other.value;
        }
        bool operator!=(const Lists& other) const { return !(*this == other); }
    };
    static Lists IdentityOf(const TaggedBugList& own, const TaggedBugList& all);

    // Opens the log as `wait` allows to see whether it still holds what was
    // read then; a log that cannot be opened now counts as changed.
    bool NothingNewCanQualify(const Lists& lists, double threshold,
                              const ExclusiveFile::LockWait& wait = {}) const;
    // The same for the lists a kept copy patched lists of version `from`
    // into: true when only pairs with a row of the changed bugs can qualify
    // now, every other one judged by the remembered tick at JudgedAt() or
    // lower, with a log that has only grown since.
    bool OnlyChangedCanQualify(uint64_t from, double threshold,
                               const ExclusiveFile::LockWait& wait = {}) const
    {
        return from != 0 && NothingNewCanQualify({true, from}, threshold, wait);
    }
    double JudgedAt() const { return threshold_; }
    // After a tick that searched to the end, judged every pair it found at
    // this threshold or a lower one and had nothing to tell; `log` is where
    // its reading of the log stopped.
    void Remember(const Lists& lists, double threshold, const LogPosition& log);
    void Forget() { remembered_ = false; }
    // Whether a search may be skipped at all: a tick was remembered.
    bool Remembers() const { return remembered_; }

private:
    bool remembered_ = false;
    Lists lists_;
    double threshold_ = 0.0;
    LogPosition log_;
};
