#pragma once

#include "db/TrackerReads.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Range fingerprints of the copy's numeric rows, computed here exactly as the
// server computes them (ReadFingerprints), so only the server's side travels.
//
// A range's text is its rows in key order joined by ';', each row its columns
// in decimal joined by ','. Its fingerprint is the row count and the CRC-32 of
// that text. CRC-32 of a whole ordered text, unlike an XOR or a sum of per-row
// CRCs, sees where in the range a difference lies: values swapped crosswise
// between two rows of equal length leave the same difference d at two places
// p < q, and CRC-32 misses that only when its generator divides
// d(x)·(x^(q-p) + 1). The generator is primitive of degree 32, so it divides
// x^n + 1 only for n a multiple of 2^32 - 1 bits (far beyond a range's text),
// and a nonzero d shorter than 33 bits (any id, handler or status) is never a
// multiple: such swaps are always seen. Any other change of a range goes
// unseen with a chance of about 2^-32.

uint32_t Crc32(uint32_t crc, const char* data, std::size_t size);

std::vector<RangeFingerprint> FingerprintsOf(const std::vector<BugRow>& rows);
std::vector<RangeFingerprint> FingerprintsOf(const std::vector<BugTagRow>& rows);
std::vector<RangeFingerprint> FingerprintsOf(const std::vector<uint32_t>& userIds);

// The ranges whose fingerprints differ, or that only one side has, as
// maximal runs of consecutive ranges. Both sides by ascending range.
std::vector<RangeSpan> DifferingSpans(const std::vector<RangeFingerprint>& ours,
                                      const std::vector<RangeFingerprint>& theirs);
