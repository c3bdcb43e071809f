#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <vector>

// The bigram similarity written the slow and obvious way, with sets of
// two-byte strings: the reference the fast version is checked and timed against.
inline float SetSimilarity(const std::string& first, const std::string& second)
{
    auto bigrams = [](const std::string& text) {
        std::set<std::string> result;
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            result.insert(text.substr(i, 2));
        }
        return result;
    };
    const auto a = bigrams(first);
    const auto b = bigrams(second);
    std::vector<std::string> common;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
    const auto total = static_cast<int32_t>(a.size() + b.size());
    if (total == 0) {
        return 0.0f;
    }
    return static_cast<float>(2.0 * static_cast<double>(common.size()) / total);
}
