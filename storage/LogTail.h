#pragma once

#include "platform/ExclusiveFile.h"

#include <cstdint>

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
// record. The end of our own last append is remembered per file (device and
// inode) within the process; while that record is still in place there, the
// walk starts behind it, so an append reads only what others added since.
// -1 when the file cannot be read.
int64_t FindAppendOffset(ExclusiveFile& file);

// After an append: the open log's last whole record lies from `start` to `end`.
void RememberAppend(ExclusiveFile& file, int64_t start, int64_t end);
// After a failed append: walk this log from its start next time.
void ForgetAppend(ExclusiveFile& file);
