// Statement texts with markers, quotes and escapes in any arrangement: the
// parser ends, stays inside the text, and what it finds is consistent.
#include "FuzzSupport.h"
#include "platform/ParameterMarkers.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view statement(reinterpret_cast<const char*>(data), size);
    const auto markers = FindParameterMarkers(statement);
    // One past the end of the last marker seen; starting at 0, it lets markers touch but not
    // overlap. The lengths summed beside it count the colons too.
    std::size_t previousEnd = 0;
    std::size_t markedBytes = 0;
    for (const auto& marker : markers) {
        fuzz::Check(marker.position >= previousEnd, "markers in order, not overlapping");
        // The shortest marker is a colon and one byte of name. This bound is checked before the
        // lines below index the text at the marker's position.
        fuzz::Check(marker.length >= 2 && marker.position + marker.length <= size,
                    "a marker lies inside the text");
        fuzz::Check(statement[marker.position] == ':', "a marker starts with its colon");
        fuzz::Check(statement.substr(marker.position + 1, marker.length - 1) == marker.name,
                    "the name is the marker's text");
        previousEnd = marker.position + marker.length;
        markedBytes += marker.length;
    }
    const auto names = DistinctParameterNames(markers);
    fuzz::Check(names.size() <= markers.size(), "no more names than markers");
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t j = i + 1; j < names.size(); ++j) {
            fuzz::Check(!EqualIgnoringAsciiCase(names[i], names[j]), "names are distinct");
        }
    }
    const std::string replaced = SubstituteParameterMarkers(
        statement, markers, [](const std::string&) { return std::string("'v'"); });
    // Each marker becomes the three bytes 'v', quotes included, whatever its length: markers of 2
    // and 5 bytes in a text of 20 leave 20 - 7 + 3 * 2 = 19.
    fuzz::Check(replaced.size() == size - markedBytes + 3 * markers.size(),
                "every marker and nothing else is replaced");
    return 0;
}
