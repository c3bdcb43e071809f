#pragma once

#include "storage/LogPosition.h"
#include "storage/RecommendationLog.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// The log as a reader that keeps only where each record begins (the list
// window over a big log) sees it: one pass finds the records' offsets, and
// records are read back later by offset, a few at a time.

struct LogOffsets
{
    bool opened = false; // false: no log, or it could not be opened
    // Where each record from the start offset on begins, in file order: a
    // last record cut short included.
    std::vector<int64_t> starts;
    bool torn = false; // the last of `starts` is a record cut short
    // Where to go on from next time: behind the last whole record.
    LogPosition position;
    // False when the offsets were found from the start because `since` no
    // longer held (the log was replaced, cut back or rewritten).
    bool continued = false;
};

// The offsets of the records appended since `since`, or of every record
// when it no longer holds (or is not known yet).
LogOffsets ReadRecordOffsetsSince(const LogPosition& since);

// Which counted texts a reading fills; the others are stepped over.
enum LogTexts : unsigned
{
    NoLogText = 0,
    HandlerNameText = 1,
    HandlerEmailText = 2,
    DateTextText = 4,
    AllLogTexts = 7
};

enum class LogReading
{
    Read,
    Unopenable, // missing, or held by another for longer than the open waits
    Locked,     // held by another: worth trying again soon
    Changed     // no longer the log that `expect` describes
};

// Reads `count` records from `from` (the start of a record) as the log's
// readers yield them (bytes missing at the end read as zero), handing each
// to `each` with the fixed fields and the texts `texts` filled. Only while
// `expect` still holds: offsets found earlier are never read in another log.
LogReading ReadRecordsAt(const LogPosition& expect, int64_t from, std::size_t count, unsigned texts,
                         const std::function<void(const RecommendationRecord&)>& each);

// One field of every record, for a sort that keeps one column's values.
enum class LogField
{
    OwnBugId,
    RecommendedBugId,
    Similarity,
    HandlerName,
    HandlerEmail
};

struct LogFieldValue
{
    int32_t id = 0;        // OwnBugId, RecommendedBugId
    double similarity = 0; // Similarity
    std::string_view text; // HandlerName, HandlerEmail; valid during the call only
};

// As ReadRecordsAt, the field `field` of each record as it would fill it,
// the other fields stepped over and no record built.
LogReading ReadFieldAt(const LogPosition& expect, int64_t from, std::size_t count, LogField field,
                       const std::function<void(const LogFieldValue&)>& each);

// Every field and text of a record, for a pass that looks at all of them (the
// list's filter) without a record built for each; the texts are valid during
// the call only.
struct LogRecordView
{
    int32_t ownBugId = 0;
    int32_t recommendedBugId = 0;
    double similarity = 0;
    std::string_view handlerName;
    std::string_view handlerEmail;
    std::string_view dateText;
};

// As ReadRecordsAt, each record as a view; `each` returns false to stop.
// Without `texts`, the texts are stepped over and left empty.
LogReading ReadRecordViewsAt(const LogPosition& expect, int64_t from, std::size_t count,
                             const std::function<bool(const LogRecordView&)>& each,
                             bool texts = true);
