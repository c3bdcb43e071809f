#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One ":name" marker in a statement text.
struct ParameterMarker
{
    std::size_t position = 0; // of the colon
    std::size_t length = 0;   // colon and name
    std::string name;
};

// The markers of a statement in order: a colon followed by a letter or an
// underscore, then letters, digits and underscores. Nothing inside a '...',
// "..." or `...` literal counts (backslash and doubled-quote escapes honoured).
std::vector<ParameterMarker> FindParameterMarkers(std::string_view statement);

// One name per distinct marker, compared without regard to ASCII case, in the
// order of first appearance, spelled as first written.
std::vector<std::string> DistinctParameterNames(const std::vector<ParameterMarker>& markers);

// Names of parameters and of columns compare this way.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// The statement with every marker replaced by valueText(marker name).
std::string
SubstituteParameterMarkers(std::string_view statement, const std::vector<ParameterMarker>& markers,
                           const std::function<std::string(const std::string& name)>& valueText);
