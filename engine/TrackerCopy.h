#pragma once

#include "db/TrackerReads.h"
#include "engine/BugTable.h"
#include "engine/BugTagPairs.h"
#include "engine/ChangeJournal.h"
#include "engine/ListsLoader.h"
#include "engine/TagNames.h"
#include "engine/TaggedBugList.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TZReadOnlyQuery;

// What the two lists depend on, as the tracker held it at the last tick, kept
// compactly between ticks: each bug's handler and status, the (bug, tag) pairs,
// the tag names and which ids are users. Each tick brings it up to date
// inside one consistent read-only snapshot and builds both lists from it in
// memory, with the joins of the retrieval's statements (a bug whose handler is
// no user, or a tag id without a name, drops out; a tag id with two names
// gives both; a NULL key joins nothing, and a bug whose status is NULL is not
// among the user's open bugs, as "status != 90" does not hold for it).
//
// Keeping it current: a cheap gate (each table's update time) tells which
// tables may have changed. Where the tracker's journal of changes
// (ChangeJournal) explains the move, only the bugs it names are read again,
// through the primary keys; otherwise (a direct SQL edit, an import, a
// restored backup, an account that may not read the journal) the table is
// checked exactly, by range fingerprints (RangeFingerprints.h), and only the
// ranges that differ are read again. Every ExactInterval-th tick, and after
// any new link to the server (it may have restarted and forgotten its update
// times), every table is checked exactly. The first tick, and the one after
// a failed tick, read everything.
class TrackerCopy
{
public:
    // Ticks from one exact check of every table to the next: the bound on
    // how late a change that the gate misses is seen. An exact check reads
    // every row of the four tables on the server (about as much as a full
    // load, though it sends only fingerprints), so it is kept to one tick in
    // thirty, half an hour at one tick a minute.
    static constexpr int ExactInterval = 30;

    // Ticks after the one that saw a table's update time move in which the
    // table is still checked. InnoDB stamps the time of a transaction's
    // write and shows it at its commit: a transaction that wrote in the
    // second of the time seen, and was still open then, commits later
    // without moving it. Kept short, as most moves come from edits of
    // columns the lists do not read, which no check can tell from writes
    // still open; a transaction committed later than this is seen at the
    // periodic exact check. A move that the journal explains sets none: a
    // write Mantis records is found in the journal's gaps when it commits.
    static constexpr int OpenWriteTicks = 5;

    // Bugs named by one read of the journal up to which they are read again
    // by id; beyond it (a bulk update, an import through Mantis) the exact
    // check reads less.
    static constexpr std::size_t JournalBugLimit = 4096;

    // Bug ids that may have changed since the lists were last made, up to
    // which the lists are patched row by row rather than built anew. One
    // range read again makes RangeSize of them; a patch costs about a
    // microsecond per id against tens of milliseconds for building both
    // lists of a 200,000-bug tracker, so eight ranges still pay well.
    static constexpr std::size_t PatchLimit = 8 * RangeSize;

    // Reads through `query`, whose connection holds the snapshot.
    explicit TrackerCopy(TZReadOnlyQuery& query);

    // Brings the copy up to date for the Mantis user name (its ids are asked
    // of the server every time, so the server's collation decides who the
    // user is), then fills `own` with the user's tagged bugs that are not
    // closed and `all` with every tagged bug with a handler. Lists that this
    // copy built and that nothing touched since (their Source is the copy's
    // Version) are left as they are when the copy did not change: a quiet
    // tick builds nothing. Lists this copy made at its last Load are
    // patched where they may differ, when that is little (PatchLimit); they
    // then tell what changed (TaggedBugList::ChangesSince). On a failure the
    // copy is forgotten and the failure raised; the lists are then empty.
    void Load(TaggedBugList& own, TaggedBugList& all, const std::string& mantisUser);

    // Whether the last Load found a tracker user of its user name.
    bool UserFound() const { return !ownIds_.empty(); }

    // Changes whenever what the lists are built from changes; never 0, and
    // never the same for two copies of one process.
    uint64_t Version() const { return version_; }

    // Load without building the lists, for a caller that only keeps the copy
    // current (the team benchmark, which measures the server).
    void Refresh(const std::string& mantisUser);

    TZReadOnlyQuery& Query() const { return query_; }

    // Every tick checks every table exactly, as if the gate always said so.
    void SetAlwaysExact(bool always) { alwaysExact_ = always; }
    // The gate sees nothing, as on a server that keeps no update times:
    // changes are then found by the periodic exact check alone.
    void SetGateBlind(bool blind) { gateBlind_ = blind; }
    // The periodic exact check comes this many ticks early (modulo
    // ExactInterval) after a full read, so that the clients of one tracker,
    // started together, spread it over the interval.
    void SetExactPhase(int ticks) { exactPhase_ = ticks % ExactInterval; }
    // The next Load reads everything.
    void Forget();

