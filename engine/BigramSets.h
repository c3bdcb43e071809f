#pragma once

#include "engine/TaggedBugList.h"
#include "platform/HeapMemory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The bigram sets of the lists' rows, for ScanIndex: how a row's text becomes
// its set, and the table that stores each distinct set once.

// A list's key as a bug id; raises on anything but plain decimal text.
int32_t BugIdOf(std::string_view key);

// The distinct bigram codes of a run of rows, ascending per row, with a hash
// of each row's set (its low half, all the table keeps): the costly half of
// interning, done by several threads.
struct RowSets
{
    std::vector<int32_t> ids;
    std::vector<uint32_t> offsets{0};
    std::vector<uint16_t> codes;
    std::vector<uint32_t> hashes;
};

// The sets of rows [first, end) of `list`, appended to `out`. With `renumber`
// (65536 entries) each bigram code is replaced by its entry before the codes
// are sorted, so that the sets come out ascending in that numbering.
void BuildRowSets(const TaggedBugList& list, int first, int end, RowSets& out,
                  const uint16_t* renumber = nullptr);

// Every row's set, rows [1, Count()] cut into one run per thread.
std::vector<RowSets> BuildAllRowSets(const TaggedBugList& list, const uint16_t* renumber = nullptr);

// A vector's pages given back, then the vector emptied: for big arrays whose
// freed pages the heap would otherwise keep resident.
template <typename T> void Discard(std::vector<T>& array)
{
    ReturnPages(array.data(), array.capacity() * sizeof(T));
    std::vector<T>().swap(array);
}

// The sets of an InternTable in one store, in the order they came.
class OneStore
{
public:
    std::size_t Count() const { return offsets_.size() - 1; }
    std::size_t Size(uint32_t set) const { return offsets_[set + 1] - offsets_[set]; }
    const uint16_t* Codes(uint32_t set) const { return codes_.data() + offsets_[set]; }
    std::vector<uint32_t>& Offsets() { return offsets_; }
    std::vector<uint16_t>& AllCodes() { return codes_; }

protected:
    void Reserve(const std::vector<RowSets>& parts)
    {
        std::size_t codes = 0;
        for (const RowSets& part : parts) {
            codes += part.codes.size();
        }
        // At most this; pages of it never written are never resident.
        codes_.reserve(codes);
    }
    bool Holds(uint32_t set, const uint16_t* codes, std::size_t count) const
    {
        return Size(set) == count && std::equal(codes, codes + count, Codes(set));
    }
    void Add(const uint16_t* codes, std::size_t count)
    {
        codes_.insert(codes_.end(), codes, codes + count);
        offsets_.push_back(static_cast<uint32_t>(codes_.size()));
    }

private:
    std::vector<uint32_t> offsets_{0};
    std::vector<uint16_t> codes_;
};

// The sets of an InternTable in one store per size, each size's sets in the
// order they came: laid out in order of size one store at a time, they are
// never held twice in full.
class StoresBySize
{
public:
    std::size_t Count() const { return sizeOf_.size(); }
    std::size_t Size(uint32_t set) const { return sizeOf_[set]; }
    // Its place among the sets of its size.
    uint32_t Place(uint32_t set) const { return placeOf_[set]; }
    // Sizes from 0 to the largest: how many sets have it, and their codes.
    std::size_t SizeCount() const { return counts_.size(); }
    uint32_t SetsOfSize(std::size_t size) const { return counts_[size]; }
    std::vector<uint16_t>& Store(std::size_t size) { return stores_[size]; }

protected:
    void Reserve(const std::vector<RowSets>& parts)
    {
        // Per size room for every row of it; pages never written are never resident.
        std::vector<std::size_t> rowsOfSize;
        std::size_t rows = 0;
        for (const RowSets& part : parts) {
            rows += part.ids.size();
            for (std::size_t row = 0; row + 1 < part.offsets.size(); ++row) {
                const std::size_t size = part.offsets[row + 1] - part.offsets[row];
                if (size >= rowsOfSize.size()) {
                    rowsOfSize.resize(size + 1, 0);
                }
                ++rowsOfSize[size];
            }
        }
        Fit(rowsOfSize.size());
        for (std::size_t size = 0; size < rowsOfSize.size(); ++size) {
            stores_[size].reserve(rowsOfSize[size] * size);
        }
        sizeOf_.reserve(rows);
        placeOf_.reserve(rows);
    }
    bool Holds(uint32_t set, const uint16_t* codes, std::size_t count) const
    {
        return sizeOf_[set] == count &&
               std::equal(codes, codes + count, stores_[count].data() + placeOf_[set] * count);
    }
    void Add(const uint16_t* codes, std::size_t count)
    {
        Fit(count + 1);
        sizeOf_.push_back(static_cast<uint32_t>(count));
        placeOf_.push_back(counts_[count]++);
        stores_[count].insert(stores_[count].end(), codes, codes + count);
    }

private:
    void Fit(std::size_t sizes)
    {
        if (sizes > counts_.size()) {
            counts_.resize(sizes, 0);
            stores_.resize(sizes);
        }
    }

