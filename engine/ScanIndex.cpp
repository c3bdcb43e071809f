#include "engine/ScanIndex.h"

#include "engine/BigramSets.h"
#include "engine/DiceBounds.h"
#include "engine/WorkerThreads.h"
#include "platform/HeapMemory.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr unsigned Lanes = 64;
// Own rows searched together, and the hits a window may hold before it is
// searched again in smaller pieces (at a very low threshold nearly every pair
// is a hit).
constexpr int WindowRows = 4096;
constexpr std::size_t HitBudget = std::size_t{1} << 22;

// Lane by lane, sum + a + b as the new sum bit and a carry bit (a full adder
// on 64 lanes at once). A lane's count never exceeds its set's size, which
// the planes hold, so no carry is ever lost above the top plane.
inline void AddTwo(uint64_t& sum, uint64_t a, uint64_t b, uint64_t& carry)
{
    const uint64_t half = sum ^ a;
    carry = (sum & a) | (half & b);
    sum = half ^ b;
}

} // namespace

// One block of up to 64 own sets searched together.
struct ScanIndex::Block
{
    std::vector<uint32_t> lanes; // own sets
    int32_t largest = 0;
    std::vector<uint64_t> masks; // per dense bigram: the lanes holding it
    // Per tracker size that some lane can pass with: the lanes, and each
    // lane's least passing count, as bit planes like the counters.
    struct SizeRule
    {
        std::size_t size;
        uint64_t admissible = 0;
        std::array<uint64_t, 17> needPlanes{};
    };
    std::vector<SizeRule> rules;
    int planes = 1;
};

ScanIndex::ScanIndex(const TaggedBugList& own, const TaggedBugList& all)
{
    SetTable ownSets(static_cast<std::size_t>(own.Count()));
    ownSetOfRow_ = ownSets.InternAll(BuildAllRowSets(own), ownIds_);
    ownOffsets_ = std::move(ownSets.Offsets());
    ownCodes_ = std::move(ownSets.AllCodes());
    for (std::size_t set = 0; set + 1 < ownOffsets_.size(); ++set) {
        maxOwnSize_ =
            std::max(maxOwnSize_, static_cast<int32_t>(ownOffsets_[set + 1] - ownOffsets_[set]));
    }
    std::vector<char> held(65536, 0);
    for (const uint16_t code : ownCodes_) {
        held[code] = 1;
    }
    rankOf_.resize(65536);
    codeOfRank_.resize(65536);
    for (int pass = 0, rank = 0; pass < 2; ++pass) {
        for (int code = 0; code < 65536; ++code) {
            if (held[static_cast<std::size_t>(code)] == (pass == 0 ? 1 : 0)) {
                rankOf_[static_cast<std::size_t>(code)] = static_cast<uint16_t>(rank);
                codeOfRank_[static_cast<std::size_t>(rank++)] = static_cast<uint16_t>(code);
            }
        }
        if (pass == 0) {
            heldCount_ = rank;
        }
    }

    // The tracker's sets in ranks, straight from the rows' texts.
    std::vector<uint32_t> setOfRow;
    std::size_t setCount = 0;
    {
        SetsBySize otherSets(static_cast<std::size_t>(all.Count()));
        setOfRow = otherSets.InternAll(BuildAllRowSets(all, rankOf_.data()), otherIds_);
        otherSets.CloseForInterning();
        setCount = otherSets.Count();

        // Numbered in order of size, so that a block visits only the sizes it
        // can pass with; laid out one size's store at a time, each given
        // back once copied.
        std::vector<uint32_t> firstOfSize(otherSets.SizeCount(), 0);
        std::size_t codeCount = 0;
        uint32_t sets = 0;
        for (std::size_t size = 0; size < otherSets.SizeCount(); ++size) {
            const uint32_t count = otherSets.SetsOfSize(size);
            if (count != 0) {
                sizes_.push_back(static_cast<int32_t>(size));
                sizeBegins_.push_back(sets);
                codeBegins_.push_back(codeCount);
                firstOfSize[size] = sets;
                sets += count;
                codeCount += std::size_t{count} * size;
            }
        }
        sizeBegins_.push_back(sets);
        codeBegins_.push_back(codeCount);
        maxOtherSize_ = sizes_.empty() ? 0 : sizes_.back();
        // Room for what patches add before the store must move.
        codes_.reserve(codeCount + codeCount / 256 + 4096);
        rest_.resize(setCount);
        for (std::size_t group = 0; group < sizes_.size(); ++group) {
            const auto size = static_cast<std::size_t>(sizes_[group]);
            std::vector<uint16_t>& store = otherSets.Store(size);
            for (uint32_t set = sizeBegins_[group]; set < sizeBegins_[group + 1]; ++set) {
                const uint16_t* codes = store.data() + std::size_t{set - sizeBegins_[group]} * size;
                rest_[set] = RestOf(codes, size);
            }
            codes_.insert(codes_.end(), store.begin(), store.end());
            Discard(store);
        }

        // Rows of each tracker set, ascending (a counting sort by set).
        rowOffsets_.assign(setCount + 1, 0);
        for (uint32_t& set : setOfRow) {
            set = firstOfSize[otherSets.Size(set)] + otherSets.Place(set);
            ++rowOffsets_[set + 1];
        }
    }
    for (std::size_t set = 0; set < setCount; ++set) {
        rowOffsets_[set + 1] += rowOffsets_[set];
    }
    rowsOfSet_.resize(setOfRow.size());
    std::vector<uint32_t> fill(rowOffsets_.begin(), rowOffsets_.end() - 1);
    for (std::size_t row = 0; row < setOfRow.size(); ++row) {
        rowsOfSet_[fill[setOfRow[row]]++] = static_cast<int>(row + 1);
    }
}