    // What the last Load did, for tests and benchmarks.
    struct Work
    {
        bool fullLoad = false;
        int tablesChecked = 0;
        unsigned checked = 0; // bit 1 << table of each table checked
        std::size_t rangesRead = 0;
        bool listsBuilt = false;
        bool listsPatched = false;
        bool journalRead = false;
        ChangeJournal::Says journal = ChangeJournal::Says::Nothing;
        std::size_t bugsPatched = 0; // bugs read again as the journal named them
    };
    Work LastWork() const { return work_; }

    // The bytes the copy holds between ticks, by part, for benchmarks.
    struct Held
    {
        std::size_t bugs = 0;
        std::size_t bugTags = 0;
        std::size_t tags = 0;
        std::size_t rest = 0; // users, fingerprints, change notes
    };
    Held HeldBytes() const;

private:
    void ReadEverything();
    // The tables brought up to date on a tick after the first.
    void Update(const TableTimes& times, bool newLink);
    void Check(TrackerTable table);
    // Reads the rows of the bugs again (ascending ids), keeping the
    // fingerprints of the copy's ranges in step.
    void PatchBugs(const std::vector<uint32_t>& ids);
    void PatchBugTags(const std::vector<uint32_t>& ids);
    // The tag ids whose names the journal's rows say may have changed: a
    // renamed tag (its old name, among its bugs' tags) and a tag attached
    // that the copy does not know.
    std::vector<uint32_t> TagsNamedBy(const std::vector<JournalRow>& rows) const;
    // Reads the ranges of the tag ids again, with the server's fingerprints.
    void RefreshTags(const std::vector<uint32_t>& tagIds);
    void BuildLists(TaggedBugList& own, TaggedBugList& all) const;
    // Rebuilds the rows of the ids that may have changed; the ids whose rows
    // did change, ascending.
    std::vector<int32_t> PatchLists(TaggedBugList& own, TaggedBugList& all) const;
    // The text of the bug's row (" tag tag "), false when it is in no list;
    // `owned` when it is in the user's list too. `tags` are its tag ids.
    // `tagRows` is tags_.FirstRowsById(), or empty to search the names.
    bool RowOf(const BugRow& bug, const uint32_t* tags, const uint32_t* tagsEnd,
               const std::vector<uint32_t>& tagRows, std::string& text, bool& owned) const;
    // What may have changed since the lists were made: the ranges read again
    // by this Refresh, noted as bug ids, and ids whose handler's standing changed.
    void NoteChanges(const std::vector<uint32_t>& oldOwnIds);
    void NoteIds(uint32_t first, uint32_t last);
    // ours_ of the table, computed here when not known.
    const std::vector<RangeFingerprint>& OurFingerprints(TrackerTable table);

    TZReadOnlyQuery& query_;
    bool valid_ = false;
    bool alwaysExact_ = false;
    bool gateBlind_ = false;
    int exactPhase_ = 0;
    int ticksSinceExact_ = 0;
    ChangeJournal journal_;
    // Per table, the ticks left in which it is checked since its time moved.
    int openWriteTicks_[TrackerTableCount] = {};
    uint64_t linkGeneration_ = 0;
    TableTimes times_;
    Work work_;
    uint64_t version_ = 0;
    bool changed_ = false; // by the Refresh under way
    // Each table's range fingerprints as they stand for the copy: the
    // server's after a check, computed here when first needed after a full
    // load (the server's for the tag names, which are compared as stored).
    std::vector<RangeFingerprint> ours_[TrackerTableCount];
    bool oursKnown_[TrackerTableCount] = {};

    BugTable bugs_;                // by id
    BugTagPairs bugTags_;          // by (bug, tag)
    TagNames tags_;                // by id, a tag's names in the server's order
    std::vector<uint32_t> users_;  // ids, ascending
    std::vector<uint32_t> ownIds_; // the user's ids, ascending

    // Since the lists were last made (at listsVersion_): the ranges each
    // table read again in this Refresh, and the bug id intervals that may
    // differ; `unknownChanges_` when too many or not known (a full read).
    std::vector<RangeSpan> spans_[TrackerTableCount];
    std::vector<std::pair<uint32_t, uint32_t>> changedIds_;
    std::vector<uint32_t> patchedIds_; // by this Refresh, from the journal
    std::size_t changedCount_ = 0;
    bool unknownChanges_ = true;
    uint64_t listsVersion_ = 0;
};

// A loader for ScanTick that keeps one TrackerCopy from tick to tick, on
// DataModule1's query. (ScanTick gives freed memory back when a tick ends.)
ListsLoader KeptTrackerLoader();
