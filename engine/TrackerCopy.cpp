#include "engine/TrackerCopy.h"

#include "db/UnitData.h"
#include "engine/RangeFingerprints.h"
#include "engine/RecommendationScan.h"
#include "platform/DatabaseError.h"
#include "platform/TZConnection.h"
#include "platform/TZReadOnlyQuery.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

namespace {

uint32_t KeyOf(const BugRow& row)
{
    return row.id;
}
uint32_t KeyOf(const BugTagRow& row)
{
    return row.bug;
}
uint32_t KeyOf(const TagRow& row)
{
    return row.id;
}
uint32_t KeyOf(uint32_t id)
{
    return id;
}

bool InSpans(uint32_t range, const std::vector<RangeSpan>& spans)
{
    return std::any_of(spans.begin(), spans.end(), [range](const RangeSpan& span) {
        return span.first <= range && range <= span.last;
    });
}

// Replaces the rows of the spans with `fresh` (the server's rows of exactly
// those spans); both sides by key, and the spans never share a key with the
// rows kept, so the merge keeps every row's place.
template <typename Row>
void Splice(std::vector<Row>& rows, std::vector<Row> fresh, const std::vector<RangeSpan>& spans)
{
    std::vector<Row> kept;
    kept.reserve(rows.size());
    for (Row& row : rows) {
        if (!InSpans(RangeOf(KeyOf(row)), spans)) {
            kept.push_back(std::move(row));
        }
    }
    std::vector<Row> merged;
    merged.reserve(kept.size() + fresh.size());
    std::merge(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()),
               std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()),
               std::back_inserter(merged),
               [](const Row& a, const Row& b) { return KeyOf(a) < KeyOf(b); });
    rows = std::move(merged);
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
    own.Clear();
    all.Clear();
    BuildLists(own, all);
    own.SetSource(version_);
    all.SetSource(version_);
    work_.listsBuilt = true;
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
    // Read before the snapshot starts: a write between the two is then both
    // in the snapshot and, by its time, looked at again next tick. Read
    // inside, it would show a time whose write the snapshot does not hold.
    const TableTimes times = gateBlind_ ? TableTimes{} : ReadTableTimes(query_);
    try {
        connection->BeginSnapshot();
        const bool newLink = connection->LinkGeneration() != linkGeneration_;
        if (!valid_) {
            ReadEverything();
            ticksSinceExact_ = 0;
        } else {
            const bool everything = alwaysExact_ || newLink || ++ticksSinceExact_ >= ExactInterval;
            for (int table = 0; table < TrackerTableCount; ++table) {
                // An unknown time (a restarted server, a table never written
                // since) tells nothing; the new link and the interval cover it.
                const bool moved = times.updated[table] != times_.updated[table];
                bool pending = false;
                if (moved) {
                    // A time gone unknown stamps no write.
                    openWriteTicks_[table] = times.updated[table] ? OpenWriteTicks : 0;
                } else if (openWriteTicks_[table] > 0) {
                    --openWriteTicks_[table];
                    pending = true;
                }
                if (everything || moved || pending || times_.recent[table]) {
                    Check(static_cast<TrackerTable>(table));
                }
            }
            if (everything) {
                ticksSinceExact_ = 0;
            }
        }
        std::vector<uint32_t> ownIds = ReadUserIds(query_, mantisUser);
        std::sort(ownIds.begin(), ownIds.end());
        changed_ = changed_ || ownIds != ownIds_;
        ownIds_ = std::move(ownIds);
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

void TrackerCopy::ReadEverything()
{
    work_.fullLoad = true;
    Forget();
    changed_ = true;
    bugs_ = ReadBugs(query_, ClosedStatus);
    bugTags_ = ReadBugTags(query_);
    tags_ = ReadTags(query_);
    // Tag names are compared as the server stores them: its fingerprints
    // are ours.
    ours_[static_cast<int>(TrackerTable::Tags)] = ReadFingerprints(query_, TrackerTable::Tags);
    oursKnown_[static_cast<int>(TrackerTable::Tags)] = true;
    users_ = ReadUsers(query_);
    // The reads above are sized for their transfer; keep only what is used.
    bugs_.shrink_to_fit();
    bugTags_.shrink_to_fit();
    tags_.shrink_to_fit();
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
    std::vector<RangeFingerprint> theirs = ReadFingerprints(query_, table);
    const std::vector<RangeSpan> spans = DifferingSpans(OurFingerprints(table), theirs);
    if (spans.empty()) {
        return;
    }
    switch (table) {
    case TrackerTable::Bugs:
        Splice(bugs_, ReadBugs(query_, ClosedStatus, spans), spans);
        break;
    case TrackerTable::BugTags:
        Splice(bugTags_, ReadBugTags(query_, spans), spans);
        break;
    case TrackerTable::Tags:
        Splice(tags_, ReadTags(query_, spans), spans);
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
    for (const RangeSpan& span : spans) {
        work_.rangesRead += span.last - span.first + 1;
    }
}

void TrackerCopy::BuildLists(TaggedBugList& own, TaggedBugList& all) const
{
    auto bug = bugs_.begin();
    std::string text;
    for (auto pair = bugTags_.begin(); pair != bugTags_.end();) {
        const uint32_t id = pair->bug;
        auto end = pair;
        while (end != bugTags_.end() && end->bug == id) {
            ++end;
        }
        // Both are by bug id: the bug's row is found by walking on.
        while (bug != bugs_.end() && bug->id < id) {
            ++bug;
        }
        if (bug != bugs_.end() && bug->id == id && Contains(users_, bug->handler)) {
            text.assign(1, ' ');
            bool tagged = false;
            for (; pair != end; ++pair) {
                auto tag = std::lower_bound(
                    tags_.begin(), tags_.end(), pair->tag,
                    [](const TagRow& row, uint32_t wanted) { return row.id < wanted; });
                for (; tag != tags_.end() && tag->id == pair->tag; ++tag) {
                    text += tag->name;
                    text += ' ';
                    tagged = true;
                }
            }
            if (tagged) {
                const std::string key = std::to_string(id);
                if (Contains(ownIds_, bug->handler) && bug->status != ClosedStatus) {
                    own.Append(key, text);
                }
                all.Append(key, text);
            }
        }
        pair = end;
    }
}

std::function<void(TaggedBugList& own, TaggedBugList& all, const std::string& mantisUser)>
KeptTrackerLoader()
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
        }
        (*copy)->Load(own, all, mantisUser);
    };
}
