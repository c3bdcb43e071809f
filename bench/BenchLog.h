#pragma once

#include "engine/ScanIndex.h"
#include "storage/RecommendedPairs.h"

#include <bit>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>

// A log of earlier recommendations for the benchmarks, written in one go in
// the log's own layout: first the pairs that qualify now (so that a scan finds
// them known, as on a tracker watched for months), leaving one in `newEvery`
// of them out as the new ones (0: none left out), then other pairs of the
// tracker's bugs up to `records`. Returns the qualifying pairs written.
inline std::size_t WriteBenchLog(const TaggedBugList& own, const TaggedBugList& all,
                                 double threshold, int records, int newEvery, uint32_t seed)
{
    auto putInt32 = [](std::string& out, int32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            out.push_back(static_cast<char>((static_cast<uint32_t>(value) >> shift) & 0xFF));
        }
    };
    auto putText = [&](std::string& out, const std::string& text) {
        putInt32(out, static_cast<int32_t>(text.size()));
        out += text;
    };
    std::string bytes;
    auto record = [&](int32_t ownId, int32_t otherId, double similarity) {
        putInt32(bytes, ownId);
        putInt32(bytes, otherId);
        const auto bits = std::bit_cast<uint64_t>(similarity);
        for (int shift = 0; shift < 64; shift += 8) {
            bytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
        }
        const std::string handler = "handler" + std::to_string(otherId % 97);
        putText(bytes, handler);
        putText(bytes, handler + "@example.org");
        putText(bytes, "14.12.26");
    };

    const ScanBatch found = ScanIndex(own, all).FindCandidates(threshold, RecommendedPairs(), {},
                                                               static_cast<std::size_t>(records));
    int written = 0;
    std::size_t qualifying = 0;
    for (std::size_t k = 0; k < found.candidates.size(); ++k) {
        if (newEvery == 0 || k % static_cast<std::size_t>(newEvery) != 7) {
            const ScanCandidate& pair = found.candidates[k];
            record(pair.ownBugId, pair.otherBugId, pair.similarity);
            ++written;
            ++qualifying;
        }
    }
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> row(1, all.Count());
    for (; written < records && all.Count() > 0; ++written) {
        record(std::stoi(all.Key(row(random))), std::stoi(all.Key(row(random))), 0.5);
    }
    std::ofstream("bugs_recomm.bug", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return qualifying;
}
