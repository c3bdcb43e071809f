#include "engine/TrackerCopy.h"

#include "db/UnitData.h"
#include "engine/RangeFingerprints.h"
#include "engine/RecommendationScan.h"
#include "engine/SpanSplice.h"
#include "platform/DatabaseError.h"
#include "platform/TZConnection.h"
#include "platform/TZReadOnlyQuery.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <string_view>
#include <utility>

namespace {

// Replaces the ids of the spans with `fresh` (the server's ids of exactly
// those spans), both ascending.
void Splice(std::vector<uint32_t>& ids, const std::vector<uint32_t>& fresh,
            const std::vector<RangeSpan>& spans)
{
    if (spans.size() <= MaxSpansInPlace) {
        auto from = fresh.begin();
        for (const RangeSpan& span : spans) {
            const auto [first, last, high] = RowsInSpan(ids, span);
            const auto to = std::lower_bound(
                from, fresh.end(), high, [](uint32_t id, uint64_t bound) { return id < bound; });
            ReplaceRun(ids, first, last, from, to);
            from = to;
        }
        return;
    }
    std::vector<uint32_t> merged;
    merged.reserve(ids.size() + fresh.size());
    std::copy_if(ids.begin(), ids.end(), std::back_inserter(merged),
                 [&](uint32_t id) { return !InSpans(RangeOf(id), spans); });
    const auto kept = merged.size();
    merged.insert(merged.end(), fresh.begin(), fresh.end());
    std::inplace_merge(merged.begin(), merged.begin() + static_cast<std::ptrdiff_t>(kept),
                       merged.end());
    ids = std::move(merged);
}

bool Contains(const std::vector<uint32_t>& sorted, uint32_t id)
{
    return std::binary_search(sorted.begin(), sorted.end(), id);
}

// Versions are unique within the process, so that lists built by one copy
// are never taken for another's.
uint64_t NextVersion()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}

} // namespace

TrackerCopy::TrackerCopy(TZReadOnlyQuery& query) : query_(query) {}

void TrackerCopy::Forget()
{
    valid_ = false;
    version_ = 0;
    for (int table = 0; table < TrackerTableCount; ++table) {
        ours_[table] = {};
        oursKnown_[table] = false;
        openWriteTicks_[table] = 0;
    }
    bugs_ = {};
    bugTags_ = {};
    tags_ = {};
    users_ = {};
    ownIds_ = {};
    journal_.Forget();
    unknownChanges_ = true;
    changedIds_ = {};
    changedCount_ = 0;
}

void TrackerCopy::Load(TaggedBugList& own, TaggedBugList& all, const std::string& mantisUser)
{
    try {
        Refresh(mantisUser);
    } catch (...) {
        own.Clear();
        all.Clear();
        throw;
    }
    if (own.Source() == version_ && all.Source() == version_) {
        return;
    }
    const uint64_t from = listsVersion_;
    if (!unknownChanges_ && from != 0 && own.Source() == from && all.Source() == from) {
        std::vector<int32_t> changed = PatchLists(own, all);
        own.SetSource(version_);
        all.SetSource(version_);
        own.SetChanges({from, changed});
        all.SetChanges({from, std::move(changed)});
        work_.listsPatched = true;
    } else {
        own.Clear();
        all.Clear();
        BuildLists(own, all);
        own.SetSource(version_);
        all.SetSource(version_);
        work_.listsBuilt = true;
    }
    listsVersion_ = version_;
    unknownChanges_ = false;
    changedIds_.clear();
    changedCount_ = 0;
}

