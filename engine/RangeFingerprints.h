#pragma once

#include "db/TrackerReads.h"
#include "engine/BugTable.h"
#include "engine/BugTagPairs.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Range fingerprints of the copy's numeric rows, computed here exactly as the
// server computes them (ReadFingerprints), so only the server's side travels.
//
// Each row's text is its columns in decimal joined by ','. A range's
// fingerprint is its row count and the sum and the sum of squares of its
// rows' CRC-32s. Sums do not depend on the order in which the server reads
// the rows, so the server sorts nothing (a CRC of the range's text in key
// order cost it twice as much).
//
// CRC-32 is affine: an XOR of per-row CRCs misses every swap of values
// between two rows of equal length, a sum about one in 10^4. The sum and the
// sum of squares together fix any two values: a change that turns rows with
// CRCs {c1, c2} into rows with {c3, c4} keeps both only if {c1, c2} = {c3, c4},
// so a crosswise swap goes unseen only when CRC-32 maps two different texts
// of equal length to one value, a chance of about 2^-32. Any other change of
// a range keeps the count and both sums with a chance of about 2^-32 or less.

uint32_t Crc32(uint32_t crc, const char* data, std::size_t size);

std::vector<RangeFingerprint> FingerprintsOf(const std::vector<BugRow>& rows);
std::vector<RangeFingerprint> FingerprintsOf(const BugTable& rows);
std::vector<RangeFingerprint> FingerprintsOf(const std::vector<BugTagRow>& rows);
std::vector<RangeFingerprint> FingerprintsOf(const BugTagPairs& rows);
std::vector<RangeFingerprint> FingerprintsOf(const std::vector<uint32_t>& userIds);

// Takes rows out of the fingerprints of their ranges (`sign` -1) or puts
// them in (+1), as if the rows had been gone or there when they were
// computed. The sums are exact modulo their width, so taking out what was
// put in leaves them as they were.
void FoldRows(std::vector<RangeFingerprint>& fingerprints, const std::vector<BugRow>& rows,
              int sign);
void FoldRows(std::vector<RangeFingerprint>& fingerprints, const std::vector<BugTagRow>& rows,
              int sign);

// Ascending distinct ranges as maximal runs of consecutive ones.
std::vector<RangeSpan> SpansOf(const std::vector<uint32_t>& ranges);

// The ranges whose fingerprints differ, or that only one side has, as
// maximal runs of consecutive ranges. Both sides by ascending range.
std::vector<RangeSpan> DifferingSpans(const std::vector<RangeFingerprint>& ours,
                                      const std::vector<RangeFingerprint>& theirs);
