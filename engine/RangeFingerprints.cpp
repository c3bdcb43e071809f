/*
 * Reduces rows to one fingerprint per key range, so two copies of a table can be compared without
 * sending the rows. A row is written as decimal text, its CRC-32 is taken, and the count, sum and
 * sum of squares of its range grow by it. The FingerprintsOf overloads do this in one pass through
 * RangeFolder, which needs rows grouped by ascending range. FoldRows instead adjusts a finished
 * list in place, and must build the same row text for the sums to stay comparable. DifferingSpans
 * then merges two such lists and hands the ranges that disagree to SpansOf.
 */
#include "engine/RangeFingerprints.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

// The reflected table of the CRC-32 of zlib and of the server's CRC32().
const std::array<uint32_t, 256> CrcTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            // One step drops the lowest bit and XORs in the polynomial if that bit was 1. For n =
            // 128, seven steps only shift it down to 1, and the eighth gives 0xEDB88320.
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}();

// Walks rows in key order and adds each row's CRC to its range's fingerprint.
class RangeFolder
{
public:
    // `text` is the row's text, `range` the range of its key.
    void Add(uint32_t range, const char* text, std::size_t size)
    {
        // Without open_, a first row whose range equals the value current_ starts with would never
        // open an entry. A range that came back after another one would get a second entry, hence
        // the need for key order.
        if (!open_ || range != current_.range) {
            Flush();
            open_ = true;
            current_ = RangeFingerprint{range, 0, 0, 0};
        }
        const uint64_t crc = Crc32(0, text, size);
        ++current_.rows;
        current_.sum += crc;
        // The CRC is below 2^32, so its square fits 64 bits and widening afterwards loses nothing;
        // the running sum is what needs more.
        current_.squares += static_cast<unsigned __int128>(crc * crc);
    }
    // Closes the last range, which no following row does. The result is moved out, so a folder
    // serves one pass; without rows it is empty.
    std::vector<RangeFingerprint> Finish()
    {
        Flush();
        return std::move(done_);
    }

private:
    void Flush()
    {
        if (open_) {
            done_.push_back(current_);
            open_ = false;
        }
    }

    bool open_ = false;
    RangeFingerprint current_;
    std::vector<RangeFingerprint> done_;
};

// Appends the decimal text of each number, joined by ','.
template <typename... Numbers> std::size_t RowText(char* out, Numbers... numbers)
{
    char* at = out;
    bool first = true;
    for (const int64_t number : {static_cast<int64_t>(numbers)...}) {
        if (!first) {
            *at++ = ',';
        }
        first = false;
        // No terminator is written, so callers use the returned length: 12, 0, 50 gives "12,0,50"
        // and 7. A 64-bit number takes at most 20 characters, so a third one starts at offset 42
        // or earlier and its limit of 24 stays within the callers' 80 bytes.
        at = std::to_chars(at, at + 24, number).ptr;
    }
    return static_cast<std::size_t>(at - out);
}

} // namespace

