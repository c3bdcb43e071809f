#include "ui/ListNarrowing.h"

#include "platform/LocaleText.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace {

uint64_t PairKey(int32_t own, int32_t other)
{
    return (uint64_t{static_cast<uint32_t>(own)} << 32) | static_cast<uint32_t>(other);
}

// Appends a text case-folded: ASCII at once, anything else through Qt.
void AppendFolded(std::string& out, std::string_view text)
{
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        for (const char c : text) {
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
        return;
    }
    out += QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
               .toCaseFolded()
               .toStdString();
}

void AppendNumber(std::string& out, int32_t number)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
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
    AppendNumber(scratch, record.ownBugId);
    scratch.push_back('\n');
    AppendNumber(scratch, record.recommendedBugId);
    scratch.push_back('\n');
    if (std::any_of(words.begin(), words.end(), MayBeFigure)) {
        scratch += RoundedPercentText(record.similarity, 0.0);
        scratch.push_back('\n');
    }
    AppendFolded(scratch, record.handlerName);
    scratch.push_back('\n');
    AppendFolded(scratch, record.handlerEmail);
    scratch.push_back('\n');
    AppendFolded(scratch, record.dateText);
    if (summary != nullptr) {
        scratch.push_back('\n');
        AppendFolded(scratch, *summary);
    }
    return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
        return scratch.find(word) != std::string::npos;
    });
}

NarrowedRows NarrowRows(const LogPosition& position, int64_t first, std::size_t count,
                        const ListNarrowing& how, const std::atomic<bool>* stop)
{
    NarrowedRows result;
    const std::vector<std::string> words = FilterWords(how.filter);
    result.hidden.assign(count, false);
    result.twins.assign(count, false);
    // Each record's pair, for the twins: found once the whole log is read.
    std::vector<uint64_t> keys;
    keys.reserve(count);
    std::string scratch;
    std::size_t row = 0;
    bool stopped = false;
    const LogReading read = ReadRecordViewsAt(position, first, count, [&](const LogRecordView& r) {
        if (stop != nullptr && (row & 0xFFF) == 0 && stop->load(std::memory_order_relaxed)) {
            stopped = true;
            return false;
        }
        keys.push_back(PairKey(r.ownBugId, r.recommendedBugId));
        bool hide = how.hideDone && how.done != nullptr &&
                    how.done->Contains(r.ownBugId, r.recommendedBugId);
        if (!hide && !words.empty()) {
            const auto summary = how.summaries.find(r.recommendedBugId);
            hide = !RecordMatches(r, summary != how.summaries.end() ? &summary->second : nullptr,
                                  words, scratch);
        }
        result.hidden[row++] = hide;
        return true;
    });
    if (read != LogReading::Read || stopped || keys.size() != count) {
        return {};
    }
    // Twins: a pair whose mirror came earlier. Only pairs of two bugs that
    // were both someone's own can have one, and they are few; the sorted
    // copy finds them without a set of every pair.
    std::vector<uint64_t> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    std::unordered_map<uint64_t, std::size_t> firstRow; // of a mirror some record has
    std::vector<std::size_t> candidates;
    for (std::size_t at = 0; at < keys.size(); ++at) {
        const uint64_t mirror = (keys[at] << 32) | (keys[at] >> 32);
        if (mirror != keys[at] && std::binary_search(sorted.begin(), sorted.end(), mirror)) {
            candidates.push_back(at);
            firstRow.emplace(mirror, keys.size());
        }
    }
    sorted = {};
    if (!candidates.empty()) {
        for (std::size_t at = 0; at < keys.size(); ++at) {
            if (const auto found = firstRow.find(keys[at]);
                found != firstRow.end() && found->second == keys.size()) {
                found->second = at;
            }
        }
        for (const std::size_t at : candidates) {
            const uint64_t mirror = (keys[at] << 32) | (keys[at] >> 32);
            if (firstRow[mirror] < at) {
                result.twins[at] = true;
                result.hidden[at] = true;
            }
        }
    }
    result.hiddenCount =
        static_cast<std::size_t>(std::count(result.hidden.begin(), result.hidden.end(), true));
    result.read = true;
    return result;
}
