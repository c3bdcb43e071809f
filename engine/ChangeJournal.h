#pragma once

#include "db/TrackerReads.h"

#include <cstdint>
#include <vector>

class TZReadOnlyQuery;

// The tracker's own journal of changes (mantis_bug_history_table), read on
// from where the last read ended through its primary key, at a cost that
// grows with the changes, not with the tracker.
//
// An id is given at the write and seen at the commit: a transaction that
// commits late shows its row behind ids already read. The ids skipped by a
// read are remembered as gaps and looked at again for a while; a row that
// comes later still is found by the periodic exact check, as any change
// made around Mantis is.
class ChangeJournal
{
public:
    // Ids below the newest that a start takes for gaps: writes open then.
    static constexpr int LookBack = 256;
    // Reads that look at a gap again, and the gaps kept at most.
    static constexpr int GapReads = 30;
    static constexpr std::size_t MaxGaps = 1024;

    enum class Says
    {
        // The account may not read the journal, or it has just been found:
        // it tells nothing of the time since the last read.
        Nothing,
        // The rows are every change Mantis recorded since the last read
        // (the late ones in its gaps included).
        Changes,
        // The journal lost its thread: the last row seen is gone or other
        // (emptied, pruned from the top, restored, its bug deleted). Any
        // table may have changed.
        Lost,
    };
    struct News
    {
        Says says = Says::Nothing;
        std::vector<JournalRow> rows; // ascending ids
    };

    // Inside the snapshot of a full load: where the journal stands.
    void Start(TZReadOnlyQuery& query);
    // Inside a tick's snapshot: what came since the last read.
    News Read(TZReadOnlyQuery& query);
    // Rows may still come in gaps: worth a read even when no table moved.
    bool Waiting() const { return !gaps_.empty(); }
    // The account could read it at the last try.
    bool Readable() const { return readable_; }
    void Forget();

    std::size_t HeldBytes() const { return gaps_.capacity() * sizeof(Gap); }

private:
    struct Gap
    {
        uint32_t id = 0;
        int reads = 0; // left
    };
    // Notes the ids below `below` and above last_ that `rows` lack as gaps.
    void NoteGaps(const std::vector<JournalRow>& rows, uint32_t below);

    bool started_ = false;
    bool readable_ = false;
    uint32_t last_ = 0; // the newest id seen; 0: none
    JournalRow lastRow_;
    std::vector<Gap> gaps_; // ascending ids
};