// Inverting on entry and exit lets a result be passed back in as `crc` to continue over more data;
// 0 starts afresh, and size 0 returns `crc` unchanged.
uint32_t Crc32(uint32_t crc, const char* data, std::size_t size)
{
    crc = ~crc;
    for (std::size_t k = 0; k < size; ++k) {
        crc = CrcTable[(crc ^ static_cast<unsigned char>(data[k])) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

std::vector<RangeFingerprint> FingerprintsOf(const std::vector<BugRow>& rows)
{
    RangeFolder folder;
    char text[80];
    for (const BugRow& row : rows) {
        folder.Add(RangeOf(row.id), text, RowText(text, row.id, row.handler, row.status));
    }
    return folder.Finish();
}

// Must write the same columns in the same order as the BugRow vector overload, or equal rows would
// give different fingerprints.
std::vector<RangeFingerprint> FingerprintsOf(const BugTable& rows)
{
    RangeFolder folder;
    char text[80];
    for (std::size_t k = 0; k < rows.Size(); ++k) {
        const BugRow row = rows.At(k);
        folder.Add(RangeOf(row.id), text, RowText(text, row.id, row.handler, row.status));
    }
    return folder.Finish();
}

std::vector<RangeFingerprint> FingerprintsOf(const std::vector<BugTagRow>& rows)
{
    RangeFolder folder;
    char text[80];
    for (const BugTagRow& row : rows) {
        folder.Add(RangeOf(row.bug), text, RowText(text, row.bug, row.tag));
    }
    return folder.Finish();
}

// The range comes from the bug alone, so all tags of a bug count towards one range.
std::vector<RangeFingerprint> FingerprintsOf(const BugTagPairs& rows)
{
    RangeFolder folder;
    char text[80];
    rows.EachRow([&](uint32_t bug, uint32_t tag) {
        folder.Add(RangeOf(bug), text, RowText(text, bug, tag));
    });
    return folder.Finish();
}

std::vector<RangeFingerprint> FingerprintsOf(const std::vector<uint32_t>& userIds)
{
    RangeFolder folder;
    char text[80];
    for (const uint32_t id : userIds) {
        folder.Add(RangeOf(id), text, RowText(text, id));
    }
    return folder.Finish();
}

namespace {

void FoldRow(std::vector<RangeFingerprint>& fingerprints, uint32_t range, const char* text,
             std::size_t size, int sign)
{
    // The binary search relies on ascending ranges, and inserting a missing range at the found
    // place keeps that order.
    auto at = std::lower_bound(
        fingerprints.begin(), fingerprints.end(), range,
        [](const RangeFingerprint& fingerprint, uint32_t r) { return fingerprint.range < r; });
    if (at == fingerprints.end() || at->range != range) {
        at = fingerprints.insert(at, RangeFingerprint{range, 0, 0, 0});
    }
    const uint64_t crc = Crc32(0, text, size);
    const auto square = static_cast<unsigned __int128>(crc * crc);
    if (sign > 0) {
        ++at->rows;
        at->sum += crc;
        at->squares += square;
    } else {
        --at->rows;
        at->sum -= crc;
        at->squares -= square;
    }
    // The server lists no range without rows.
    if (at->rows == 0) {
        fingerprints.erase(at);
    }
}

} // namespace

void FoldRows(std::vector<RangeFingerprint>& fingerprints, const std::vector<BugRow>& rows,
              int sign)
{
    char text[80];
    for (const BugRow& row : rows) {
        FoldRow(fingerprints, RangeOf(row.id), text, RowText(text, row.id, row.handler, row.status),
                sign);
    }
}

void FoldRows(std::vector<RangeFingerprint>& fingerprints, const std::vector<BugTagRow>& rows,
              int sign)
{
    char text[80];
    for (const BugTagRow& row : rows) {
        FoldRow(fingerprints, RangeOf(row.bug), text, RowText(text, row.bug, row.tag), sign);
    }
}

std::vector<RangeSpan> DifferingSpans(const std::vector<RangeFingerprint>& ours,
                                      const std::vector<RangeFingerprint>& theirs)
{
    std::vector<uint32_t> ranges;
    std::size_t a = 0;
    std::size_t b = 0;
    while (a < ours.size() || b < theirs.size()) {
        if (b == theirs.size() || (a < ours.size() && ours[a].range < theirs[b].range)) {
            ranges.push_back(ours[a++].range);
        } else if (a == ours.size() || theirs[b].range < ours[a].range) {
            ranges.push_back(theirs[b++].range);
        } else {
            // Ranges 1, 2, 4 against 2, 3, 4, with 2 equal and 4 different, collect 1, 3, 4 and
            // end as the spans 1-1 and 3-4.
            if (!(ours[a] == theirs[b])) {
                ranges.push_back(ours[a].range);
            }
            ++a;
            ++b;
        }
    }
    return SpansOf(ranges);
}

std::vector<RangeSpan> SpansOf(const std::vector<uint32_t>& ranges)
{
    std::vector<RangeSpan> spans;
    for (const uint32_t range : ranges) {
        // 3, 4, 5, 9 becomes 3-5 and 9-9. A repeated range would start a span of its own, so the
        // input must be distinct.
        if (!spans.empty() && spans.back().last + 1 == range) {
            spans.back().last = range;
        } else {
            spans.push_back({range, range});
        }
    }
    return spans;
}
