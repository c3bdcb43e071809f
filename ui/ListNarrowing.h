#pragma once

#include "storage/DoneMarks.h"
#include "storage/LogOffsets.h"
#include "storage/LogPosition.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// What narrows the list's rows: the words typed into its filter, whether done
// rows are hidden, and what is known to match the words against.
struct ListNarrowing
{
    QString filter;
    bool hideDone = false;
    std::shared_ptr<const DoneMarks> done;
    // The recommended bugs' summaries known so far.
    std::map<int32_t, std::string> summaries;
};

// The words of a filter, case-folded, as UTF-8; empty for a blank filter.
std::vector<std::string> FilterWords(const QString& filter);

// Whether a record's texts (ids, the similarity as the list shows it, the
// handler's name and e-mail, the date and the summary) hold every word.
bool RecordMatches(const LogRecordView& record, const std::string* summary,
                   const std::vector<std::string>& words, std::string& scratch);

struct NarrowedRows
{
    bool read = false;        // false: the log could not be read (or the pass was stopped)
    std::vector<bool> hidden; // per record, in log order
    std::size_t hiddenCount = 0;
};

// The rows (ascending) of the twins among `count` records from `first`: a
// record whose pair the other way round was logged before it (two of the
// user's own bugs, told both ways by older versions). A filter of pairs seen
// (a few MB) finds the few records that may be one in a pass over the ids,
// and a second such pass tells them apart; false when the log could not be
// read or `stop` was raised.
bool FindTwins(const LogPosition& position, int64_t first, std::size_t count,
               std::vector<int32_t>& twins, const std::atomic<bool>* stop = nullptr);

// One pass over `count` records from `first`: which rows the narrowing hides,
// the `twins` (ascending rows) always. Without words or hidden done rows
// nothing is read.
NarrowedRows NarrowRows(const LogPosition& position, int64_t first, std::size_t count,
                        const ListNarrowing& how, const std::vector<int32_t>& twins,
                        const std::atomic<bool>* stop = nullptr);
