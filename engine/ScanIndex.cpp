#include "engine/ScanIndex.h"

#include "engine/DiceBounds.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

namespace {

// A count of common bigrams never exceeds the own set's size, which is below
// 65536 + 1: 17 bit planes always suffice.
constexpr int MaxPlanes = 17;
constexpr unsigned Lanes = 64;

// The lists' keys are written by the retrieval as plain decimal text; the
// user's locale must not change how they read.
int32_t BugIdOf(const std::string& key)
{
    int32_t id = 0;
    const char* end = key.data() + key.size();
    const auto [ptr, error] = std::from_chars(key.data(), end, id);
    if (error != std::errc() || ptr != end) {
        throw std::runtime_error(std::string("Invalid bug id '") + key + "'");
    }
    return id;
}

// Gives each distinct bigram set one number: rows with the same text share the
// work of building it, and texts that differ only in the order of their tags
// share the set.
class SetInterner
{
public:
    // The set of `text` (new sets are passed to `added` with their codes).
    template <typename Added> uint32_t Intern(const std::string& text, Added&& added)
    {
        if (const auto known = byText_.find(text); known != byText_.end()) {
            return known->second;
        }
        const std::vector<uint16_t> codes = DistinctBigrams(text);
        std::string content(reinterpret_cast<const char*>(codes.data()),
                            codes.size() * sizeof(uint16_t));
        auto [entry, isNew] = byContent_.try_emplace(std::move(content), count_);
        if (isNew) {
            ++count_;
            added(codes);
        }
        byText_.emplace(text, entry->second);
        return entry->second;
    }

private:
    std::unordered_map<std::string, uint32_t> byText_;
    std::unordered_map<std::string, uint32_t> byContent_;
    uint32_t count_ = 0;
};

int BitWidth(int32_t value)
{
    return std::max(1, static_cast<int>(std::bit_width(static_cast<uint32_t>(value))));
}

} // namespace

ScanIndex::ScanIndex(const TaggedBugList& own, const TaggedBugList& all)
{
    SetInterner ownSets;
    ownIds_.reserve(static_cast<std::size_t>(own.Count()));
    ownSetOfRow_.reserve(static_cast<std::size_t>(own.Count()));
    for (int row = 1; row <= own.Count(); ++row) {
        ownIds_.push_back(BugIdOf(own.KeyAt(row)));
        ownSetOfRow_.push_back(ownSets.Intern(own.ValueAt(row), [&](const auto& codes) {
            ownCodes_.insert(ownCodes_.end(), codes.begin(), codes.end());
            ownOffsets_.push_back(static_cast<uint32_t>(ownCodes_.size()));
            maxOwnSize_ = std::max(maxOwnSize_, static_cast<int32_t>(codes.size()));
        }));
    }
    denseOf_.assign(65536, -1);
    for (const uint16_t code : ownCodes_) {
        if (denseOf_[code] < 0) {
            denseOf_[code] = denseCount_++;
        }
    }

    SetInterner otherSets;
    std::vector<uint32_t> otherSetOfRow;
    otherIds_.reserve(static_cast<std::size_t>(all.Count()));
    otherSetOfRow.reserve(static_cast<std::size_t>(all.Count()));
    std::unordered_map<int32_t, uint32_t> slotOfSize;
    for (int row = 1; row <= all.Count(); ++row) {
        otherIds_.push_back(BugIdOf(all.KeyAt(row)));
        otherSetOfRow.push_back(otherSets.Intern(all.ValueAt(row), [&](const auto& codes) {
            const auto size = static_cast<int32_t>(codes.size());
            for (const uint16_t code : codes) {
                if (denseOf_[code] >= 0) {
                    denseCodes_.push_back(static_cast<uint32_t>(denseOf_[code]));
                }
            }
            denseOffsets_.push_back(static_cast<uint32_t>(denseCodes_.size()));
            otherSizes_.push_back(size);
            auto [slot, isNew] = slotOfSize.try_emplace(size, static_cast<uint32_t>(sizes_.size()));
            if (isNew) {
                sizes_.push_back(size);
            }
            otherSizeSlot_.push_back(slot->second);
            maxOtherSize_ = std::max(maxOtherSize_, size);
        }));
    }

    // Rows of each tracker set, ascending (a counting sort by set).
    rowOffsets_.assign(otherSizes_.size() + 1, 0);
    for (const uint32_t set : otherSetOfRow) {
        ++rowOffsets_[set + 1];
    }
    for (std::size_t set = 0; set < otherSizes_.size(); ++set) {
        rowOffsets_[set + 1] += rowOffsets_[set];
    }
    rowsOfSet_.resize(otherSetOfRow.size());
    std::vector<uint32_t> fill(rowOffsets_.begin(), rowOffsets_.end() - 1);
    for (std::size_t row = 0; row < otherSetOfRow.size(); ++row) {
        rowsOfSet_[fill[otherSetOfRow[row]]++] = static_cast<int>(row + 1);
    }
}

