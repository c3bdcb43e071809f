/*
 * Turns text into sorted bigram codes and finds, by bisection over DiceOf, the smallest overlap
 * that reaches a threshold.
 */
#include "engine/DiceBounds.h"

#include <algorithm>
#include <array>

std::vector<uint16_t> DistinctBigrams(std::string_view text)
{
    std::vector<uint16_t> codes;
    if (text.size() < 2) {
        return codes;
    }
    // Unsigned bytes keep values above 127 from sign-extending into the high byte of a code.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    codes.reserve(text.size() - 1);
    for (std::size_t p = 0; p + 1 < text.size(); ++p) {
        codes.push_back(static_cast<uint16_t>((bytes[p] << 8) | bytes[p + 1]));
    }
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

int32_t LeastCommonBigrams(int32_t total, double threshold)
{
    auto passes = [&](int32_t common) {
        return static_cast<double>(DiceOf(common, total)) >= threshold;
    };
    const int32_t most = total / 2;
    if (!passes(most)) {
        return Unreachable;
    }
    // DiceOf never falls as `common` grows, so the passing counts are a suffix.
    int32_t low = 0;
    int32_t high = most;
    // Total 10 with threshold 0.8: 2 fails (0.4), 4 passes, 3 fails (0.6), so 4 is returned.
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (passes(middle)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}
