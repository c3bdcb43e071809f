#pragma once

#include "storage/LogPosition.h"
#include "storage/RecommendationLog.h"

#include <cstdint>
#include <sys/types.h>
#include <vector>

// The log read from a given record on, for a reader that keeps what it read
// and later only wants what was appended since (the list window).
struct LogRecords
{
    bool opened = false; // false: no log, or it could not be opened
    dev_t device = 0;    // the file's identity, to notice a replaced log
    ino_t inode = 0;
    int64_t size = 0;
    // Every record from the start offset on, in file order, as
    // ReadRecommendations yields them: a last record cut short included.
    std::vector<RecommendationRecord> records;
    // Where the last whole record ends; a cut-short record after it is the
    // last one in `records` (torn == true), to be read again once complete.
    int64_t wholeEnd = 0;
    bool torn = false;
    // Where to go on from next time: behind the last whole record.
    LogPosition position;
    // False when the records were read from the start because `since` no
    // longer held (the log was replaced, cut back or rewritten).
    bool continued = false;
};

// `offset` must be 0 or the end of a whole record.
LogRecords ReadRecommendationsFrom(int64_t offset);
// The records appended since `since`, or every record when it no longer
// holds (or is not known yet).
LogRecords ReadRecommendationsSince(const LogPosition& since);