void TrackerCopy::Refresh(const std::string& mantisUser)
{
    TZConnection* connection = query_.Connection();
    if (connection == nullptr) {
        throw DatabaseError(QCoreApplication::translate(
                                "DatabaseError", "Database connection component is not assigned")
                                .toStdString());
    }
    if (!connection->Connected()) {
        connection->Connect();
    }
    work_ = Work{};
    changed_ = false;
    for (std::vector<RangeSpan>& spans : spans_) {
        spans.clear();
    }
    // Read before the snapshot starts: a write between the two is then both
    // in the snapshot and, by its time, looked at again next tick. Read
    // inside, it would show a time whose write the snapshot does not hold.
    const TableTimes times = gateBlind_ ? TableTimes{} : ReadTableTimes(query_);
    try {
        connection->BeginSnapshot();
        const bool newLink = connection->LinkGeneration() != linkGeneration_;
        patchedIds_.clear();
        if (!valid_) {
            ReadEverything();
            ticksSinceExact_ = exactPhase_;
        } else {
            Update(times, newLink);
        }
        std::vector<uint32_t> ownIds = ReadUserIds(query_, mantisUser);
        std::sort(ownIds.begin(), ownIds.end());
        changed_ = changed_ || ownIds != ownIds_;
        std::swap(ownIds, ownIds_);
        NoteChanges(ownIds);
        connection->EndSnapshot();
    } catch (...) {
        connection->AbandonSnapshot();
        Forget();
        throw;
    }
    valid_ = true;
    times_ = times;
    linkGeneration_ = connection->LinkGeneration();
    if (changed_ || version_ == 0) {
        version_ = NextVersion();
    }
}

namespace {

// What one read of the journal names.
struct JournalPlan
{
    std::vector<uint32_t> bugs;      // every bug named, ascending
    bool tagRows = false;            // a tag attached or detached
    std::vector<JournalRow> tagName; // a tag attached or renamed
    // The latest rows' times (with the slack) of any kind, of tags attached
    // or detached, and of tags attached or renamed.
    std::string latest, latestTags, latestNames;
};

JournalPlan PlanOf(const std::vector<JournalRow>& rows)
{
    JournalPlan plan;
    for (const JournalRow& row : rows) {
        plan.bugs.push_back(row.bug);
        plan.latest = std::max(plan.latest, row.slackTime);
        const bool attached = row.type == JournalType::TagAttached;
        if (attached || row.type == JournalType::TagDetached) {
            plan.tagRows = true;
            plan.latestTags = std::max(plan.latestTags, row.slackTime);
        }
        if (attached || row.type == JournalType::TagRenamed) {
            plan.tagName.push_back(row);
            plan.latestNames = std::max(plan.latestNames, row.slackTime);
        }
    }
    std::sort(plan.bugs.begin(), plan.bugs.end());
    plan.bugs.erase(std::unique(plan.bugs.begin(), plan.bugs.end()), plan.bugs.end());
    return plan;
}

} // namespace

void TrackerCopy::Update(const TableTimes& times, bool newLink)
{
    const bool everything = alwaysExact_ || newLink || ++ticksSinceExact_ >= ExactInterval;
    bool moved[TrackerTableCount] = {};
    bool pending[TrackerTableCount] = {};
    bool look[TrackerTableCount] = {};
    bool anyLook = false;
    for (int table = 0; table < TrackerTableCount; ++table) {
        // An unknown time (a restarted server, a table never written since)
        // tells nothing; the new link and the interval cover it.
        moved[table] = times.updated[table] != times_.updated[table];
        if (!moved[table] && openWriteTicks_[table] > 0) {
            --openWriteTicks_[table];
            pending[table] = true;
        }
        look[table] = everything || moved[table] || pending[table] || times_.recent[table];
        anyLook = anyLook || look[table];
    }
    // The journal is read only when a table is to be looked at, or when rows
    // may still come in its gaps: a quiet tick asks nothing more.
    ChangeJournal::News news;
    if (anyLook || journal_.Waiting()) {
        news = journal_.Read(query_);
        work_.journalRead = true;
        work_.journal = news.says;
    }
    const bool told = news.says == ChangeJournal::Says::Changes;
    const bool lost = news.says == ChangeJournal::Says::Lost;
    const JournalPlan plan = PlanOf(news.rows);
    const bool tooMany = plan.bugs.size() > JournalBugLimit;
    // A table's move is the journal's when it names changes of that table
    // and the table was written no later than the latest of them. A write
    // that may still be open (pending) is not, nor a time gone unknown.
    bool explained[TrackerTableCount] = {};
    auto explains = [&](TrackerTable which, bool named, const std::string& latest) {
        const int table = static_cast<int>(which);
        return told && !tooMany && named && !pending[table] &&
               (!moved[table] || (times.updated[table] && *times.updated[table] <= latest));
    };
    explained[static_cast<int>(TrackerTable::Bugs)] =
        explains(TrackerTable::Bugs, !plan.bugs.empty(), plan.latest);
    explained[static_cast<int>(TrackerTable::BugTags)] =
        explains(TrackerTable::BugTags, plan.tagRows, plan.latestTags);
    auto exact = [&](TrackerTable which) {
        const int table = static_cast<int>(which);
        // Too many named: the exact check reads less than the bugs would.
        return everything || lost || (tooMany && which != TrackerTable::Users) ||
               (look[table] && !explained[table]);
    };
    // Bugs, then their tags: the tag names' part looks at the tags as patched.
    for (const TrackerTable table : {TrackerTable::Bugs, TrackerTable::BugTags}) {
        if (exact(table)) {
            Check(table);
        } else if (told) {
            // Each named bug, whatever the kind of its row: a bug reported
            // or changed in a way the journal does not name still is read.
            table == TrackerTable::Bugs ? PatchBugs(plan.bugs) : PatchBugTags(plan.bugs);
        }
    }
    std::vector<uint32_t> tagIds;
    if (told && !tooMany) {
        tagIds = TagsNamedBy(plan.tagName);
    }
    explained[static_cast<int>(TrackerTable::Tags)] =
        explains(TrackerTable::Tags, !tagIds.empty(), plan.latestNames);
    if (exact(TrackerTable::Tags)) {
        Check(TrackerTable::Tags);
    } else if (!tagIds.empty()) {
        RefreshTags(tagIds);
    }
    if (exact(TrackerTable::Users)) {
        Check(TrackerTable::Users);
    }
    for (int table = 0; table < TrackerTableCount; ++table) {
        if (moved[table]) {
            // A time gone unknown stamps no write; a write the journal
            // explains is found there when its transaction commits late.
            openWriteTicks_[table] = times.updated[table] && !explained[table] ? OpenWriteTicks : 0;
        }
    }
    if (everything) {
        ticksSinceExact_ = 0;
    }
}

