/*
 * Finds `:name` markers in a statement and puts caller-supplied text in their place.
 * FindParameterMarkers scans once from left to right, jumps over quoted literals and records byte
 * positions. SubstituteParameterMarkers later cuts at those positions, so it must get the same
 * text the markers were found in.
 */
#include "platform/ParameterMarkers.h"

#include <algorithm>

namespace {

bool IsNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsNamePart(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9');
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Index just past the literal that opens at `start`; the text's end when unclosed.
std::size_t SkipLiteral(std::string_view text, std::size_t start)
{
    const char quote = text[start];
    // Backquoted identifiers know no backslash escape.
    const bool backslashEscapes = quote != '`';
    std::size_t i = start + 1;
    while (i < text.size()) {
        const char c = text[i];
        // A backslash takes the next byte with it, so an escaped quote does not close the literal.
        // As the last byte it moves `i` past the end, which ends the loop.
        if (backslashEscapes && c == '\\') {
            i += 2;
            continue;
        }
        if (c == quote) {
            // A doubled quote stays inside: 'it''s' is one literal, skipped from index 0 to 7.
            if (i + 1 < text.size() && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return text.size();
}

} // namespace

std::vector<ParameterMarker> FindParameterMarkers(std::string_view statement)
{
    std::vector<ParameterMarker> markers;
    std::size_t i = 0;
    while (i < statement.size()) {
        const char c = statement[i];
        if (c == '\'' || c == '"' || c == '`') {
            i = SkipLiteral(statement, i);
            continue;
        }
        // A digit cannot open a name, so 12:30 holds no marker. In "id = :id_1" the marker gets
        // position 5, length 5 and name id_1.
        if (c == ':' && i + 1 < statement.size() && IsNameStart(statement[i + 1])) {
            std::size_t end = i + 2;
            while (end < statement.size() && IsNamePart(statement[end])) {
                ++end;
            }
            markers.push_back({i, end - i, std::string(statement.substr(i + 1, end - i - 1))});
            i = end;
            continue;
        }
        ++i;
    }
    return markers;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    // Sizes first: std::equal reads as many bytes of `b` as `a` has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

std::vector<std::string> DistinctParameterNames(const std::vector<ParameterMarker>& markers)
{
    std::vector<std::string> names;
    for (const ParameterMarker& marker : markers) {
        const bool known = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return EqualIgnoringAsciiCase(name, marker.name);
        });
        if (!known) {
            names.push_back(marker.name);
        }
    }
    return names;
}

std::string
SubstituteParameterMarkers(std::string_view statement, const std::vector<ParameterMarker>& markers,
                           const std::function<std::string(const std::string& name)>& valueText)
{
    std::string result;
    result.reserve(statement.size());
    std::size_t copied = 0;
    for (const ParameterMarker& marker : markers) {
        // Markers must ascend without overlap, or this unsigned difference wraps.
        result.append(statement.substr(copied, marker.position - copied));
        // Inserted as it comes and not scanned for markers again.
        result += valueText(marker.name);
        copied = marker.position + marker.length;
    }
    result.append(statement.substr(copied));
    return result;
}
