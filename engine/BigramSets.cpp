/*
 * Turns each list row into a sorted, duplicate-free set of the byte pairs in its text, together
 * with its numeric bug id and a hash of the set. BuildAllRowSets splits the rows among threads,
 * and each thread runs BuildRowSets into a RowSets of its own, so nothing is locked. The parts
 * come back in row order, which InternTable::InternAll relies on when it numbers the rows' sets.
 */
#include "engine/BigramSets.h"

#include "engine/WorkerThreads.h"

#include <QCoreApplication>
#include <charconv>
#include <stdexcept>
#include <system_error>
#include <thread>

// The lists' keys are written by the retrieval as plain decimal text; the
// user's locale must not change how they read.
int32_t BugIdOf(std::string_view key)
{
    int32_t id = 0;
    const char* end = key.data() + key.size();
    const auto [ptr, error] = std::from_chars(key.data(), end, id);
    // Stopping early counts as failure too: "12a" parses as 12 but leaves ptr before end. Empty
    // text fails through error.
    if (error != std::errc() || ptr != end) {
        throw std::runtime_error(
            QCoreApplication::translate("ScanIndex", "Invalid bug id '%1'")
                .arg(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())))
                .toStdString());
    }
    return id;
}

void BuildRowSets(const TaggedBugList& list, int first, int end, RowSets& out,
                  const uint16_t* renumber)
{
    // A text of n bytes gives at most n - 1 codes, so the byte total is enough room.
    std::size_t bytes = 0;
    for (int row = first; row < end; ++row) {
        bytes += list.ValueAt(row).size();
    }
    out.codes.reserve(bytes);
    out.ids.reserve(static_cast<std::size_t>(end - first));
    out.hashes.reserve(static_cast<std::size_t>(end - first));
    out.offsets.reserve(static_cast<std::size_t>(end - first) + 1);
    for (int row = first; row < end; ++row) {
        out.ids.push_back(BugIdOf(list.KeyAt(row)));
        const std::string_view text = list.ValueAt(row);
        const std::size_t begin = out.codes.size();
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        if (renumber == nullptr) {
            // Overlapping pairs, high byte first: " ui " gives 0x2075, 0x7569, 0x6920. Writing p +
            // 1 < size keeps an empty text from wrapping below zero; such a row gets an empty set.
            for (std::size_t p = 0; p + 1 < text.size(); ++p) {
                out.codes.push_back(static_cast<uint16_t>((bytes[p] << 8) | bytes[p + 1]));
            }
        } else {
            for (std::size_t p = 0; p + 1 < text.size(); ++p) {
                out.codes.push_back(renumber[(bytes[p] << 8) | bytes[p + 1]]);
            }
        }
        // Taken only after the appends, which may move the array.
        const auto codes = out.codes.begin() + static_cast<std::ptrdiff_t>(begin);
        const std::size_t count = out.codes.size() - begin;
        // Tag texts are short: insertion sort beats the general sort there.
        if (count <= 48) {
            for (std::size_t k = 1; k < count; ++k) {
                const uint16_t code = codes[static_cast<std::ptrdiff_t>(k)];
                std::size_t at = k;
                for (; at > 0 && codes[static_cast<std::ptrdiff_t>(at - 1)] > code; --at) {
                    codes[static_cast<std::ptrdiff_t>(at)] =
                        codes[static_cast<std::ptrdiff_t>(at - 1)];
                }
                codes[static_cast<std::ptrdiff_t>(at)] = code;
            }
        } else {
            std::sort(codes, out.codes.end());
        }
        out.codes.erase(std::unique(codes, out.codes.end()), out.codes.end());

        // Equal sets must hash equally, so this runs after sorting and removing duplicates.
        uint64_t hash = 0x9E3779B97F4A7C15ull ^ (out.codes.size() - begin);
        for (std::size_t k = begin; k < out.codes.size(); ++k) {
            hash = (hash ^ out.codes[k]) * 0xFF51AFD7ED558CCDull;
            // Multiplying carries bits only upwards; the shift brings high bits down into the half
            // that is kept.
            hash ^= hash >> 29;
        }
        out.hashes.push_back(static_cast<uint32_t>(hash));
        out.offsets.push_back(static_cast<uint32_t>(out.codes.size()));
    }
}

std::vector<RowSets> BuildAllRowSets(const TaggedBugList& list, const uint16_t* renumber)
{
    const int rows = list.Count();
    const unsigned parts = rows < 20000 ? 1u : std::max(1u, std::min(4u, UsableCores()));
    std::vector<RowSets> sets(parts);
    WorkerThreads workers; // joined before `sets` goes, however this ends
    for (unsigned part = 1; part < parts; ++part) {
        workers.Start([&, part] {
            // Rows count from 1: 20000 rows in 4 parts give part 1 the rows [5001, 10001). The
            // 64-bit product cannot overflow.
            BuildRowSets(list, 1 + static_cast<int>(int64_t{rows} * part / parts),
                         1 + static_cast<int>(int64_t{rows} * (part + 1) / parts), sets[part],
                         renumber);
        });
    }
    // The calling thread takes part 0 itself.
    BuildRowSets(list, 1, 1 + static_cast<int>(int64_t{rows} / parts), sets[0], renumber);
    workers.Join();
    return sets;
}