std::size_t ScanIndex::GroupOf(uint32_t set) const
{
    return static_cast<std::size_t>(std::upper_bound(sizeBegins_.begin(), sizeBegins_.end(), set) -
                                    sizeBegins_.begin()) -
           1;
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

bool ScanIndex::SearchBlock(const Block& block, const std::atomic<bool>* stop, unsigned threads,
                            std::vector<std::vector<Hit>*>& laneHits) const
{
    const uint64_t* masks = block.masks.data();
    const uint16_t* rest = rest_.data();

    // Sets [begin, end) of one size rule, hits into `out` per lane.
    auto searchSets = [&](const Block::SizeRule& rule, uint32_t begin, uint32_t end,
                          std::vector<Hit>* out) {
        // Bit-sliced counters: plane p holds bit p of every lane's count.
        const int planes = block.planes;
        const auto size = static_cast<uint32_t>(sizes_[rule.size]);
        const uint16_t* codes = codes_.data() + CodesBegin(rule.size, begin);
        for (uint32_t set = begin; set < end; ++set, codes += size) {
            uint64_t count[17] = {};
            // Four masks at a time through carry-save adders into the two
            // lowest planes; only what carries into the fours ripples on.
            uint32_t k = 0;
            const uint32_t last = size - rest[set];
            for (; k + 4 <= last; k += 4) {
                uint64_t twosA = 0;
                uint64_t twosB = 0;
                AddTwo(count[0], masks[codes[k]], masks[codes[k + 1]], twosA);
                AddTwo(count[0], masks[codes[k + 2]], masks[codes[k + 3]], twosB);
                uint64_t carry = 0;
                AddTwo(count[1], twosA, twosB, carry);
                // Through every plane: a test for the carry's end would be
                // mispredicted about as often as it saves work.
                for (int p = 2; p < planes; ++p) {
                    const uint64_t next = count[p] & carry;
                    count[p] ^= carry;
                    carry = next;
                }
            }
            for (; k < last; ++k) {
                uint64_t carry = masks[codes[k]];
                for (int p = 0; carry != 0 && p < planes; ++p) {
                    const uint64_t next = count[p] & carry;
                    count[p] ^= carry;
                    carry = next;
                }
            }
            uint64_t borrow = 0; // of count - need, lane by lane
            for (int p = 0; p < planes; ++p) {
                const uint64_t need = rule.needPlanes[static_cast<std::size_t>(p)];
                borrow = (~count[p] & need) | (~(count[p] ^ need) & borrow);
            }
            for (uint64_t pass = rule.admissible & ~borrow; pass != 0; pass &= pass - 1) {
                const int lane = std::countr_zero(pass);
                int32_t common = 0;
                for (int p = 0; p < planes; ++p) {
                    common |= static_cast<int32_t>((count[p] >> lane) & 1) << p;
                }
                out[lane].push_back({set, common});
            }
        }
    };

    // The sets to visit, cut into equal shares for the threads.
    std::size_t total = 0;
    for (const Block::SizeRule& rule : block.rules) {
        total += sizeBegins_[rule.size + 1] - sizeBegins_[rule.size];
    }
    auto searchShare = [&](std::size_t first, std::size_t last, std::vector<Hit>* out) {
        std::size_t seen = 0;
        for (const Block::SizeRule& rule : block.rules) {
            const uint32_t begin = sizeBegins_[rule.size];
            const uint32_t count = sizeBegins_[rule.size + 1] - begin;
            const std::size_t from = std::max(first, seen);
            const std::size_t to = std::min(last, seen + count);
            for (std::size_t chunk = from; chunk < to; chunk += 4096) {
                if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
                    return false;
                }
                searchSets(rule, begin + static_cast<uint32_t>(chunk - seen),
                           begin + static_cast<uint32_t>(std::min(to, chunk + 4096) - seen), out);
            }
            seen += count;
        }
        return true;
    };

    const std::size_t lanes = block.lanes.size();
    const unsigned parts =
        total < 8192
            ? 1u
            : std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(total / 4096)));
    std::vector<std::vector<std::vector<Hit>>> partHits(parts,
                                                        std::vector<std::vector<Hit>>(lanes));
    std::vector<char> completed(parts, 0);
    WorkerThreads workers;
    for (unsigned part = 1; part < parts; ++part) {
        workers.Start([&, part] {
            completed[part] = searchShare(total * part / parts, total * (part + 1) / parts,
                                          partHits[part].data());
        });
    }
    completed[0] = searchShare(0, total / parts, partHits[0].data());
    workers.Join();
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        for (unsigned part = 0; part < parts; ++part) {
            laneHits[lane]->insert(laneHits[lane]->end(), partHits[part][lane].begin(),
                                   partHits[part][lane].end());
        }
    }
    return std::all_of(completed.begin(), completed.end(), [](char done) { return done != 0; });
}

