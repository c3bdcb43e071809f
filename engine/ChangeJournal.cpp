#include "engine/ChangeJournal.h"

#include "platform/DatabaseError.h"
#include "platform/TZReadOnlyQuery.h"

#include <algorithm>

namespace {

// What the server says to an account without rights on the journal, or on a
// tracker that has none: the journal is then left to the exact checks.
bool IsUnreadable(const DatabaseError& error)
{
    switch (error.Code()) {
    case 1142: // SELECT command denied for the table
    case 1143: // for a column
    case 1146: // no such table
    case 1054: // no such column
        return true;
    default:
        return false;
    }
}

bool SameRow(const JournalRow& a, const JournalRow& b)
{
    return a.id == b.id && a.bug == b.bug && a.type == b.type && a.field == b.field &&
           a.oldValue == b.oldValue && a.slackTime == b.slackTime;
}

} // namespace

void ChangeJournal::Forget()
{
    *this = ChangeJournal();
}

void ChangeJournal::Start(TZReadOnlyQuery& query)
{
    started_ = true;
    readable_ = false;
    last_ = 0;
    lastRow_ = {};
    gaps_.clear();
    std::vector<JournalRow> head;
    try {
        head = ReadJournalHead(query, LookBack);
    } catch (const DatabaseError& error) {
        if (!IsUnreadable(error)) {
            throw;
        }
        return;
    }
    readable_ = true;
    if (head.empty()) {
        return;
    }
    std::reverse(head.begin(), head.end());
    last_ = head.front().id;
    NoteGaps(head, head.back().id);
    last_ = head.back().id;
    lastRow_ = head.back();
}

ChangeJournal::News ChangeJournal::Read(TZReadOnlyQuery& query)
{
    News news;
    if (!started_ || !readable_) {
        // Found (again): it tells from now on.
        Start(query);
        return news;
    }
    std::vector<uint32_t> gapIds;
    gapIds.reserve(gaps_.size());
    for (const Gap& gap : gaps_) {
        gapIds.push_back(gap.id);
    }
    std::vector<JournalRow> rows;
    try {
        // From the last row seen on, which must still be there as it was.
        rows = ReadJournal(query, last_, gapIds);
    } catch (const DatabaseError& error) {
        if (!IsUnreadable(error)) {
            throw;
        }
        started_ = false;
        readable_ = false;
        return news;
    }
    if (last_ != 0) {
        const auto seen = std::find_if(rows.begin(), rows.end(),
                                       [&](const JournalRow& row) { return row.id == last_; });
        if (seen == rows.end() || !SameRow(*seen, lastRow_)) {
            Start(query);
            news.says = readable_ ? Says::Lost : Says::Nothing;
            return news;
        }
        rows.erase(seen);
    }
    // Late rows fill their gaps; gaps not filled wait one read less.
    std::vector<JournalRow> fresh;
    for (const JournalRow& row : rows) {
        if (row.id < last_) {
            gaps_.erase(std::remove_if(gaps_.begin(), gaps_.end(),
                                       [&](const Gap& gap) { return gap.id == row.id; }),
                        gaps_.end());
        } else {
            fresh.push_back(row);
        }
    }
    for (Gap& gap : gaps_) {
        --gap.reads;
    }
    gaps_.erase(
        std::remove_if(gaps_.begin(), gaps_.end(), [](const Gap& gap) { return gap.reads <= 0; }),
        gaps_.end());
    if (!fresh.empty()) {
        NoteGaps(fresh, fresh.back().id);
        last_ = fresh.back().id;
        lastRow_ = fresh.back();
    }
    news.says = Says::Changes;
    news.rows = std::move(rows);
    return news;
}

void ChangeJournal::NoteGaps(const std::vector<JournalRow>& rows, uint32_t below)
{
    // Of a long run of missing ids (ids skipped on purpose, as a cluster of
    // servers does) only the last MaxGaps can be kept.
    uint64_t expected = uint64_t{last_} + 1;
    for (const JournalRow& row : rows) {
        if (row.id > below) {
            break;
        }
        if (row.id > expected) {
            const uint64_t from = std::max<uint64_t>(
                expected, uint64_t{row.id} - std::min<uint64_t>(row.id, MaxGaps));
            for (uint64_t id = from; id < row.id; ++id) {
                gaps_.push_back({static_cast<uint32_t>(id), GapReads});
            }
        }
        expected = std::max<uint64_t>(expected, uint64_t{row.id} + 1);
    }
    if (gaps_.size() > MaxGaps) {
        gaps_.erase(gaps_.begin(),
                    gaps_.begin() + static_cast<std::ptrdiff_t>(gaps_.size() - MaxGaps));
    }
}