void TrackerCopy::PatchBugs(const std::vector<uint32_t>& ids)
{
    if (ids.empty()) {
        return;
    }
    const std::vector<BugRow> fresh = ReadBugsOf(query_, ClosedStatus, ids);
    std::vector<uint32_t> changed;
    std::vector<BugRow> gone;
    std::vector<BugRow> come;
    auto from = fresh.begin();
    for (const uint32_t id : ids) {
        const std::size_t k = bugs_.FirstAtLeast(id);
        const bool had = k < bugs_.Size() && bugs_.IdAt(k) == id;
        const bool has = from != fresh.end() && from->id == id;
        const BugRow old = had ? bugs_.At(k) : BugRow{};
        if (had != has || (has && (old.handler != from->handler || old.status != from->status))) {
            changed.push_back(id);
            if (had) {
                gone.push_back(old);
            }
            if (has) {
                come.push_back(*from);
            }
        }
        if (has) {
            ++from;
        }
    }
    if (changed.empty()) {
        return;
    }
    const int index = static_cast<int>(TrackerTable::Bugs);
    if (oursKnown_[index]) {
        FoldRows(ours_[index], gone, -1);
        FoldRows(ours_[index], come, +1);
    }
    bugs_.Replace(changed, come);
    patchedIds_.insert(patchedIds_.end(), changed.begin(), changed.end());
    work_.bugsPatched += changed.size();
    changed_ = true;
}

void TrackerCopy::PatchBugTags(const std::vector<uint32_t>& ids)
{
    if (ids.empty()) {
        return;
    }
    const std::vector<BugTagRow> fresh = ReadBugTagsOf(query_, ids);
    std::vector<uint32_t> changed;
    std::vector<BugTagRow> gone;
    std::vector<BugTagRow> come;
    auto from = fresh.begin();
    for (const uint32_t id : ids) {
        const auto first = from;
        for (; from != fresh.end() && from->bug == id; ++from) {
        }
        const std::size_t k = bugTags_.FirstBugAtLeast(id);
        const bool had = k < bugTags_.Bugs() && bugTags_.BugAt(k) == id;
        const uint32_t* begin = had ? bugTags_.TagsBegin(k) : nullptr;
        const uint32_t* end = had ? bugTags_.TagsEnd(k) : nullptr;
        const bool same =
            std::equal(begin, end, first, from,
                       [](uint32_t tag, const BugTagRow& row) { return tag == row.tag; });
        if (!same) {
            changed.push_back(id);
            for (const uint32_t* tag = begin; tag != end; ++tag) {
                gone.push_back({id, *tag});
            }
            come.insert(come.end(), first, from);
        }
    }
    if (changed.empty()) {
        return;
    }
    const int index = static_cast<int>(TrackerTable::BugTags);
    if (oursKnown_[index]) {
        FoldRows(ours_[index], gone, -1);
        FoldRows(ours_[index], come, +1);
    }
    bugTags_.Replace(changed, come);
    patchedIds_.insert(patchedIds_.end(), changed.begin(), changed.end());
    work_.bugsPatched += changed.size();
    changed_ = true;
}