bool ScanIndex::HasComparablePair() const
{
    if (ownIds_.empty() || otherIds_.empty()) {
        return false;
    }
    const int32_t first = ownIds_.front();
    const auto differs = [first](int32_t id) { return id != first; };
    return std::any_of(ownIds_.begin(), ownIds_.end(), differs) ||
           std::any_of(otherIds_.begin(), otherIds_.end(), differs);
}

bool ScanIndex::SearchBlock(const std::vector<uint32_t>& lanes, const std::vector<int32_t>& least,
                            const std::atomic<bool>* stop, unsigned threads,
                            std::vector<std::vector<Hit>>& hits) const
{
    std::vector<int32_t> laneSize(lanes.size());
    int32_t largest = 0;
    for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
        laneSize[lane] =
            static_cast<int32_t>(ownOffsets_[lanes[lane] + 1] - ownOffsets_[lanes[lane]]);
        largest = std::max(largest, laneSize[lane]);
    }
    const int planes = BitWidth(largest);

    // Which lanes hold each (dense) bigram.
    std::vector<uint64_t> masks(static_cast<std::size_t>(denseCount_), 0);
    for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
        for (uint32_t k = ownOffsets_[lanes[lane]]; k < ownOffsets_[lanes[lane] + 1]; ++k) {
            masks[static_cast<std::size_t>(denseOf_[ownCodes_[k]])] |= uint64_t{1} << lane;
        }
    }

    // Per tracker set size: the lanes where some count can pass, and the
    // least passing count of each lane, bit-sliced.
    std::vector<uint64_t> admissible(sizes_.size(), 0);
    std::vector<uint64_t> needed(sizes_.size() * static_cast<std::size_t>(planes), 0);
    for (std::size_t slot = 0; slot < sizes_.size(); ++slot) {
        const int32_t b = sizes_[slot];
        for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
            const int32_t a = laneSize[lane];
            const int32_t m = least[static_cast<std::size_t>(a + b)];
            if (m == Unreachable || m > std::min(a, b)) {
                continue;
            }
            admissible[slot] |= uint64_t{1} << lane;
            for (int p = 0; p < planes; ++p) {
                if ((m >> p) & 1) {
                    needed[slot * static_cast<std::size_t>(planes) + static_cast<std::size_t>(p)] |=
                        uint64_t{1} << lane;
                }
            }
        }
    }

    const std::size_t setCount = otherSizes_.size();
    auto searchRange = [&](std::size_t begin, std::size_t end, std::vector<Hit>* laneHits) {
        uint64_t count[MaxPlanes];
        for (std::size_t set = begin; set < end; ++set) {
            if ((set & 4095) == 0 && stop != nullptr && stop->load(std::memory_order_relaxed)) {
                return false;
            }
            const std::size_t slot = otherSizeSlot_[set];
            if (admissible[slot] == 0) {
                continue;
            }
            std::fill_n(count, planes, uint64_t{0});
            for (uint32_t k = denseOffsets_[set]; k < denseOffsets_[set + 1]; ++k) {
                // Add one to every lane holding this bigram: a ripple carry
                // through the planes, which mostly ends after one or two.
                uint64_t carry = masks[denseCodes_[k]];
                for (int p = 0; carry != 0 && p < planes; ++p) {
                    const uint64_t next = count[p] & carry;
                    count[p] ^= carry;
                    carry = next;
                }
            }
            // count >= needed, lane by lane: no borrow out of count - needed.
            const uint64_t* need = &needed[slot * static_cast<std::size_t>(planes)];
            uint64_t borrow = 0;
            for (int p = 0; p < planes; ++p) {
                borrow = (~count[p] & need[p]) | (~(count[p] ^ need[p]) & borrow);
            }
            for (uint64_t pass = admissible[slot] & ~borrow; pass != 0; pass &= pass - 1) {
                const int lane = std::countr_zero(pass);
                int32_t common = 0;
                for (int p = 0; p < planes; ++p) {
                    common |= static_cast<int32_t>((count[p] >> lane) & 1) << p;
                }
                laneHits[lane].push_back({static_cast<uint32_t>(set), common});
            }
        }
        return true;
    };

    hits.assign(lanes.size(), {});
    // Threads pay off only on a large tracker list.
    const unsigned parts =
        setCount < 8192 ? 1u
                        : std::max(1u, std::min(threads, static_cast<unsigned>(setCount / 4096)));
    if (parts == 1) {
        return searchRange(0, setCount, hits.data());
    }
    std::vector<std::vector<std::vector<Hit>>> partHits(
        parts, std::vector<std::vector<Hit>>(lanes.size()));
    std::vector<char> completed(parts, 0);
    std::vector<std::thread> workers;
    for (unsigned part = 1; part < parts; ++part) {
        workers.emplace_back([&, part] {
            completed[part] = searchRange(setCount * part / parts, setCount * (part + 1) / parts,
                                          partHits[part].data());
        });
    }
    completed[0] = searchRange(0, setCount / parts, partHits[0].data());
    for (std::thread& worker : workers) {
        worker.join();
    }
    for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
        for (unsigned part = 0; part < parts; ++part) {
            hits[lane].insert(hits[lane].end(), partHits[part][lane].begin(),
                              partHits[part][lane].end());
        }
    }
    return std::all_of(completed.begin(), completed.end(), [](char done) { return done != 0; });
}