void ScanIndex::OrderHits(const std::vector<Hit>& hits, int32_t ownSize, std::size_t rows,
                          std::vector<RowHit>& out, DenseRows& dense) const
{
    out.clear();
    if (rows > out.capacity()) {
        out.reserve(rows);
        AdviseLargePages(out.data(), out.capacity() * sizeof(RowHit));
    }
    // Few rows: sorted. More: placed by row into a bit map and read back in
    // order, with no sort; reading the map costs a word per 64 tracker rows,
    // less than sorting once the rows are a sixty-fourth of them.
    // A lane's hits come in ascending order of set, so the size group only
    // ever moves forward.
    std::size_t group = 0;
    auto sizeOf = [&](uint32_t set) {
        if (set < sizeBegins_[group]) {
            group = GroupOf(set);
        }
        while (set >= sizeBegins_[group + 1]) {
            ++group;
        }
        return sizes_[group];
    };
    if (rows * 64 < otherIds_.size()) {
        for (const Hit& hit : hits) {
            const float similarity = DiceOf(hit.common, ownSize + sizeOf(hit.set));
            for (uint32_t k = rowOffsets_[hit.set]; k < rowOffsets_[hit.set + 1]; ++k) {
                out.push_back({rowsOfSet_[k], similarity});
            }
        }
        std::sort(out.begin(), out.end(),
                  [](const RowHit& a, const RowHit& b) { return a.row < b.row; });
        return;
    }
    const std::size_t words = otherIds_.size() / 64 + 1;
    if (dense.present.size() != words) {
        dense.present.assign(words, 0);
        dense.similarity.resize(otherIds_.size() + 1);
    }
    for (const Hit& hit : hits) {
        const float similarity = DiceOf(hit.common, ownSize + sizeOf(hit.set));
        for (uint32_t k = rowOffsets_[hit.set]; k < rowOffsets_[hit.set + 1]; ++k) {
            const auto other = static_cast<std::size_t>(rowsOfSet_[k]);
            dense.present[other / 64] |= uint64_t{1} << (other % 64);
            dense.similarity[other] = similarity;
        }
    }
    for (std::size_t word = 0; word < words; ++word) {
        for (uint64_t bits = dense.present[word]; bits != 0; bits &= bits - 1) {
            const std::size_t other = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            out.push_back({static_cast<int>(other), dense.similarity[other]});
        }
        dense.present[word] = 0;
    }
}

