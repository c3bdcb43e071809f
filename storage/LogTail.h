#pragma once

#include "platform/ExclusiveFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A writer killed inside its write can leave the first bytes of a record at
// the end of the log. Appended after such a tail, every later record would be
// read out of step; so an append first finds the end of the last whole record
// and cuts the log back to it.

// The end of the last whole record among the first `size` bytes of `file`,
// walking from `from` (the end of a whole record, or 0). A record is whole
// when its 16 fixed bytes and its three counted texts lie inside `size`; a
// negative count steps over no bytes, as the readers take it. -1 when the
// file cannot be read.
int64_t EndOfWholeRecords(ExclusiveFile& file, int64_t from, int64_t size);

// Where the next record of the open log belongs: the end of its last whole
// record. The end of our own last append is remembered per file (a LogPosition)
// within the process; while that record is still in place there, byte for
// byte, the walk starts behind it, so an append reads only what others added
// since. -1 when the file cannot be read.
int64_t FindAppendOffset(ExclusiveFile& file);

// Cuts the open log `logName` back to `end`, the end of its last whole
// record. The bytes after it are first kept in a new file beside the log
// (see CutFileName), synced before the cut: nothing of the log is ever lost.
// A damaged length (disk damage, a hand edit) looks like a torn tail too, and
// the whole records behind it can usually be found again: those are written
// back behind `end`, so their pairs stay known. Returns where the next record
// belongs; -1, with nothing cut, when the bytes could not be kept.
int64_t CutTail(ExclusiveFile& file, int64_t end, const std::string& logName);

// The name for bytes cut from `logName` at the local time `when`, e.g.
// "bugs_recomm.bug.cut-20261214-154012"; `attempt` > 1 adds "-<attempt>".
std::string CutFileName(const std::string& logName, long when, int attempt);

// Where in `bytes` (after the first byte, which begins the damaged record)
// a run of whole records begins that ends exactly at the end of `bytes`,
// each looking as this program writes them (a similarity from 0 to 1, no
// negative length, a date of 1 to 64 bytes). The earliest such start, or
// npos when there is none.
std::size_t FindRecordsAfterDamage(const std::string& bytes);

// After an append: the open log's last whole record, `record`, lies from
// `start` to `end`.
void RememberAppend(ExclusiveFile& file, int64_t start, int64_t end, const std::string& record);
// After a failed append: walk this log from its start next time.
void ForgetAppend(ExclusiveFile& file);
