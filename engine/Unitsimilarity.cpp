#include "engine/Unitsimilarity.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Tag texts are short: their bigrams fit on the stack, and only longer texts
// pay for a heap buffer.
constexpr std::size_t StackBigrams = 256;

// Writes the sorted, distinct bigrams of `text` to `out` (room for
// text.size() - 1 codes) and returns how many there are. A bigram is coded as
// first byte * 256 + second byte, so code order is unsigned byte-wise order.
std::size_t DistinctBigrams(const std::string& text, uint16_t* out)
{
    if (text.size() < 2) {
        return 0;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t count = text.size() - 1;
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<uint16_t>((bytes[i] << 8) | bytes[i + 1]);
    }
    std::sort(out, out + count);
    return static_cast<std::size_t>(std::unique(out, out + count) - out);
}

std::size_t CommonCount(const uint16_t* a, std::size_t sizeA, const uint16_t* b, std::size_t sizeB)
{
    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t common = 0;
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
    return common;
}

// Room for a text's bigrams: on the stack when it fits, else on the heap.
class BigramBuffer
{
public:
    explicit BigramBuffer(std::size_t textSize)
    {
        if (textSize > StackBigrams + 1) {
            heap_.resize(textSize - 1);
        }
    }
    uint16_t* Data() { return heap_.empty() ? stack_.data() : heap_.data(); }

private:
    std::array<uint16_t, StackBigrams> stack_;
    std::vector<uint16_t> heap_;
};

} // namespace

float BigramSimilarity(std::string first, std::string second)
{
    BigramBuffer bufferA(first.size());
    BigramBuffer bufferB(second.size());
    const std::size_t sizeA = DistinctBigrams(first, bufferA.Data());
    const std::size_t sizeB = DistinctBigrams(second, bufferB.Data());
    if (sizeA + sizeB == 0) {
        return 0.0f; // two texts without bigrams: 0/0, taken as "not alike"
    }
    const std::size_t common = CommonCount(bufferA.Data(), sizeA, bufferB.Data(), sizeB);
    // At most 65536 distinct bigrams per text, so these fit 32-bit integers.
    const auto twiceCommon = static_cast<int32_t>(2 * common);
    const auto total = static_cast<int32_t>(sizeA + sizeB);
    // Double division, then one rounding to single precision: the nearest float
    // to the exact fraction.
    return static_cast<float>(static_cast<double>(twiceCommon) / static_cast<double>(total));
}
