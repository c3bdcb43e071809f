/*
 * Works out which rows of a log's list stay hidden. FindTwins goes through the ids to find
 * mirrored pairs, and NarrowRows adds to those rows the done ones and those that RecordMatches
 * turns down for a filter word. Both walk the records through ReadRecordViewsAt, look at the stop
 * flag once every 4096 rows and count the rows handed over, so a pass that was cut short is
 * reported as failed. Filter words and record texts are both case-folded to UTF-8, which lets the
 * match be a plain byte search.
 */
#include "ui/ListNarrowing.h"

#include "platform/LocaleText.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace {

// The casts to unsigned keep a negative id from spreading its sign into the other half: own 5 and
// other -1 give 0x00000005FFFFFFFF. Swapping the halves gives the key of the mirrored pair.
uint64_t PairKey(int32_t own, int32_t other)
{
    return (uint64_t{static_cast<uint32_t>(own)} << 32) | static_cast<uint32_t>(other);
}

// Appends a text case-folded: ASCII at once, anything else through Qt.
void AppendFolded(std::string& out, std::string_view text)
{
    // Kept so that a non-ASCII byte met midway can drop the part already written and fold the
    // whole text again, leaving what `out` held before.
    const std::size_t start = out.size();
    out.resize(start + text.size());
    char* to = out.data() + start;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            out.resize(start);
            out += QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                       .toCaseFolded()
                       .toStdString();
            return;
        }
        *to++ = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
}

void AppendNumber(std::string& out, int32_t number)
{
    // The longest value, -2147483648, takes 11 characters, so the conversion always fits.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

// A word that can be part of a bug id ("12", "-3").
bool MayBeId(const std::string& word)
{
    return std::all_of(word.begin(), word.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

// A word that can be part of a similarity as shown ("80", "8,5", "%").
bool MayBeFigure(const std::string& word)
{
    return std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '%';
    });
}

} // namespace

std::vector<std::string> FilterWords(const QString& filter)
{
    std::vector<std::string> words;
    for (const QString& word : filter.toCaseFolded().split(QChar(' '), Qt::SkipEmptyParts)) {
        // The split cuts at spaces only; a word made of nothing but a tab is trimmed to nothing
        // and dropped.
        const QString trimmed = word.trimmed();
        if (!trimmed.isEmpty()) {
            words.push_back(trimmed.toStdString());
        }
    }
    return words;
}

bool RecordMatches(const LogRecordView& record, const std::string* summary,
                   const std::vector<std::string>& words, std::string& scratch)
{
    if (words.empty()) {
        return true;
    }
    // The texts one after the other, kept apart so that no word matches
    // across two of them.
    scratch.clear();
    // The ids are written out only if some word could be found in them, which saves the work for
    // words with letters. A word such as "12" passes this test and the next, so it is looked for
    // in the ids and the similarity alike.
    if (std::any_of(words.begin(), words.end(), MayBeId)) {
        AppendNumber(scratch, record.ownBugId);
        scratch.push_back('\n');
        AppendNumber(scratch, record.recommendedBugId);
        scratch.push_back('\n');
    }
    if (std::any_of(words.begin(), words.end(), MayBeFigure)) {
        scratch += RoundedPercentText(record.similarity, 0.0);
        scratch.push_back('\n');
    }
    AppendFolded(scratch, record.handlerName);
    scratch.push_back('\n');
    AppendFolded(scratch, record.handlerEmail);
    scratch.push_back('\n');
    AppendFolded(scratch, record.dateText);
    // Without a known summary, a word that occurs only there counts as missing and the record does
    // not match.
    if (summary != nullptr) {
        scratch.push_back('\n');
        AppendFolded(scratch, *summary);
    }
    // Words match anywhere inside a text: "ann" finds "joanna".
    return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
        return scratch.find(word) != std::string::npos;
    });
}

