/*
 * Checks BigramSimilarity against hand-worked values and against SetSimilarity, the plain
 * set-based reference. Results are compared as bit patterns through Bits, so a last-digit rounding
 * difference fails. The table-driven cases pin down single rules, the random texts look for
 * disagreements across lengths, and the last test takes the number of distinct bigrams to its
 * maximum.
 */
#include "engine/Unitsimilarity.h"

#include "unit/SetSimilarity.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Equality of bits is stricter than equality of floats: 0.0f and -0.0f compare equal as floats but
// differ here.
uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

struct Case
{
    const char* name;
    std::string first;
    std::string second;
    float expected;
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of a
// dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class SimilarityCases : public testing::TestWithParam<Case>
{
};

// Swapping the arguments must not change a single bit, so neither text may be favoured in counting
// or rounding.
TEST_P(SimilarityCases, GivesTheExactValueInBothOrders)
{
    const Case& c = GetParam();
    EXPECT_EQ(Bits(BigramSimilarity(c.first, c.second)), Bits(c.expected))
        << BigramSimilarity(c.first, c.second);
    EXPECT_EQ(Bits(BigramSimilarity(c.second, c.first)), Bits(c.expected));
}

// Expected values follow 2|C| / (|A| + |B|) over distinct bigrams. " Bug " and " bug " have four
// each and share "ug" and "g ", so 2*2 / 8 = 0.5. The names become part of the test names, so they
// must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Examples, SimilarityCases,
    testing::Values(
        // 2*2 / (3+4)
        Case{"OneTagAgainstALongerTag", " ab ", " abc ", 0.571428596973419189453125f},
        Case{"RepeatedBigramCountsOnce", " aaa ", " aa ", 1.0f},
        Case{"CaseMatters", " Bug ", " bug ", 0.5f},
        Case{"OrderOfTagsDoesNotMatter", " ui crash ", " crash ui ", 1.0f},
        Case{"EqualTexts", " login ", " login ", 1.0f},
        Case{"NoCommonBigram", " ab ", " cd ", 0.0f},
        // |C| = 7, |A| + |B| = 20: the float lies just below 0.7.
        Case{"SevenOfTwenty", "abcdefghijk", "abcdefghXYZ", 0.699999988079071044921875f},
        // |C| = 3, |A| + |B| = 10: the float lies just above 0.6.
        Case{"ThreeOfTen", "abcdef", "abcdXY", 0.60000002384185791015625f},
        // Bytes above 127 are single characters: " c", "ca", "af" shared of 5 + 5.
        Case{"HighBytesAreCharacters", " caf\xE9 ", " caf\xC9 ", 0.6f},
        Case{"HighBytesRepeated", "\xFF\xFF", "\xFF\xFF\xFF", 1.0f},
        Case{"HighAndLowBytesDiffer", "\xE1\xE2", "\x61\x62", 0.0f},
        Case{"ZeroByteIsACharacter", std::string("a\0b", 3), std::string("a\0c", 3), 0.5f},
        Case{"SpacesAreCharacters", "  ", "  ", 1.0f}, Case{"BothEmpty", "", "", 0.0f},
        Case{"BothOneByte", "a", "a", 0.0f}, Case{"OneByteAgainstTwo", "a", "ab", 0.0f},
        Case{"EmptyAgainstTwo", "", "ab", 0.0f}, Case{"ShortestWithBigrams", "ab", "ab", 1.0f}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Widening to double keeps the float's exact value, so 14/20 stays below the double 0.7 and 6/10
// above the double 0.6. A caller comparing with such a threshold depends on these sides.
TEST(BigramSimilarity, BoundaryFloatsLieOnTheExpectedSideOfTheFraction)
{
    EXPECT_LT(static_cast<double>(BigramSimilarity("abcdefghijk", "abcdefghXYZ")), 0.7);
    EXPECT_GT(static_cast<double>(BigramSimilarity("abcdef", "abcdXY")), 0.6);
}

// Pseudo-random texts over a small alphabet (so that bigrams repeat and
// overlap) with spaces and bytes above 127, some long enough to leave the
// short-text fast path.
TEST(BigramSimilarity, MatchesTheReferenceOnRandomTexts)
{
    // The fixed seed repeats the same texts on each run, so a reported round can be reproduced.
    std::mt19937 generator(20240611);
    // The zero byte is appended separately because building a string from a literal stops at the
    // first zero.
    const std::string alphabet = std::string(" abAB\x7F\x80\xE9\xFF") + std::string(1, '\0');
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> shortLength(0, 80);
    std::uniform_int_distribution<int> longLength(200, 700);
    auto text = [&](int length) {
        std::string result;
        for (int i = 0; i < length; ++i) {
            result.push_back(alphabet[letter(generator)]);
        }
        return result;
    };
    for (int round = 0; round < 4000; ++round) {
        // Of the 4000 rounds, 200 pair two long texts (0, 20, ...), 200 a long first with a short
        // second (10, 30, ...), and 3600 two short ones.
        const bool longOnes = round % 10 == 0;
        const std::string first = text(longOnes ? longLength(generator) : shortLength(generator));
        const std::string second =
            text(round % 20 == 0 ? longLength(generator) : shortLength(generator));
        const float expected = SetSimilarity(first, second);
        ASSERT_EQ(Bits(BigramSimilarity(first, second)), Bits(expected))
            << "round " << round << " lengths " << first.size() << ", " << second.size();
        ASSERT_EQ(Bits(BigramSimilarity(second, first)), Bits(expected)) << "round " << round;
    }
}

TEST(BigramSimilarity, HandlesTextsHoldingEveryPossibleBigram)
{
    // Every ordered byte pair at an even position: all 65536 bigrams at once.
    std::string all;
    // Writes 65536 pairs, 131072 bytes in all; the int counters can reach 256 and end the loops,
    // which an 8-bit type could not.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            all.push_back(static_cast<char>(a));
            all.push_back(static_cast<char>(b));
        }
    }
    // The first half holds the pairs whose first byte is below 128. Bigrams straddling two pairs
    // count as well, so the reference supplies the expected value.
    const std::string half = all.substr(0, all.size() / 2);
    EXPECT_EQ(Bits(BigramSimilarity(all, all)), Bits(1.0f));
    EXPECT_EQ(Bits(BigramSimilarity(all, half)), Bits(SetSimilarity(all, half)));
}

} // namespace
