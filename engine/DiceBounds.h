#pragma once

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

// The pieces of the bigram similarity that the fast scan shares with the plain
// one, so that both round and compare exactly alike.

// 2 * common / total rounded once to single precision; 0 when total is 0.
inline float DiceOf(int32_t common, int32_t total)
{
    if (total == 0) {
        return 0.0f;
    }
    return static_cast<float>(static_cast<double>(2 * common) / static_cast<double>(total));
}

// The distinct bigram codes (first byte * 256 + second byte) of a text, ascending.
std::vector<uint16_t> DistinctBigrams(std::string_view text);

// No number of common bigrams reaches the threshold at this total size.
constexpr int32_t Unreachable = std::numeric_limits<int32_t>::max();

// The least number of common bigrams c (0 <= c <= total / 2) whose similarity,
// as DiceOf rounds it, is at least `threshold` in double precision, or
// Unreachable. Taken from the rounded expression itself rather than from a
// formula in doubles, which loses pairs that round up onto the threshold.
int32_t LeastCommonBigrams(int32_t total, double threshold);