std::vector<uint32_t> TrackerCopy::TagsNamedBy(const std::vector<JournalRow>& rows) const
{
    std::vector<uint32_t> ids;
    for (const JournalRow& row : rows) {
        const std::size_t k = bugTags_.FirstBugAtLeast(row.bug);
        if (k == bugTags_.Bugs() || bugTags_.BugAt(k) != row.bug) {
            continue;
        }
        for (const uint32_t* tag = bugTags_.TagsBegin(k); tag != bugTags_.TagsEnd(k); ++tag) {
            std::size_t name = tags_.FirstAtLeast(*tag);
            if (name == tags_.Rows() || tags_.IdAt(name) != *tag) {
                // Attached, and new to the copy: made with the attaching.
                if (row.type == JournalType::TagAttached) {
                    ids.push_back(*tag);
                }
                continue;
            }
            for (; row.type == JournalType::TagRenamed && name < tags_.Rows() &&
                   tags_.IdAt(name) == *tag;
                 ++name) {
                if (tags_.NameAt(name) == row.oldValue) {
                    ids.push_back(*tag);
                }
            }
        }
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

void TrackerCopy::RefreshTags(const std::vector<uint32_t>& tagIds)
{
    std::vector<uint32_t> ranges;
    for (const uint32_t id : tagIds) {
        if (ranges.empty() || ranges.back() != RangeOf(id)) {
            ranges.push_back(RangeOf(id));
        }
    }
    const std::vector<RangeSpan> spans = SpansOf(ranges);
    const std::vector<RangeFingerprint> theirs =
        ReadFingerprints(query_, TrackerTable::Tags, spans);
    tags_.Splice(ReadTags(query_, spans), spans);
    // Tag names' fingerprints are always the server's (ReadEverything):
    // those of the spans are replaced by theirs, read in the same snapshot.
    std::vector<RangeFingerprint>& ours = ours_[static_cast<int>(TrackerTable::Tags)];
    ours.erase(std::remove_if(ours.begin(), ours.end(),
                              [&](const RangeFingerprint& fingerprint) {
                                  return InSpans(fingerprint.range, spans);
                              }),
               ours.end());
    const auto kept = ours.size();
    ours.insert(ours.end(), theirs.begin(), theirs.end());
    std::inplace_merge(
        ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(kept), ours.end(),
        [](const RangeFingerprint& a, const RangeFingerprint& b) { return a.range < b.range; });
    std::vector<RangeSpan>& read = spans_[static_cast<int>(TrackerTable::Tags)];
    read.insert(read.end(), spans.begin(), spans.end());
    for (const RangeSpan& span : spans) {
        work_.rangesRead += span.last - span.first + 1;
    }
    changed_ = true;
}

void TrackerCopy::ReadEverything()
{
    work_.fullLoad = true;
    Forget();
    changed_ = true;
    listsVersion_ = 0;
    bugs_ = BugTable(ReadBugs(query_, ClosedStatus));
    bugTags_ = BugTagPairs(ReadBugTags(query_));
    tags_ = TagNames(ReadTags(query_));
    // Tag names are compared as the server stores them: its fingerprints
    // are ours.
    ours_[static_cast<int>(TrackerTable::Tags)] = ReadFingerprints(query_, TrackerTable::Tags);
    oursKnown_[static_cast<int>(TrackerTable::Tags)] = true;
    users_ = ReadUsers(query_);
    // Where the journal stands in this snapshot: what it tells from here on
    // is news to the copy.
    journal_.Start(query_);
}

TrackerCopy::Held TrackerCopy::HeldBytes() const
{
    Held held;
    held.bugs = bugs_.HeldBytes();
    held.bugTags = bugTags_.HeldBytes();
    held.tags = tags_.HeldBytes();
    held.rest =
        (users_.capacity() + ownIds_.capacity() + patchedIds_.capacity()) * sizeof(uint32_t) +
        changedIds_.capacity() * sizeof(changedIds_[0]) + journal_.HeldBytes();
    for (int table = 0; table < TrackerTableCount; ++table) {
        held.rest += ours_[table].capacity() * sizeof(RangeFingerprint) +
                     spans_[table].capacity() * sizeof(RangeSpan);
    }
    return held;
}

const std::vector<RangeFingerprint>& TrackerCopy::OurFingerprints(TrackerTable table)
{
    const int index = static_cast<int>(table);
    if (!oursKnown_[index]) {
        switch (table) {
        case TrackerTable::Bugs:
            ours_[index] = FingerprintsOf(bugs_);
            break;
        case TrackerTable::BugTags:
            ours_[index] = FingerprintsOf(bugTags_);
            break;
        case TrackerTable::Tags:
            // Only the server computes these (see ReadEverything and Check).
            break;
        case TrackerTable::Users:
            ours_[index] = FingerprintsOf(users_);
            break;
        }
        oursKnown_[index] = true;
    }
    return ours_[index];
}

void TrackerCopy::Check(TrackerTable table)
{
    ++work_.tablesChecked;
    work_.checked |= 1u << static_cast<int>(table);
    std::vector<RangeFingerprint> theirs = ReadFingerprints(query_, table);
    const std::vector<RangeSpan> spans = DifferingSpans(OurFingerprints(table), theirs);
    if (spans.empty()) {
        return;
    }
    switch (table) {
    case TrackerTable::Bugs:
        bugs_.Splice(ReadBugs(query_, ClosedStatus, spans), spans);
        break;
    case TrackerTable::BugTags:
        bugTags_.Splice(ReadBugTags(query_, spans), spans);
        break;
    case TrackerTable::Tags:
        tags_.Splice(ReadTags(query_, spans), spans);
        break;
    case TrackerTable::Users:
        Splice(users_, ReadUsers(query_, spans), spans);
        break;
    }
    // Read in the same snapshot as the rows just spliced in, the server's
    // fingerprints now describe the copy.
    const int index = static_cast<int>(table);
    ours_[index] = std::move(theirs);
    changed_ = true;
    spans_[index].insert(spans_[index].end(), spans.begin(), spans.end());
    for (const RangeSpan& span : spans) {
        work_.rangesRead += span.last - span.first + 1;
    }
}

void TrackerCopy::NoteIds(uint32_t first, uint32_t last)
{
    if (unknownChanges_) {
        return;
    }
    changedIds_.emplace_back(first, last);
    changedCount_ += std::size_t{last} - first + 1;
    if (changedCount_ > PatchLimit) {
        unknownChanges_ = true;
        changedIds_.clear();
    }
}

void TrackerCopy::NoteChanges(const std::vector<uint32_t>& oldOwnIds)
{
    if (unknownChanges_) {
        return;
    }
    // Bugs the journal named whose rows changed.
    for (const uint32_t id : patchedIds_) {
        NoteIds(id, id);
    }
    // Bugs and their tags are ranged by bug id: each range read again may
    // hold changed bugs.
    for (const TrackerTable table : {TrackerTable::Bugs, TrackerTable::BugTags}) {
        for (const RangeSpan& span : spans_[static_cast<int>(table)]) {
            const uint64_t last = (uint64_t{span.last} + 1) * RangeSize - 1;
            NoteIds(span.first * RangeSize,
                    static_cast<uint32_t>(std::min<uint64_t>(last, UINT32_MAX)));
        }
    }
    // A tag's names, a user's being one, the user's own ids: every bug of
    // that tag or handler.
    const std::vector<RangeSpan>& tagSpans = spans_[static_cast<int>(TrackerTable::Tags)];
    if (!tagSpans.empty()) {
        bugTags_.EachRow([&](uint32_t bug, uint32_t tag) {
            if (InSpans(RangeOf(tag), tagSpans)) {
                NoteIds(bug, bug);
            }
        });
    }
    std::vector<uint32_t> handlers;
    std::set_symmetric_difference(oldOwnIds.begin(), oldOwnIds.end(), ownIds_.begin(),
                                  ownIds_.end(), std::back_inserter(handlers));
    const std::vector<RangeSpan>& userSpans = spans_[static_cast<int>(TrackerTable::Users)];
    if (!handlers.empty() || !userSpans.empty()) {
        for (std::size_t k = 0; k < bugs_.Size(); ++k) {
            const BugRow bug = bugs_.At(k);
            if (Contains(handlers, bug.handler) || InSpans(RangeOf(bug.handler), userSpans)) {
                NoteIds(bug.id, bug.id);
            }
        }
    }
}

bool TrackerCopy::RowOf(const BugRow& bug, const uint32_t* tags, const uint32_t* tagsEnd,
                        const std::vector<uint32_t>& tagRows, std::string& text, bool& owned) const
{
    if (!Contains(users_, bug.handler)) {
        return false;
    }
    text.assign(1, ' ');
    bool tagged = false;
    for (const uint32_t* id = tags; id != tagsEnd; ++id) {
        std::size_t tag = 0;
        std::size_t end = tags_.Rows();
        if (tagRows.empty()) {
            tag = tags_.FirstAtLeast(*id);
        } else if (std::size_t{*id} + 1 < tagRows.size()) {
            tag = tagRows[*id];
            end = tagRows[*id + 1];
        } else {
            continue; // beyond the highest id: no name
        }
        for (; tag < end && tags_.IdAt(tag) == *id; ++tag) {
            text += tags_.NameAt(tag);
            text += ' ';
            tagged = true;
        }
    }
    owned = tagged && Contains(ownIds_, bug.handler) && bug.status != ClosedStatus;
    return tagged;
}

void TrackerCopy::BuildLists(TaggedBugList& own, TaggedBugList& all) const
{
    // Room for every bug with a tag, each tag at the names' mean length (a
    // row: its key, lengths, the leading space, a name and a space per tag);
    // the store grows past a guess too small, and Trim gives back what a
    // guess too large or the growth left.
    const std::size_t nameBytes = tags_.NameBytes() + tags_.Rows();
    const std::size_t rows = std::min(bugs_.Size(), bugTags_.Bugs());
    const std::size_t keyBytes =
        bugs_.Size() == 0 ? 0 : std::to_string(bugs_.IdAt(bugs_.Size() - 1)).size();
    all.Reserve(rows, rows * (keyBytes + 1) +
                          (tags_.Rows() == 0 ? 0 : bugTags_.Rows() * nameBytes / tags_.Rows()));
    std::size_t bug = 0;
    std::string text;
    char key[16];
    // Every bug's names: looked up by id rather than searched for.
    const std::vector<uint32_t> tagRows = tags_.FirstRowsById();
    for (std::size_t k = 0; k < bugTags_.Bugs(); ++k) {
        const uint32_t id = bugTags_.BugAt(k);
        // Both are by bug id: the bug's row is found by walking on.
        while (bug < bugs_.Size() && bugs_.IdAt(bug) < id) {
            ++bug;
        }
        bool owned = false;
        if (bug < bugs_.Size() && bugs_.IdAt(bug) == id &&
            RowOf(bugs_.At(bug), bugTags_.TagsBegin(k), bugTags_.TagsEnd(k), tagRows, text,
                  owned)) {
            const std::string_view keyText(key, std::to_chars(key, key + sizeof key, id).ptr - key);
            if (owned) {
                own.Append(keyText, text);
            }
            all.Append(keyText, text);
        }
    }
    // Kept until the next tick, and patched there in place.
    own.Trim();
    all.Trim();
}

namespace {

uint32_t IdOfKey(std::string_view key)
{
    uint32_t id = 0;
    std::from_chars(key.data(), key.data() + key.size(), id);
    return id;
}

// The first row of a list (built by id, ascending) whose id is `id` or more;
// Count() + 1 when there is none.
int FirstAtLeast(const TaggedBugList& list, uint32_t id)
{
    int low = 1;
    int high = list.Count() + 1;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (IdOfKey(list.KeyAt(middle)) < id) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

// Sets the rows of `ids` (ascending) to the rows of `fresh` (ascending, a
// row for some of them), noting the ids whose rows changed.
void Patch(TaggedBugList& list, const std::vector<uint32_t>& ids, const TaggedBugList& fresh,
           std::vector<int32_t>& changed)
{
    // Rows whose text alone changes are set in place; rows that come or go
    // take one pass over the list's offsets, none over its text.
    TaggedBugList::Edits edits;
    int next = 1;
    for (const uint32_t id : ids) {
        const int row = FirstAtLeast(list, id);
        const bool had = row <= list.Count() && IdOfKey(list.KeyAt(row)) == id;
        const bool has = next <= fresh.Count() && IdOfKey(fresh.KeyAt(next)) == id;
        if (had && has) {
            if (list.ValueAt(row) != fresh.ValueAt(next)) {
                edits.Set(row, fresh.ValueAt(next));
                changed.push_back(static_cast<int32_t>(id));
            }
        } else if (had) {
            edits.Remove(row);
            changed.push_back(static_cast<int32_t>(id));
        } else if (has) {
            edits.Insert(row, fresh.KeyAt(next), fresh.ValueAt(next));
            changed.push_back(static_cast<int32_t>(id));
        }
        if (has) {
            ++next;
        }
    }
    list.Apply(edits);
}

} // namespace

std::vector<int32_t> TrackerCopy::PatchLists(TaggedBugList& own, TaggedBugList& all) const
{
    // The ids that may have changed: those the lists hold and those the copy
    // holds tagged, in each interval noted.
    std::vector<uint32_t> ids;
    auto add = [&](uint32_t first, uint32_t last) {
        for (const TaggedBugList* list : {&own, &all}) {
            for (int row = FirstAtLeast(*list, first);
                 row <= list->Count() && IdOfKey(list->KeyAt(row)) <= last; ++row) {
                ids.push_back(IdOfKey(list->KeyAt(row)));
            }
        }
        for (std::size_t k = bugTags_.FirstBugAtLeast(first);
             k < bugTags_.Bugs() && bugTags_.BugAt(k) <= last; ++k) {
            ids.push_back(bugTags_.BugAt(k));
        }
    };
    for (const auto& [first, last] : changedIds_) {
        add(first, last);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    TaggedBugList freshOwn;
    TaggedBugList freshAll;
    std::string text;
    for (const uint32_t id : ids) {
        const std::size_t bug = bugs_.FirstAtLeast(id);
        if (bug == bugs_.Size() || bugs_.IdAt(bug) != id) {
            continue;
        }
        const std::size_t k = bugTags_.FirstBugAtLeast(id);
        bool owned = false;
        if (k < bugTags_.Bugs() && bugTags_.BugAt(k) == id &&
            RowOf(bugs_.At(bug), bugTags_.TagsBegin(k), bugTags_.TagsEnd(k), {}, text, owned)) {
            if (owned) {
                freshOwn.Append(std::to_string(id), text);
            }
            freshAll.Append(std::to_string(id), text);
        }
    }
    std::vector<int32_t> changed;
    Patch(own, ids, freshOwn, changed);
    Patch(all, ids, freshAll, changed);
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    return changed;
}

ListsLoader KeptTrackerLoader()
{
    // Shared by every copy of the loader. Made at the first tick, when the
    // data module exists, and made anew for another data module.
    auto copy = std::make_shared<std::unique_ptr<TrackerCopy>>();
    return [copy](TaggedBugList& own, TaggedBugList& all, const std::string& mantisUser) {
        if (DataModule1 == nullptr) {
            throw DatabaseError(
                QCoreApplication::translate("DatabaseError",
                                            "Database connection component is not assigned")
                    .toStdString());
        }
        TZReadOnlyQuery& query = DataModule1->ZReadOnlyQuery1;
        if (!*copy || &(*copy)->Query() != &query) {
            *copy = std::make_unique<TrackerCopy>(query);
            // Each desktop of a team at its own point of the interval.
            (*copy)->SetExactPhase(
                static_cast<int>(std::random_device{}() % TrackerCopy::ExactInterval));
        }
        (*copy)->Load(own, all, mantisUser);
        return LoadFindings{(*copy)->UserFound()};
    };
}