ScanBatch ScanIndex::FindCandidates(double threshold, const RecommendedPairs& logged,
                                    ScanPosition from, std::size_t limit,
                                    const std::atomic<bool>* stop, unsigned threads) const
{
    ScanBatch batch;
    batch.next = from;
    if (threads == 0) {
        threads = UsableCores();
    }
    std::vector<int32_t> least(static_cast<std::size_t>(maxOwnSize_ + maxOtherSize_) + 1);
    for (std::size_t total = 0; total < least.size(); ++total) {
        least[total] = LeastCommonBigrams(static_cast<int32_t>(total), threshold);
    }
    auto ownSize = [this](uint32_t set) {
        return static_cast<int32_t>(ownOffsets_[set + 1] - ownOffsets_[set]);
    };
    const std::size_t budget = std::max(HitBudget, rest_.size());

    const int ownRows = OwnRows();
    std::vector<int> slotOfSet(ownOffsets_.size() - 1, -1); // own set -> its hits in the window
    std::vector<uint32_t> windowSets;
    std::vector<std::vector<Hit>> windowHits;
    std::vector<std::vector<RowHit>> ordered; // per own set of the window
    std::vector<RowHit> scratch;
    DenseRows dense;
    Block block;
    int window = WindowRows;
    int row = std::max(from.ownRow, 1);
    while (row <= ownRows && batch.candidates.size() < limit) {
        const int end = std::min(ownRows + 1, row + window);
        windowSets.clear();
        for (int own = row; own < end; ++own) {
            const uint32_t set = ownSetOfRow_[static_cast<std::size_t>(own - 1)];
            if (slotOfSet[set] < 0) {
                slotOfSet[set] = static_cast<int>(windowSets.size());
                windowSets.push_back(set);
            }
        }
        windowHits.assign(windowSets.size(), {});
        // Blocks of own sets of like size, so that few tracker sizes are visited.
        std::vector<uint32_t> bySize = windowSets;
        std::stable_sort(bySize.begin(), bySize.end(),
                         [&](uint32_t a, uint32_t b) { return ownSize(a) < ownSize(b); });
        std::size_t hits = 0;
        bool overflow = false;
        for (std::size_t first = 0; first < bySize.size() && !overflow; first += Lanes) {
            block.lanes.assign(bySize.begin() + static_cast<std::ptrdiff_t>(first),
                               bySize.begin() + static_cast<std::ptrdiff_t>(
                                                    std::min(bySize.size(), first + Lanes)));
            block.largest = 0;
            block.masks.assign(static_cast<std::size_t>(SearchedRanks()), 0);
            std::vector<std::vector<Hit>*> laneHits;
            for (std::size_t lane = 0; lane < block.lanes.size(); ++lane) {
                const uint32_t set = block.lanes[lane];
                block.largest = std::max(block.largest, ownSize(set));
                for (uint32_t k = ownOffsets_[set]; k < ownOffsets_[set + 1]; ++k) {
                    block.masks[rankOf_[ownCodes_[k]]] |= uint64_t{1} << lane;
                }
                laneHits.push_back(&windowHits[static_cast<std::size_t>(slotOfSet[set])]);
            }
            block.planes =
                std::max(1, static_cast<int>(std::bit_width(static_cast<uint32_t>(block.largest))));
            block.rules.clear();
            for (std::size_t size = 0; size < sizes_.size(); ++size) {
                Block::SizeRule rule;
                rule.size = size;
                const int32_t b = sizes_[size];
                for (std::size_t lane = 0; lane < block.lanes.size(); ++lane) {
                    const int32_t a = ownSize(block.lanes[lane]);
                    const int32_t m = least[static_cast<std::size_t>(a + b)];
                    if (m == Unreachable || m > std::min(a, b)) {
                        continue;
                    }
                    rule.admissible |= uint64_t{1} << lane;
                    for (int p = 0; p < block.planes; ++p) {
                        if ((m >> p) & 1) {
                            rule.needPlanes[static_cast<std::size_t>(p)] |= uint64_t{1} << lane;
                        }
                    }
                }
                if (rule.admissible != 0) {
                    block.rules.push_back(rule);
                }
            }
            if (!SearchBlock(block, stop, threads, laneHits)) {
                batch.stopped = true;
                batch.next = {row, row == from.ownRow ? from.otherRow : 1};
                return batch;
            }
            for (const std::vector<Hit>* lane : laneHits) {
                hits += lane->size();
            }
            overflow = hits > budget && window > 1;
        }
        if (overflow) {
            // Too many hits to hold: the same rows again, fewer at a time.
            for (const uint32_t set : windowSets) {
                slotOfSet[set] = -1;
            }
            window = std::max(1, window / 16);
            continue;
        }

        // Per own set of the window: how many tracker rows its hits cover, and
        // how many of the window's rows (from where this batch starts) use it.
        std::vector<std::size_t> rowsHit(windowSets.size(), 0);
        std::vector<int> uses(windowSets.size(), 0);
        for (std::size_t slot = 0; slot < windowSets.size(); ++slot) {
            for (const Hit& hit : windowHits[slot]) {
                rowsHit[slot] += rowOffsets_[hit.set + 1] - rowOffsets_[hit.set];
            }
        }
        std::size_t expected = 0;
        for (int own = row; own < end; ++own) {
            const auto slot = static_cast<std::size_t>(
                slotOfSet[ownSetOfRow_[static_cast<std::size_t>(own - 1)]]);
            ++uses[slot];
            expected += rowsHit[slot];
        }
        // Skewed trackers qualify millions of pairs: one allocation for them
        // rather than a doubling vector copied over and over.
        if (limit > batch.candidates.size()) {
            const std::size_t needed =
                batch.candidates.size() + std::min(expected, limit - batch.candidates.size());
            if (needed > batch.candidates.capacity()) {
                batch.candidates.reserve(std::max(needed, batch.candidates.capacity() * 3 / 2));
                AdviseLargePages(batch.candidates.data() + batch.candidates.size(),
                                 (batch.candidates.capacity() - batch.candidates.size()) *
                                     sizeof(ScanCandidate));
            }
        }
        ordered.assign(windowSets.size(), {});
        std::size_t kept = 0;
        for (int own = row; own < end && batch.candidates.size() < limit; ++own) {
            const uint32_t ownSet = ownSetOfRow_[static_cast<std::size_t>(own - 1)];
            const auto slot = static_cast<std::size_t>(slotOfSet[ownSet]);
            const int32_t ownId = ownIds_[static_cast<std::size_t>(own - 1)];
            // Own rows that share a set (common on skewed trackers) share its
            // ordered hits, while they fit in the budget.
            std::vector<RowHit>* hits = &ordered[slot];
            if (hits->empty() && rowsHit[slot] != 0) {
                if (uses[slot] > 1 && kept + rowsHit[slot] <= HitBudget) {
                    kept += rowsHit[slot];
                } else {
                    hits = &scratch;
                }
                OrderHits(windowHits[slot], ownSize(ownSet), rowsHit[slot], *hits, dense);
            }
            const int firstOther = own == from.ownRow ? from.otherRow : 1;
            const RowHit* hit = hits->data();
            const RowHit* const hitsEnd = hit + hits->size();
            if (firstOther > 1) {
                hit = std::lower_bound(hit, hitsEnd, firstOther,
                                       [](const RowHit& a, int wanted) { return a.row < wanted; });
            }
            // The log's slots of the pairs a little ahead are fetched while
            // these are judged: one by one, each would wait for memory.
            constexpr std::ptrdiff_t Ahead = 16;
            for (const RowHit* next = hit; next < std::min(hitsEnd, hit + Ahead); ++next) {
                logged.Prefetch(ownId, otherIds_[static_cast<std::size_t>(next->row - 1)]);
            }
            for (; hit < hitsEnd; ++hit) {
                if (hitsEnd - hit > Ahead) {
                    logged.Prefetch(ownId, otherIds_[static_cast<std::size_t>(hit[Ahead].row - 1)]);
                }
                const int other = hit->row;
                const int32_t otherId = otherIds_[static_cast<std::size_t>(other - 1)];
                if (otherId == ownId || logged.Contains(ownId, otherId)) {
                    continue;
                }
                batch.candidates.push_back({own, other, ownId, otherId, hit->similarity});
                if (batch.candidates.size() == limit) {
                    batch.next = {own, other + 1};
                    break;
                }
            }
        }
        for (const uint32_t set : windowSets) {
            slotOfSet[set] = -1;
        }
        if (batch.candidates.size() == limit) {
            return batch;
        }
        row = end;
    }
    batch.finished = row > ownRows;
    batch.next = {row, 1};
    return batch;
}