    std::vector<uint32_t> sizeOf_;
    std::vector<uint32_t> placeOf_;
    std::vector<uint32_t> counts_;
    std::vector<std::vector<uint16_t>> stores_;
};

// Distinct bigram sets, each stored once (as `Sets` keeps them): rows whose
// texts give the same set share it.
template <typename Sets> class InternTable : public Sets
{
public:
    explicit InternTable(std::size_t rows)
    {
        std::size_t capacity = 1024;
        while (capacity < rows * 2) {
            capacity *= 2;
        }
        slots_.resize(capacity);
    }

    // The numbers of the sets of every row, in row order; the rows' ids into
    // `ids`. Each part goes, its pages given back, as soon as it is in, so
    // that the rows' sets and the table are not all held at once.
    std::vector<uint32_t> InternAll(std::vector<RowSets> parts, std::vector<int32_t>& ids)
    {
        std::vector<uint32_t> setOfRow;
        std::size_t rows = 0;
        for (const RowSets& part : parts) {
            rows += part.ids.size();
        }
        setOfRow.reserve(rows);
        ids.reserve(rows);
        this->Reserve(parts);
        for (RowSets& part : parts) {
            ids.insert(ids.end(), part.ids.begin(), part.ids.end());
            for (std::size_t row = 0; row < part.hashes.size(); ++row) {
                setOfRow.push_back(Intern(part.codes.data() + part.offsets[row],
                                          part.offsets[row + 1] - part.offsets[row],
                                          part.hashes[row]));
            }
            Discard(part.ids);
            Discard(part.offsets);
            Discard(part.codes);
            Discard(part.hashes);
        }
        return setOfRow;
    }

    // Gives the hash slots back once every set is in: the table only reads
    // from then on, and Intern must not be called.
    void CloseForInterning() { std::vector<Slot>().swap(slots_); }

    uint32_t Intern(const uint16_t* codes, std::size_t count, uint32_t hash)
    {
        if ((this->Count() + 1) * 2 > slots_.size()) {
            Grow();
        }
        for (std::size_t slot = hash & (slots_.size() - 1);;
             slot = (slot + 1) & (slots_.size() - 1)) {
            const uint32_t entry = slots_[slot].set;
            if (entry == 0) {
                const auto set = static_cast<uint32_t>(this->Count());
                slots_[slot] = {hash, set + 1};
                this->Add(codes, count);
                return set;
            }
            const uint32_t set = entry - 1;
            if (slots_[slot].hash == hash && this->Holds(set, codes, count)) {
                return set;
            }
        }
    }

private:
    void Grow()
    {
        std::vector<Slot> bigger(std::max<std::size_t>(1024, slots_.size() * 2));
        for (const Slot& entry : slots_) {
            if (entry.set != 0) {
                std::size_t slot = entry.hash & (bigger.size() - 1);
                while (bigger[slot].set != 0) {
                    slot = (slot + 1) & (bigger.size() - 1);
                }
                bigger[slot] = entry;
            }
        }
        slots_ = std::move(bigger);
    }

    // The hash's low half: it places the slot and rules out most unequal
    // sets, and at half the size the table of a million rows is 16 MB less
    // at the build's peak.
    struct Slot
    {
        uint32_t hash = 0;
        uint32_t set = 0; // set + 1, 0 for empty
    };

    std::vector<Slot> slots_;
};

using SetTable = InternTable<OneStore>;
using SetsBySize = InternTable<StoresBySize>;
