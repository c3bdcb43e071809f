/*
 * Compares the speed of four ways to score how alike two tag texts are, by the byte pairs
 * (bigrams) they share. Two scores come from the included headers; the bitmap and sorted-array
 * ones are written out here. Each benchmark hands its score to one shared loop, which runs it over
 * every ordered pair of a fixed set of texts, so the timings differ only by the scoring. Both
 * local scores compute 2 * common / total over distinct bigrams, from 0 for nothing shared to 1
 * for equal sets.
 */
#include "engine/Unitsimilarity.h"
#include "unit/SetSimilarity.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <bitset>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Tag texts as the retrieval builds them: a space, then each tag name and a space.
const std::vector<std::string>& TagTexts()
{
    // Built once, on the first call, and then shared by reference.
    static const std::vector<std::string> texts = {
        " ui crash login ",
        " crash ui ",
        " performance database slow-query ",
        " login ldap authentication ",
        " pdf export ",
        " export csv encoding utf-8 ",
        " regression release-2.4 installer windows ",
        " email notification ",
        " notification email smtp timeout ",
        " api rest json documentation ",
        " ui layout firefox css ",
        " crash startup plugin ",
        " security xss input-validation ",
        " database migration mysql upgrade ",
        " report graph ",
        " translation german ui ",
    };
    return texts;
}

// The alternative layout: two 65536-bit maps instead of sorted arrays.
float BitmapSimilarity(const std::string& first, const std::string& second)
{
    // Each map takes 8 KiB and is cleared and counted whole, so most of the cost stays the same
    // however short the text is.
    std::bitset<65536> a;
    std::bitset<65536> b;
    auto fill = [](const std::string& text, std::bitset<65536>& set) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        // Writing the bound as i + 1 keeps an empty text from wrapping size() - 1 around to a huge
        // count.
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            // The unsigned bytes keep the index within 0 to 65535, also for bytes above 127: a
            // space and 'u' give 0x2075.
            set.set((bytes[i] << 8) | bytes[i + 1]);
        }
    };
    fill(first, a);
    fill(second, b);
    const auto total = static_cast<int>(a.count() + b.count());
    const auto common = static_cast<int>((a & b).count());
    // " crash ui " has 9 distinct bigrams and " ui crash login " has 15, 9 of them shared: 2 * 9 /
    // 24 = 0.75. The total is 0 only when neither text has two bytes.
    return total == 0 ? 0.0f : static_cast<float>(2.0 * common / total);
}

// The earlier layout: sorted, de-duplicated arrays of codes, merged.
float SortedSimilarity(const std::string& first, const std::string& second)
{
    // Writes one code per bigram, n - 1 for n bytes, before duplicates are dropped, so `out` must
    // have room for them all.
    auto codes = [](const std::string& text, uint16_t* out) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        std::size_t count = 0;
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            out[count++] = static_cast<uint16_t>((bytes[i] << 8) | bytes[i + 1]);
        }
        std::sort(out, out + count);
        // unique() removes only neighbouring duplicates, hence the sort before it.
        return static_cast<std::size_t>(std::unique(out, out + count) - out);
    };
    uint16_t a[256];
    uint16_t b[256];
    const std::size_t sizeA = codes(first, a);
    const std::size_t sizeB = codes(second, b);
    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t common = 0;
    // Advancing past the smaller code is enough, since both arrays ascend; without duplicates each
    // shared code counts once.
    while (i < sizeA && j < sizeB) {
        if (a[i] < b[j]) {
            ++i;
        } else if (b[j] < a[i]) {
            ++j;
        } else {
            ++common;
            ++i;
            ++j;
        }
    }
    const auto total = static_cast<int>(sizeA + sizeB);
    return total == 0 ? 0.0f : static_cast<float>(2.0 * static_cast<double>(common) / total);
}

template <typename Score> void RunAllPairs(benchmark::State& state, Score score)
{
    const auto& texts = TagTexts();
    for (auto _ : state) {
        for (const auto& first : texts) {
            for (const auto& second : texts) {
                // Keeps the compiler from dropping a score whose result nothing uses.
                benchmark::DoNotOptimize(score(first, second));
            }
        }
    }
    // Items are pairs: 16 texts make 256 per iteration, each text also against itself.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size() * texts.size()));
}

void BM_BigramSimilarity(benchmark::State& state)
{
    RunAllPairs(state,
                [](const std::string& a, const std::string& b) { return BigramSimilarity(a, b); });
}
BENCHMARK(BM_BigramSimilarity);

void BM_SetSimilarity(benchmark::State& state)
{
    RunAllPairs(state, SetSimilarity);
}
BENCHMARK(BM_SetSimilarity);

// Only for the texts above (under 257 bytes).
void BM_SortedSimilarity(benchmark::State& state)
{
    RunAllPairs(state, SortedSimilarity);
}
BENCHMARK(BM_SortedSimilarity);

void BM_BitmapSimilarity(benchmark::State& state)
{
    RunAllPairs(state, BitmapSimilarity);
}
BENCHMARK(BM_BitmapSimilarity);

} // namespace
