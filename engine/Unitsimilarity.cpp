#include "engine/Unitsimilarity.h"

#include "engine/DiceBounds.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// A set of bigram codes (first byte * 256 + second byte) with open
// addressing. For tag texts a hash set beats sorting the codes by about two to
// one (bench/Unitsimilarity_bench.cpp); its table lives on the stack for texts
// of up to 512 bytes, so the usual call allocates nothing.
class BigramCodeSet
{
public:
    explicit BigramCodeSet(std::size_t textSize)
    {
        // At most half full; a text never holds more than 65536 distinct bigrams.
        const std::size_t wanted = std::min<std::size_t>(textSize, 65536) * 2;
        std::size_t capacity = 16;
        bits_ = 4;
        while (capacity < wanted) {
            capacity *= 2;
            ++bits_;
        }
        if (capacity <= stack_.size()) {
            slots_ = stack_.data();
        } else {
            heap_.resize(capacity);
            slots_ = heap_.data();
        }
        mask_ = static_cast<uint32_t>(capacity - 1);
        std::fill_n(slots_, capacity, Empty);
    }

    // True when `code` was not yet in the set.
    bool Insert(uint32_t code)
    {
        for (uint32_t i = Home(code);; i = (i + 1) & mask_) {
            if (slots_[i] == code) {
                return false;
            }
            if (slots_[i] == Empty) {
                slots_[i] = code;
                return true;
            }
        }
    }

    bool Contains(uint32_t code) const
    {
        for (uint32_t i = Home(code);; i = (i + 1) & mask_) {
            if (slots_[i] == code) {
                return true;
            }
            if (slots_[i] == Empty) {
                return false;
            }
        }
    }

private:
    static constexpr uint32_t Empty = 0xFFFFFFFF; // no 16-bit code

    uint32_t Home(uint32_t code) const
    {
        // Multiplicative hashing: the high bits of the product spread codes
        // that differ only in one byte.
        return (code * 2654435761u) >> (32 - bits_);
    }

    std::array<uint32_t, 1024> stack_;
    std::vector<uint32_t> heap_;
    uint32_t* slots_ = nullptr;
    uint32_t mask_ = 0;
    int bits_ = 0;
};

uint32_t BigramCode(const unsigned char* bytes, std::size_t position)
{
    return (static_cast<uint32_t>(bytes[position]) << 8) | bytes[position + 1];
}

} // namespace

float BigramSimilarity(std::string first, std::string second)
{
    const auto* bytesA = reinterpret_cast<const unsigned char*>(first.data());
    const auto* bytesB = reinterpret_cast<const unsigned char*>(second.data());

    BigramCodeSet setA(first.size());
    int32_t sizeA = 0;
    for (std::size_t p = 0; p + 1 < first.size(); ++p) {
        sizeA += setA.Insert(BigramCode(bytesA, p)) ? 1 : 0;
    }
    // B is only needed to count each of its bigrams once.
    BigramCodeSet setB(second.size());
    int32_t sizeB = 0;
    int32_t common = 0;
    for (std::size_t p = 0; p + 1 < second.size(); ++p) {
        const uint32_t code = BigramCode(bytesB, p);
        if (setB.Insert(code)) {
            ++sizeB;
            common += setA.Contains(code) ? 1 : 0;
        }
    }
    // Two texts without bigrams (0/0) count as "not alike". At most 65536
    // distinct bigrams per text, so the sizes fit 32-bit integers.
    return DiceOf(common, sizeA + sizeB);
}