bool FindTwins(const LogPosition& position, int64_t first, std::size_t count,
               std::vector<int32_t>& twins, const std::atomic<bool>* stop)
{
    twins.clear();
    // Pairs seen, by a hash into 2^25 bits: a record whose mirror's bit is set
    // may be a twin; a set bit may also be another pair's (about 3 in 100 at
    // a million records), which the second pass tells apart.
    constexpr unsigned Bits = 25;
    // 2^19 words of 64 bits, 4 MiB in all, whatever the number of records.
    std::vector<uint64_t> seen(std::size_t{1} << (Bits - 6), 0);
    const auto slot = [](uint64_t key) {
        // The top 25 bits of the product give a slot below 2^25. Its upper part picks the word in
        // `seen`, its low 6 bits the bit in that word.
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - Bits));
    };
    std::vector<std::pair<int32_t, uint64_t>> candidates; // row, mirror
    int32_t row = 0;
    bool stopped = false;
    // One pass with both ids: the reader hands the own id, then the other.
    const auto pass = [&](const std::function<void(int32_t row, uint64_t key)>& onPair) {
        row = 0;
        // A pass counts only if the reader succeeded, nobody stopped it and exactly `count`
        // records came.
        return ReadRecordViewsAt(
                   position, first, count,
                   [&](const LogRecordView& r) {
                       if (stop != nullptr && (row & 0xFFF) == 0 &&
                           stop->load(std::memory_order_relaxed)) {
                           stopped = true;
                           return false;
                       }
                       onPair(row++, PairKey(r.ownBugId, r.recommendedBugId));
                       return true;
                   },
                   false) == LogReading::Read &&
               !stopped && static_cast<std::size_t>(row) == count;
    };
    const bool read = pass([&](int32_t at, uint64_t key) {
        const uint64_t mirror = (key << 32) | (key >> 32);
        const std::size_t m = slot(mirror);
        // A bug paired with itself is its own mirror and must not count as its own twin. The
        // look-up comes before this record's bit is set, so it sees earlier records only.
        if (mirror != key && (seen[m >> 6] >> (m & 63) & 1) != 0) {
            candidates.emplace_back(at, mirror);
        }
        const std::size_t k = slot(key);
        seen[k >> 6] |= uint64_t{1} << (k & 63);
    });
    seen = {};
    if (!read) {
        return false;
    }
    if (candidates.empty()) {
        return true;
    }
    // Where each candidate's mirror was first logged.
    std::unordered_map<uint64_t, int32_t> firstRow;
    for (const auto& [at, mirror] : candidates) {
        // INT32_MAX stands for a mirror not met yet; the second pass replaces it once, with the
        // first row that has exactly this key.
        firstRow.emplace(mirror, INT32_MAX);
    }
    if (!pass([&](int32_t at, uint64_t key) {
            if (const auto found = firstRow.find(key);
                found != firstRow.end() && found->second == INT32_MAX) {
                found->second = at;
            }
        })) {
        return false;
    }
    for (const auto& [at, mirror] : candidates) {
        // With (5,9) in row 0, (9,5) in row 1 and (5,9) again in row 2, rows 1 and 2 are twins and
        // row 0 is not. A candidate raised by another pair's bit finds INT32_MAX or a later row
        // here and is dropped. Candidates were gathered in row order, so `twins` comes out
        // ascending.
        if (firstRow[mirror] < at) {
            twins.push_back(at);
        }
    }
    return true;
}

NarrowedRows NarrowRows(const LogPosition& position, int64_t first, std::size_t count,
                        const ListNarrowing& how, const std::vector<int32_t>& twins,
                        const std::atomic<bool>* stop)
{
    NarrowedRows result;
    const std::vector<std::string> words = FilterWords(how.filter);
    result.hidden.assign(count, false);
    for (const int32_t row : twins) {
        if (row >= 0 && static_cast<std::size_t>(row) < count) {
            result.hidden[static_cast<std::size_t>(row)] = true;
        }
    }
    // With no marks at all, hiding done rows would hide nothing, so it alone does not cause a
    // read.
    const bool hideDone = how.hideDone && how.done != nullptr && how.done->Count() > 0;
    if (hideDone || !words.empty()) {
        std::string scratch;
        std::size_t row = 0;
        bool stopped = false;
        const LogReading read =
            ReadRecordViewsAt(position, first, count, [&](const LogRecordView& r) {
                if (stop != nullptr && (row & 0xFFF) == 0 &&
                    stop->load(std::memory_order_relaxed)) {
                    stopped = true;
                    return false;
                }
                // The done marks are asked first; a row they hide needs no text search.
                bool hide = hideDone && how.done->Contains(r.ownBugId, r.recommendedBugId);
                if (!hide && !words.empty()) {
                    const auto summary = how.summaries.find(r.recommendedBugId);
                    hide = !RecordMatches(
                        r, summary != how.summaries.end() ? &summary->second : nullptr, words,
                        scratch);
                }
                // Flags are only ever set here, never cleared, so a twin stays hidden even if its
                // texts match.
                if (hide) {
                    result.hidden[row] = true;
                }
                ++row;
                return true;
            });
        if (read != LogReading::Read || stopped || row != count) {
            // The default result has `read` false and no flags, so a partial pass is not taken for
            // an answer.
            return {};
        }
    }
    // Counted from the flags at the end, so a row that is both a twin and done counts once.
    result.hiddenCount =
        static_cast<std::size_t>(std::count(result.hidden.begin(), result.hidden.end(), true));
    result.read = true;
    return result;
}