ScanBatch ScanIndex::FindCandidates(double threshold, const RecommendedPairs& logged,
                                    ScanPosition from, std::size_t limit,
                                    const std::atomic<bool>* stop, unsigned threads) const
{
    ScanBatch batch;
    batch.next = from;
    if (threads == 0) {
        threads = std::max(1u, std::thread::hardware_concurrency());
    }
    std::vector<int32_t> least(static_cast<std::size_t>(maxOwnSize_ + maxOtherSize_) + 1);
    for (std::size_t total = 0; total < least.size(); ++total) {
        least[total] = LeastCommonBigrams(static_cast<int32_t>(total), threshold);
    }

    const int ownRows = OwnRows();
    std::vector<int> laneOfSet(ownOffsets_.size() - 1, -1);
    std::vector<uint32_t> lanes;
    std::vector<std::vector<Hit>> hits;
    std::vector<std::pair<int, float>> rowHits; // (tracker row, similarity)
    int row = std::max(from.ownRow, 1);
    while (row <= ownRows && limit > 0) {
        // A block: the following own rows up to 64 distinct sets.
        lanes.clear();
        int end = row;
        for (; end <= ownRows; ++end) {
            const uint32_t set = ownSetOfRow_[static_cast<std::size_t>(end - 1)];
            if (laneOfSet[set] < 0) {
                if (lanes.size() == Lanes) {
                    break;
                }
                laneOfSet[set] = static_cast<int>(lanes.size());
                lanes.push_back(set);
            }
        }
        if (!SearchBlock(lanes, least, stop, threads, hits)) {
            batch.stopped = true;
            batch.next = {row, row == from.ownRow ? from.otherRow : 1};
            return batch;
        }
        for (int own = row; own < end; ++own) {
            const uint32_t ownSet = ownSetOfRow_[static_cast<std::size_t>(own - 1)];
            const auto a = static_cast<int32_t>(ownOffsets_[ownSet + 1] - ownOffsets_[ownSet]);
            const int32_t ownId = ownIds_[static_cast<std::size_t>(own - 1)];
            rowHits.clear();
            for (const Hit& hit : hits[static_cast<std::size_t>(laneOfSet[ownSet])]) {
                const float similarity = DiceOf(hit.common, a + otherSizes_[hit.set]);
                for (uint32_t k = rowOffsets_[hit.set]; k < rowOffsets_[hit.set + 1]; ++k) {
                    rowHits.emplace_back(rowsOfSet_[k], similarity);
                }
            }
            std::sort(rowHits.begin(), rowHits.end());
            const int firstOther = own == from.ownRow ? from.otherRow : 1;
            for (const auto& [other, similarity] : rowHits) {
                const int32_t otherId = otherIds_[static_cast<std::size_t>(other - 1)];
                if (other < firstOther || otherId == ownId || logged.Contains(ownId, otherId)) {
                    continue;
                }
                batch.candidates.push_back({own, other, ownId, otherId, similarity});
                if (batch.candidates.size() == limit) {
                    batch.next = {own, other + 1};
                    return batch;
                }
            }
        }
        for (const uint32_t set : lanes) {
            laneOfSet[set] = -1;
        }
        row = end;
    }
    batch.finished = row > ownRows;
    batch.next = {row, 1};
    return batch;
}
