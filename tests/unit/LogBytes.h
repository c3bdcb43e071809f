#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// Log records built byte by byte as the format lays them out, independent of
// the program's own writer so that tests pin the format.
inline std::string Int32Bytes(int32_t value)
{
    std::string out;
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((static_cast<uint32_t>(value) >> shift) & 0xFF));
    }
    return out;
}

inline std::string DoubleBytes(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::string out;
    for (int shift = 0; shift < 64; shift += 8) {
        out.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
    return out;
}

inline std::string CountedText(const std::string& text)
{
    return Int32Bytes(static_cast<int32_t>(text.size())) + text;
}

inline std::string RecordBytes(int32_t own, int32_t other, double similarity,
                               const std::string& name, const std::string& email,
                               const std::string& date)
{
    return Int32Bytes(own) + Int32Bytes(other) + DoubleBytes(similarity) + CountedText(name) +
           CountedText(email) + CountedText(date);
}
