// ScanIndex brought up to date for a few changed rows, and the search of the
// pairs those rows make.

#include "engine/BigramSets.h"
#include "engine/DiceBounds.h"
#include "engine/ScanIndex.h"

#include <algorithm>
#include <array>
#include <bit>
#include <tuple>
#include <utility>

namespace {

// Updates an index after a few bug rows changed and finds the pairs those rows make, without going
// over all pairs again. Patch re-interns the whole own list under the existing bigram ranks, then
// has the tracker arrays either edited where they are or copied into new ones. The in-place edit
// moves one row at a time through SetHolding, LeaveSet, AddSet and JoinSet, and since sets are
// numbered by position, each set that comes or goes shifts the numbers after it. FindCandidatesOf
// reads the resulting arrays, and Describe turns them back into bigram codes while checking that
// they agree.
bool Among(const std::vector<int32_t>& sorted, int32_t id)
{
    return std::binary_search(sorted.begin(), sorted.end(), id);
}

// Bigrams two ascending code runs share.
int32_t Shared(const uint16_t* a, const uint16_t* aEnd, const uint16_t* b, const uint16_t* bEnd)
{
    // A merge walk, so both runs must be strictly ascending and in the same numbering. {2, 5, 9}
    // and {5, 7, 9} give 2: the 2 is passed over, 5 matches, 7 is passed over, 9 matches.
    int32_t common = 0;
    while (a != aEnd && b != bEnd) {
        if (*a < *b) {
            ++a;
        } else if (*b < *a) {
            ++b;
        } else {
            ++common, ++a, ++b;
        }
    }
    return common;
}

// Past these a build anew costs about as much, and it drops what the
// patches left behind: bigrams no own set holds any more (they count
// nothing, but are still walked).
constexpr std::size_t MaxChangedRows = 1024;

// Up to these the arrays are edited where they are, a memmove over pages
// already resident per changed row; past them one pass making them anew is
// cheaper.
constexpr std::size_t MaxRowsInPlace = 64;

// Room for `more` elements: when full, a little more than that, not the
// doubling of a vector's own growth; these arrays are the index's bulk and
// are kept from tick to tick.
template <typename T> void MakeRoom(std::vector<T>& array, std::size_t more)
{
    if (array.size() + more > array.capacity()) {
        // With 1000000 elements at full capacity and one more wanted, this reserves 1000000 + 3906
        // + 1 + 1024 = 1004931, so the next few thousand single insertions move no array to new
        // memory.
        array.reserve(array.size() + array.size() / 256 + more + 1024);
    }
}

// A passing pair, rows numbered from 1, held back until both halves of the search are done, since
// neither half alone yields the pairs in scan order.
struct Found
{
    int ownRow;
    int otherRow;
    float similarity;
};

} // namespace

// Every refusal comes before the first write to a member: the new own side waits in locals and is
// moved in only once the tracker side has succeeded. The rank tables and heldCount_ are left
// alone, so the ranks stored in codes_ keep their meaning from one patch to the next.
bool ScanIndex::Patch(const TaggedBugList& own, const TaggedBugList& all,
                      const std::vector<int32_t>& bugIds)
{
    // Own side: small, so made anew, but it must keep to the bigram
    // numbering the tracker side was made with.
    SetTable ownSets(static_cast<std::size_t>(own.Count()));
    std::vector<int32_t> ownIds;
    std::vector<uint32_t> ownSetOfRow = ownSets.InternAll(BuildAllRowSets(own), ownIds);
    std::vector<char> held(65536, 0);
    for (const uint16_t code : ownSets.AllCodes()) {
        // Tracker sets are split at the searched ranks, and what lies past them is never counted.
        // An own bigram from there would make the common counts too small, so the numbering has to
        // be made anew.
        if (rankOf_[code] >= heldCount_) {
            return false;
        }
        held[code] = 1;
    }
    int32_t heldCount = 0;
    for (const char h : held) {
        heldCount += h;
    }
    // Refuses once fewer than three quarters of the numbered own bigrams are still in use. With
    // heldCount_ at 1000, 750 still goes on (3000 < 3000 is false) while 749 refuses.
    if (heldCount * 4 < heldCount_ * 3) {
        return false;
    }

    // The second way runs only when the first refused, and it relies on that refusal having left
    // the tracker arrays as they were.
    if (!PatchOtherInPlace(all, bugIds) && !PatchOtherAnew(all, bugIds)) {
        return false;
    }
    ownIds_ = std::move(ownIds);
    ownSetOfRow_ = std::move(ownSetOfRow);
    ownOffsets_ = std::move(ownSets.Offsets());
    ownCodes_ = std::move(ownSets.AllCodes());
    // Started from zero, not from the former value, because the largest own set may be among those
    // that went.
    maxOwnSize_ = 0;
    for (std::size_t set = 0; set + 1 < ownOffsets_.size(); ++set) {
        maxOwnSize_ =
            std::max(maxOwnSize_, static_cast<int32_t>(ownOffsets_[set + 1] - ownOffsets_[set]));
    }
    return true;
}

// Works out a set number for every new row, numbers the sets again by size, and writes all arrays
// into locals. The members are replaced together at the end, so each earlier return leaves the
// index intact, and the old codes_ can be read while the new one is filled.
bool ScanIndex::PatchOtherAnew(const TaggedBugList& all, const std::vector<int32_t>& bugIds)
{
    // Tracker side: the rows of other ids are those of before, in order.
    const int rows = all.Count();
    std::vector<int32_t> otherIds(static_cast<std::size_t>(rows));
    std::vector<uint32_t> setOfRow(static_cast<std::size_t>(rows));
    std::vector<int> changedRows;
    {
        // Inverts the rows-per-set arrays once, so that each unchanged row finds its old set by
        // position in the walk below.
        const std::vector<uint32_t> setOfOldRow = SetOfEveryRow();
        std::size_t old = 0;
        for (int row = 1; row <= rows; ++row) {
            const int32_t id = BugIdOf(all.KeyAt(row));
            otherIds[static_cast<std::size_t>(row - 1)] = id;
            if (Among(bugIds, id)) {
                changedRows.push_back(row);
                if (changedRows.size() > MaxChangedRows) {
                    return false;
                }
                continue;
            }
            // `old` walks the former rows beside the new ones, passing over those of changed bugs.
            // With former ids 10, 20, 30, changed id 20 and a new list 10, 30, the new row 2 skips
            // 20 and takes the set of former row 3.
            while (old < otherIds_.size() && Among(bugIds, otherIds_[old])) {
                ++old;
            }
            if (old == otherIds_.size() || otherIds_[old] != id) {
                return false; // not the list this was made of
            }
            setOfRow[static_cast<std::size_t>(row - 1)] = setOfOldRow[old++];
        }
        // Former rows left over at the end may only belong to changed bugs; any other means that
        // an unchanged row vanished.
        for (; old < otherIds_.size(); ++old) {
            if (!Among(bugIds, otherIds_[old])) {
                return false;
            }
        }
    }

    // The changed rows' sets: one of before when it holds the same bigrams,
    // else a new one (numbered after the old ones for now).
    const auto oldSets = static_cast<uint32_t>(rest_.size());
    std::vector<std::size_t> newSets; // their rows' places in `changed`
    RowSets changed;
    for (const int row : changedRows) {
        // Each call adds one row's set to `changed`, in ranks, so that the k-th set there belongs
        // to changedRows[k] and can be compared with codes_ directly.
        BuildRowSets(all, row, row + 1, changed, rankOf_.data());
    }
    auto codesOf = [&](std::size_t k) { return changed.codes.data() + changed.offsets[k]; };
    auto sizeOfChanged = [&](std::size_t k) { return changed.offsets[k + 1] - changed.offsets[k]; };
    for (std::size_t k = 0; k < changedRows.size(); ++k) {
        const uint16_t* codes = codesOf(k);
        const uint32_t size = sizeOfChanged(k);
        uint32_t set = SetHolding(codes, size);
        // Two changed rows may bring the same new bigrams, so the new sets found so far are looked
        // through as well; otherwise one set would be stored twice.
        for (std::size_t n = 0; set == UINT32_MAX && n < newSets.size(); ++n) {
            if (sizeOfChanged(newSets[n]) == size &&
                std::equal(codes, codes + size, codesOf(newSets[n]))) {
                set = oldSets + static_cast<uint32_t>(n);
            }
        }
        if (set == UINT32_MAX) {
            set = oldSets + static_cast<uint32_t>(newSets.size());
            newSets.push_back(k);
        }
        setOfRow[static_cast<std::size_t>(changedRows[k] - 1)] = set;
    }

    // Renumber by size: the sets of before that still have rows keep their
    // order, new ones go last among their size; empty ones go.
    const std::size_t setCount = oldSets + newSets.size();
    auto newSize = [&](uint32_t set) {
        return static_cast<int32_t>(sizeOfChanged(newSets[set - oldSets]));
    };
    // Counted after all rows have their set, so a set that only changed rows had held shows 0 here
    // and is left out of the new order. A new set has at least the row that brought it.
    std::vector<uint32_t> rowsOf(setCount, 0);
    for (const uint32_t set : setOfRow) {
        ++rowsOf[set];
    }
    std::vector<uint32_t> added(newSets.size());
    for (uint32_t n = 0; n < added.size(); ++n) {
        added[n] = oldSets + n;
    }
    // Being stable, the sort keeps new sets of equal size in the order in which their rows brought
    // them.
    std::stable_sort(added.begin(), added.end(),
                     [&](uint32_t a, uint32_t b) { return newSize(a) < newSize(b); });
    // Each set in its new order, with its codes and size.
    struct Placed
    {
        uint32_t from;
        // Points into the old codes_ or into `changed`; both must stay as they are until the codes
        // have been copied below.
        const uint16_t* codes;
        int32_t size;
    };
    std::vector<Placed> order;
    order.reserve(setCount);
    std::size_t codeCount = 0;
    auto place = [&](uint32_t from, const uint16_t* codes, int32_t size) {
        order.push_back({from, codes, size});
        codeCount += static_cast<std::size_t>(size);
    };
    auto next = added.begin();
    // `next` moves on through the sorted new sets and never goes back, so each is placed once.
    // With old sizes 5 and 8 and new sets of 3, 8 and 9, the order becomes 3, 5, old 8, new 8, 9.
    auto placeAdded = [&](auto before) {
        for (; next != added.end() && before(newSize(*next)); ++next) {
            place(*next, codesOf(newSets[*next - oldSets]), newSize(*next));
        }
    };
    for (std::size_t group = 0; group < sizes_.size(); ++group) {
        const int32_t size = sizes_[group];
        placeAdded([size](int32_t s) { return s < size; });
        for (uint32_t s = sizeBegins_[group]; s < sizeBegins_[group + 1]; ++s) {
            if (rowsOf[s] != 0) {
                place(s, codes_.data() + CodesBegin(group, s), size);
            }
        }
        placeAdded([size](int32_t s) { return s == size; });
    }
    // What remains is larger than any old size, or is every new set when there were no old ones.
    placeAdded([](int32_t) { return true; });

    // Sets that were dropped keep UINT32_MAX here. No row refers to them, so that value is never
    // used as an index below.
    std::vector<uint32_t> numberOf(setCount, UINT32_MAX);
    std::vector<uint16_t> codes;
    // The room beyond codeCount lets later in-place patches add sets without moving this array at
    // once.
    codes.reserve(codeCount + codeCount / 256 + 4096);
    std::vector<uint16_t> rest(order.size());
    std::vector<int32_t> sizes;
    std::vector<uint32_t> sizeBegins;
    std::vector<std::size_t> codeBegins;
    for (uint32_t set = 0; set < order.size(); ++set) {
        const Placed& placed = order[set];
        numberOf[placed.from] = set;
        // The sets come in ascending size, so a size differing from the last one opens a new group
        // that begins at this set and at the codes written so far.
        if (sizes.empty() || sizes.back() != placed.size) {
            sizes.push_back(placed.size);
            sizeBegins.push_back(set);
            codeBegins.push_back(codes.size());
        }
        const uint16_t* end = placed.codes + placed.size;
        codes.insert(codes.end(), placed.codes, end);
        // An old set's count still holds, as neither its codes nor the searched ranks changed;
        // only new sets need it worked out.
        rest[set] = placed.from < oldSets
                        ? rest_[placed.from]
                        : RestOf(placed.codes, static_cast<std::size_t>(placed.size));
    }
    // The closing entries give the last group an end, so that group + 1 can be read for every
    // group.
    sizeBegins.push_back(static_cast<uint32_t>(order.size()));
    codeBegins.push_back(codes.size());

    std::vector<uint32_t> rowOffsets(order.size() + 1, 0);
    // A counting sort of rows by set. For rows 1 to 4 in sets 1, 0, 1, 0 the offsets become 0, 2,
    // 4 and rowsOfSet 2, 4, 1, 3. Rows are filled in ascending order, which leaves each set's rows
    // ascending, as LeaveSet and JoinSet need for their binary search.
    for (uint32_t& set : setOfRow) {
        set = numberOf[set];
        ++rowOffsets[set + 1];
    }
    for (std::size_t set = 0; set < order.size(); ++set) {
        rowOffsets[set + 1] += rowOffsets[set];
    }
    std::vector<int> rowsOfSet(setOfRow.size());
    std::vector<uint32_t> fill(rowOffsets.begin(), rowOffsets.end() - 1);
    for (std::size_t row = 0; row < setOfRow.size(); ++row) {
        rowsOfSet[fill[setOfRow[row]]++] = static_cast<int>(row + 1);
    }

    otherIds_ = std::move(otherIds);
    codes_ = std::move(codes);
    rest_ = std::move(rest);
    rowOffsets_ = std::move(rowOffsets);
    rowsOfSet_ = std::move(rowsOfSet);
    maxOtherSize_ = sizes.empty() ? 0 : sizes.back();
    sizes_ = std::move(sizes);
    sizeBegins_ = std::move(sizeBegins);
    codeBegins_ = std::move(codeBegins);
    return true;
}

// All refusals fall in the first loop, before any edit. After it the changed rows are moved one by
// one, and the arrays agree with each other again after every row, so SetHolding can be asked
// afresh for the next.
bool ScanIndex::PatchOtherInPlace(const TaggedBugList& all, const std::vector<int32_t>& bugIds)
{
    // Only when the rows of before keep their places and new ones come last,
    // as when bugs are edited or added.
    const auto rows = static_cast<std::size_t>(all.Count());
    const std::size_t oldRows = otherIds_.size();
    if (rows < oldRows) {
        return false;
    }
    std::vector<int> changedRows;
    std::vector<int> changedOldRows;
    for (std::size_t row = 0; row < rows; ++row) {
        const int32_t id = BugIdOf(all.KeyAt(static_cast<int>(row + 1)));
        const bool changed = Among(bugIds, id);
        // A former row must still have its id, changed or not, and a row past the former end must
        // belong to a changed bug.
        if (row < oldRows ? otherIds_[row] != id : !changed) {
            return false;
        }
        if (changed) {
            changedRows.push_back(static_cast<int>(row + 1));
            if (changedRows.size() > MaxRowsInPlace) {
                return false;
            }
            if (row < oldRows) {
                changedOldRows.push_back(static_cast<int>(row + 1));
            }
        }
    }

    // The old rows' sets, kept up to date below as sets come and go.
    std::vector<uint32_t> was = SetsOfRows(changedOldRows);
    RowSets changed;
    for (const int row : changedRows) {
        BuildRowSets(all, row, row + 1, changed, rankOf_.data());
    }
    for (std::size_t k = 0; k < changedRows.size(); ++k) {
        const auto row = static_cast<std::size_t>(changedRows[k] - 1);
        const uint16_t* codes = changed.codes.data() + changed.offsets[k];
        const uint32_t size = changed.offsets[k + 1] - changed.offsets[k];
        uint32_t set = SetHolding(codes, size);
        if (row < oldRows) {
            // The row's bigrams are what they were, for instance when only the order of tags
            // differs, so nothing has to move.
            if (was[k] == set) {
                continue;
            }
            if (LeaveSet(was[k], changedRows[k])) {
                const uint32_t gone = was[k];
                // `set` was looked up before the old set went, so a number above the gone one is
                // now one too high. It cannot equal the gone one, as that case was left above.
                if (set != UINT32_MAX && set > gone) {
                    --set;
                }
                for (std::size_t later = k + 1; later < was.size(); ++later) {
                    // None of these entries can equal `gone`: a later row still in that set would
                    // have kept it from becoming empty.
                    was[later] -= was[later] > gone ? 1 : 0;
                }
            }
        }
        if (set == UINT32_MAX) {
            set = AddSet(codes, size);
            for (std::size_t later = k + 1; later < was.size(); ++later) {
                // The new set took the number `set`, so the set that had it, and those after it,
                // moved up by one.
                was[later] += was[later] >= set ? 1 : 0;
            }
        }
        // New rows are handled in ascending order, so appending puts each id at the place its row
        // number says.
        if (row >= oldRows) {
            MakeRoom(otherIds_, 1);
            otherIds_.push_back(BugIdOf(all.KeyAt(changedRows[k])));
        }
        JoinSet(set, changedRows[k]);
    }
    maxOtherSize_ = sizes_.empty() ? 0 : sizes_.back();
    return true;
}

// `rows` must be ascending, since its ends serve as the bounds and each stored row is looked up in
// it by binary search. The walk stops once all are found; a row that no set holds keeps
// UINT32_MAX.
std::vector<uint32_t> ScanIndex::SetsOfRows(const std::vector<int>& rows) const
{
    std::vector<uint32_t> sets(rows.size(), UINT32_MAX);
    if (rows.empty()) {
        return sets;
    }
    const int lowest = rows.front();
    const int highest = rows.back();
    std::size_t found = 0;
    for (uint32_t set = 0; set + 1 < rowOffsets_.size() && found < rows.size(); ++set) {
        for (uint32_t r = rowOffsets_[set]; r < rowOffsets_[set + 1]; ++r) {
            const int row = rowsOfSet_[r];
            if (row < lowest || row > highest) {
                continue;
            }
            const auto at = std::lower_bound(rows.begin(), rows.end(), row);
            if (at != rows.end() && *at == row) {
                sets[static_cast<std::size_t>(at - rows.begin())] = set;
                ++found;
            }
        }
    }
    return sets;
}

std::vector<uint32_t> ScanIndex::SetOfEveryRow() const
{
    std::vector<uint32_t> sets(otherIds_.size(), UINT32_MAX);
    for (uint32_t set = 0; set + 1 < rowOffsets_.size(); ++set) {
        for (uint32_t r = rowOffsets_[set]; r < rowOffsets_[set + 1]; ++r) {
            sets[static_cast<std::size_t>(rowsOfSet_[r] - 1)] = set;
        }
    }
    return sets;
}

// The sizes are searched by halves, then the sets of that size one by one. No two sets hold the
// same codes, so the first match is the only one. A size of 0 matches the empty set if there is
// one.
uint32_t ScanIndex::SetHolding(const uint16_t* codes, uint32_t size) const
{
    const auto sized = std::lower_bound(sizes_.begin(), sizes_.end(), static_cast<int32_t>(size));
    if (sized == sizes_.end() || *sized != static_cast<int32_t>(size)) {
        return UINT32_MAX;
    }
    const auto group = static_cast<std::size_t>(sized - sizes_.begin());
    const uint16_t* held = codes_.data() + codeBegins_[group];
    for (uint32_t set = sizeBegins_[group]; set < sizeBegins_[group + 1]; ++set, held += size) {
        if (std::equal(codes, codes + size, held)) {
            return set;
        }
    }
    return UINT32_MAX;
}

// The row must be in the set, because the entry found by the binary search is removed without a
// comparison.
bool ScanIndex::LeaveSet(uint32_t set, int row)
{
    const auto first = rowsOfSet_.begin() + rowOffsets_[set];
    rowsOfSet_.erase(std::lower_bound(first, rowsOfSet_.begin() + rowOffsets_[set + 1], row));
    for (std::size_t s = set + 1; s < rowOffsets_.size(); ++s) {
        --rowOffsets_[s];
    }
    if (rowOffsets_[set] != rowOffsets_[set + 1]) {
        return false;
    }

    // No rows left: the set and its codes go.
    const std::size_t group = GroupOf(set);
    const auto size = static_cast<std::size_t>(sizes_[group]);
    const auto begin = codes_.begin() + static_cast<std::ptrdiff_t>(CodesBegin(group, set));
    codes_.erase(begin, begin + static_cast<std::ptrdiff_t>(size));
    // The set's begin and end are equal by now, so either may go; the one left is the begin of the
    // next set.
    rowOffsets_.erase(rowOffsets_.begin() + set + 1);
    rest_.erase(rest_.begin() + set);
    for (std::size_t g = group + 1; g < sizeBegins_.size(); ++g) {
        --sizeBegins_[g];
        codeBegins_[g] -= size;
    }
    // That was the last set of its size. The size goes too, as a group without sets would break
    // the rule that each size has at least one.
    if (sizeBegins_[group] == sizeBegins_[group + 1]) {
        sizes_.erase(sizes_.begin() + static_cast<std::ptrdiff_t>(group));
        sizeBegins_.erase(sizeBegins_.begin() + static_cast<std::ptrdiff_t>(group));
        codeBegins_.erase(codeBegins_.begin() + static_cast<std::ptrdiff_t>(group));
    }
    return true;
}

// `codes` must not point into codes_, which may move when room is made. The set has an empty row
// range on return, so the caller has to follow with JoinSet.
uint32_t ScanIndex::AddSet(const uint16_t* codes, uint32_t size)
{
    // Last among the sets of its size, a size of its own if none has it.
    const auto sized = std::lower_bound(sizes_.begin(), sizes_.end(), static_cast<int32_t>(size));
    const auto group = static_cast<std::size_t>(sized - sizes_.begin());
    if (sized == sizes_.end() || *sized != static_cast<int32_t>(size)) {
        // Sizes {5, 8} with set begins {0, 2, 3} and code begins {0, 10, 18}, given a set of 6,
        // become {5, 6, 8}, {0, 2, 2, 3} and {0, 10, 10, 18}: an empty group. The set then gets
        // number 2 with its codes at 10, and the loop below makes the begins {0, 2, 3, 4} and {0,
        // 10, 16, 24}.
        sizes_.insert(sized, static_cast<int32_t>(size));
        sizeBegins_.insert(sizeBegins_.begin() + static_cast<std::ptrdiff_t>(group),
                           sizeBegins_[group]);
        codeBegins_.insert(codeBegins_.begin() + static_cast<std::ptrdiff_t>(group),
                           codeBegins_[group]);
    }
    const uint32_t set = sizeBegins_[group + 1];
    const std::size_t at = codeBegins_[group + 1];
    for (std::size_t g = group + 1; g < sizeBegins_.size(); ++g) {
        ++sizeBegins_[g];
        codeBegins_[g] += size;
    }
    MakeRoom(codes_, size);
    codes_.insert(codes_.begin() + static_cast<std::ptrdiff_t>(at), codes, codes + size);
    MakeRoom(rest_, 1);
    rest_.insert(rest_.begin() + set, RestOf(codes, size));
    const uint32_t rowsAt = rowOffsets_[set];
    MakeRoom(rowOffsets_, 1);
    // Repeating the offset gives the new set a range of no rows and leaves the ranges of the
    // others as they were.
    rowOffsets_.insert(rowOffsets_.begin() + set, rowsAt);
    return set;
}

// Inserts at the place that keeps the set's rows ascending, then moves the begin of every later
// set up by one.
void ScanIndex::JoinSet(uint32_t set, int row)
{
    MakeRoom(rowsOfSet_, 1);
    const auto first = rowsOfSet_.begin() + rowOffsets_[set];
    rowsOfSet_.insert(std::lower_bound(first, rowsOfSet_.begin() + rowOffsets_[set + 1], row), row);
    for (std::size_t s = set + 1; s < rowOffsets_.size(); ++s) {
        ++rowOffsets_[s];
    }
}

// Searches in two halves, changed own rows against all tracker sets and changed tracker rows
// against all own sets, then sorts, drops repeats and applies `from`, the log and the limit. The
// whole search is done again on each call, however small the limit.
ScanBatch ScanIndex::FindCandidatesOf(const std::vector<int32_t>& bugIds, double threshold,
                                      const RecommendedPairs& logged, ScanPosition from,
                                      std::size_t limit) const
{
    // Indexed by the sum of two set sizes; the one extra place is for the largest sum itself.
    std::vector<int32_t> least(static_cast<std::size_t>(maxOwnSize_ + maxOtherSize_) + 1);
    for (std::size_t total = 0; total < least.size(); ++total) {
        least[total] = LeastCommonBigrams(static_cast<int32_t>(total), threshold);
    }
    // The same rule as the full search's, so that both find the same pairs.
    auto passes = [&](int32_t a, int32_t b, int32_t common) {
        const int32_t m = least[static_cast<std::size_t>(a + b)];
        // Two sets cannot share more than the smaller one holds: sizes 4 and 20 with a least count
        // of 6 never pass.
        return m != Unreachable && m <= std::min(a, b) && common >= m;
    };
    auto ownSize = [this](uint32_t set) {
        return static_cast<int32_t>(ownOffsets_[set + 1] - ownOffsets_[set]);
    };
    const std::size_t ownSets = ownOffsets_.size() - 1;
    std::vector<std::vector<int>> ownRowsOf(ownSets);
    std::vector<uint32_t> changedOwnSets;
    for (std::size_t row = 0; row < ownIds_.size(); ++row) {
        const uint32_t set = ownSetOfRow_[row];
        if (Among(bugIds, ownIds_[row])) {
            changedOwnSets.push_back(set);
        }
        // Filled for every own row, changed or not, because the second half pairs changed tracker
        // rows with all of them.
        ownRowsOf[set].push_back(static_cast<int>(row + 1));
    }
    std::sort(changedOwnSets.begin(), changedOwnSets.end());
    // Rows sharing a set share one lane; without this their pairs would be found once per row.
    changedOwnSets.erase(std::unique(changedOwnSets.begin(), changedOwnSets.end()),
                         changedOwnSets.end());

    std::vector<Found> found;
    // Changed own rows against every tracker set, 64 own sets at a time: a
    // mask per bigram tells which of them hold it.
    std::vector<uint64_t> masks;
    for (std::size_t first = 0; first < changedOwnSets.size(); first += 64) {
        const std::size_t lanes = std::min<std::size_t>(64, changedOwnSets.size() - first);
        // Cleared for each block, as the lanes now stand for other sets. Patch lets in only own
        // codes ranked below heldCount_, so each one has its place here.
        masks.assign(static_cast<std::size_t>(SearchedRanks()), 0);
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            const uint32_t set = changedOwnSets[first + lane];
            for (uint32_t k = ownOffsets_[set]; k < ownOffsets_[set + 1]; ++k) {
                masks[rankOf_[ownCodes_[k]]] |= uint64_t{1} << lane;
            }
        }
        std::array<int32_t, 64> count{};
        // Shifting a 64-bit value by 64 is undefined, hence the case of its own for a full block.
        // Three lanes give 7.
        const uint64_t every = lanes == 64 ? ~uint64_t{0} : (uint64_t{1} << lanes) - 1;
        for (std::size_t group = 0; group < sizes_.size(); ++group) {
            // The lanes that can pass with sets of this size; none, none visited.
            const int32_t b = sizes_[group];
            uint64_t admissible = 0;
            for (std::size_t lane = 0; lane < lanes; ++lane) {
                const int32_t a = ownSize(changedOwnSets[first + lane]);
                const int32_t m = least[static_cast<std::size_t>(a + b)];
                if (m != Unreachable && m <= std::min(a, b)) {
                    admissible |= uint64_t{1} << lane;
                }
            }
            if (admissible == 0) {
                continue;
            }
            const uint16_t* codes = codes_.data() + codeBegins_[group];
            for (uint32_t set = sizeBegins_[group]; set < sizeBegins_[group + 1];
                 ++set, codes += b) {
                uint64_t any = 0;
                // Ends before the codes past the searched ranks: `masks` has no entry for them,
                // and no own set holds them.
                for (const uint16_t* code = codes; code != codes + b - rest_[set]; ++code) {
                    const uint64_t mask = masks[*code] & admissible;
                    any |= mask;
                    // Visits the set bits from the lowest up, clearing one each time; a mask of
                    // binary 1010 adds one to lanes 1 and 3.
                    for (uint64_t bits = mask; bits != 0; bits &= bits - 1) {
                        ++count[static_cast<std::size_t>(std::countr_zero(bits))];
                    }
                }
                // A pair with nothing in common passes only at a threshold of
                // 0 or below; those are checked like any other.
                const uint64_t check = least[0] <= 0 ? admissible & every : any;
                for (uint64_t bits = check; bits != 0; bits &= bits - 1) {
                    const auto lane = static_cast<std::size_t>(std::countr_zero(bits));
                    const uint32_t ownSet = changedOwnSets[first + lane];
                    const int32_t a = ownSize(ownSet);
                    const int32_t common = count[lane];
                    // Cleared before the test, so that a lane that fails is cleared too. Every
                    // lane counted above is in `check`, so all counters are 0 again for the next
                    // tracker set.
                    count[lane] = 0;
                    if (!passes(a, b, common)) {
                        continue;
                    }
                    const float similarity = DiceOf(common, a + b);
                    for (const int own : ownRowsOf[ownSet]) {
                        // An unchanged row may share the set. Its pairs with unchanged tracker
                        // rows are not asked for, and those with changed ones come from the second
                        // half.
                        if (!Among(bugIds, ownIds_[static_cast<std::size_t>(own - 1)])) {
                            continue;
                        }
                        for (uint32_t r = rowOffsets_[set]; r < rowOffsets_[set + 1]; ++r) {
                            found.push_back({own, rowsOfSet_[r], similarity});
                        }
                    }
                }
            }
        }
    }
    // Changed tracker rows against every own set, in ranks on both sides
    // (an own set's codes keep their order as ranks).
    std::vector<uint16_t> ownRanks(ownCodes_.size());
    std::transform(ownCodes_.begin(), ownCodes_.end(), ownRanks.begin(),
                   [this](uint16_t code) { return rankOf_[code]; });
    std::vector<int> changedOtherRows;
    for (std::size_t row = 0; row < otherIds_.size(); ++row) {
        if (Among(bugIds, otherIds_[row])) {
            changedOtherRows.push_back(static_cast<int>(row + 1));
        }
    }
    const std::vector<uint32_t> changedOtherSets = SetsOfRows(changedOtherRows);
    for (std::size_t k = 0; k < changedOtherRows.size(); ++k) {
        const uint32_t set = changedOtherSets[k];
        const std::size_t group = GroupOf(set);
        const int32_t b = sizes_[group];
        const uint16_t* codes = codes_.data() + CodesBegin(group, set);
        // Leaving out the uncounted codes does not alter the common count; `b` is still the full
        // size, as the similarity needs.
        const uint16_t* codesEnd = codes + b - rest_[set];
        for (uint32_t ownSet = 0; ownSet < ownSets; ++ownSet) {
            const int32_t common =
                Shared(ownRanks.data() + ownOffsets_[ownSet],
                       ownRanks.data() + ownOffsets_[ownSet + 1], codes, codesEnd);
            const int32_t a = ownSize(ownSet);
            if (!passes(a, b, common)) {
                continue;
            }
            const float similarity = DiceOf(common, a + b);
            for (const int own : ownRowsOf[ownSet]) {
                found.push_back({own, changedOtherRows[k], similarity});
            }
        }
    }

    // In the order of the plain scan; a pair of two changed rows was found twice.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.ownRow, a.otherRow) < std::tie(b.ownRow, b.otherRow);
    });
    ScanBatch batch;
    const int firstOwn = std::max(from.ownRow, 1);
    for (std::size_t k = 0; k < found.size(); ++k) {
        const Found& pair = found[k];
        // Both finds of a pair come from the same two sets and so have the same similarity; it
        // does not matter which one stays.
        if (k > 0 && found[k - 1].ownRow == pair.ownRow && found[k - 1].otherRow == pair.otherRow) {
            continue;
        }
        if (pair.ownRow < firstOwn || (pair.ownRow == firstOwn && pair.otherRow < from.otherRow)) {
            continue;
        }
        const int32_t ownId = ownIds_[static_cast<std::size_t>(pair.ownRow - 1)];
        const int32_t otherId = otherIds_[static_cast<std::size_t>(pair.otherRow - 1)];
        if (ownId == otherId || logged.Contains(ownId, otherId)) {
            continue;
        }
        batch.candidates.push_back({pair.ownRow, pair.otherRow, ownId, otherId, pair.similarity});
        if (batch.candidates.size() == limit) {
            // May name a place past the last tracker row; going on from there simply starts at the
            // next own row. `finished` stays false even if this was the last pair.
            batch.next = {pair.ownRow, pair.otherRow + 1};
            return batch;
        }
    }
    batch.finished = true;
    // With 5 own rows this is {6, 1}; a start that was already further on is not moved back.
    batch.next = {std::max(firstOwn, OwnRows() + 1), 1};
    return batch;
}

// Checks in stages and returns early when one fails, because the later stages use offsets and
// ranks as indexes and may do so only once these are known to be in range.
ScanIndex::Contents ScanIndex::Describe() const
{
    Contents contents;
    bool& ok = contents.consistent;
    std::vector<char> held(65536, 0);
    for (std::size_t row = 0; row < ownIds_.size(); ++row) {
        const uint32_t set = ownSetOfRow_[row];
        contents.ownRows.emplace_back(
            ownIds_[row], std::vector<uint16_t>(ownCodes_.begin() + ownOffsets_[set],
                                                ownCodes_.begin() + ownOffsets_[set + 1]));
    }
    // The two numberings each other's inverse, own codes among the searched.
    ok = rankOf_.size() == 65536 && codeOfRank_.size() == 65536 && heldCount_ >= 0 &&
         heldCount_ <= 65536;
    // As every code must come back from its own rank, no two codes can share one, so the two
    // tables of 65536 are each other's inverse.
    for (std::size_t code = 0; ok && code < 65536; ++code) {
        ok = codeOfRank_[rankOf_[code]] == code;
    }
    if (!ok) {
        return contents;
    }
    for (const uint16_t code : ownCodes_) {
        held[code] = 1;
        ok = ok && rankOf_[code] < heldCount_;
    }
    const std::size_t sets = rest_.size();
    contents.distinctOtherSets = sets;
    ok = ok && rowOffsets_.size() == sets + 1 && sizeBegins_.size() == sizes_.size() + 1 &&
         codeBegins_.size() == sizes_.size() + 1 && rowsOfSet_.size() == otherIds_.size() &&
         rowOffsets_.front() == 0 && rowOffsets_.back() == rowsOfSet_.size();
    if (!ok) {
        return contents;
    }
    // Sets by size, each size's run and codes where sizeBegins_ and codeBegins_
    // say, none empty, none twice.
    ok = sizeBegins_.front() == 0 && sizeBegins_.back() == sets && codeBegins_.front() == 0 &&
         codeBegins_.back() == codes_.size() && (sets == 0 || maxOtherSize_ == sizes_.back());
    for (std::size_t group = 0; ok && group < sizes_.size(); ++group) {
        ok = (group == 0 || sizes_[group - 1] < sizes_[group]) &&
             sizeBegins_[group] < sizeBegins_[group + 1] &&
             codeBegins_[group + 1] - codeBegins_[group] ==
                 std::size_t{sizeBegins_[group + 1] - sizeBegins_[group]} *
                     static_cast<std::size_t>(sizes_[group]);
        for (uint32_t set = sizeBegins_[group]; ok && set < sizeBegins_[group + 1]; ++set) {
            ok = rowOffsets_[set] < rowOffsets_[set + 1];
        }
    }
    if (!ok) {
        return contents;
    }
    // Per set its codes, ranks strictly ascending with `rest_` of them past
    // the searched ones; and its rows, ascending, each row in one set.
    std::vector<std::vector<uint16_t>> full(sets);
    std::vector<std::vector<uint16_t>> shared(sets);
    std::vector<uint32_t> setOfRow(otherIds_.size(), UINT32_MAX);
    for (std::size_t group = 0; ok && group < sizes_.size(); ++group) {
        for (uint32_t set = sizeBegins_[group]; ok && set < sizeBegins_[group + 1]; ++set) {
            const uint16_t* codes = codes_.data() + CodesBegin(group, set);
            const uint16_t* end = codes + sizes_[group];
            // Finds the first neighbours that are equal or descending; reaching the end means that
            // the ranks rise strictly.
            ok = std::adjacent_find(codes, end, std::greater_equal<>()) == end &&
                 RestOf(codes, static_cast<std::size_t>(sizes_[group])) == rest_[set];
            for (const uint16_t* code = codes; code != end; ++code) {
                full[set].push_back(codeOfRank_[*code]);
                // The bigrams the search counts: the set's own-held ones.
                if (code < end - rest_[set] && held[codeOfRank_[*code]]) {
                    shared[set].push_back(codeOfRank_[*code]);
                }
            }
            std::sort(full[set].begin(), full[set].end());
            std::sort(shared[set].begin(), shared[set].end());
            for (uint32_t r = rowOffsets_[set]; ok && r < rowOffsets_[set + 1]; ++r) {
                const int row = rowsOfSet_[r];
                // Each row may turn up only once, and there are as many entries as rows, so
                // passing this for all sets also means that no row is without a set.
                ok = row >= 1 && static_cast<std::size_t>(row) <= otherIds_.size() &&
                     setOfRow[static_cast<std::size_t>(row - 1)] == UINT32_MAX &&
                     (r == rowOffsets_[set] || rowsOfSet_[r - 1] < row);
                if (ok) {
                    setOfRow[static_cast<std::size_t>(row - 1)] = set;
                }
            }
        }
    }
    if (ok) {
        // Sorting brings equal sets side by side. A set stored twice would make the count of
        // distinct sets wrong.
        std::vector<std::vector<uint16_t>> sorted = full;
        std::sort(sorted.begin(), sorted.end());
        ok = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    }
    if (!ok) {
        return contents;
    }
    for (std::size_t row = 0; row < otherIds_.size(); ++row) {
        const uint32_t set = setOfRow[row];
        contents.otherRows.emplace_back(otherIds_[row], full[set]);
        std::vector<uint16_t> expected;
        for (const uint16_t code : full[set]) {
            if (held[code]) {
                expected.push_back(code);
            }
        }
        // Differs when an own-held bigram lies among the codes that the search leaves out.
        ok = ok && shared[set] == expected;
        contents.otherShared.push_back(shared[set]);
    }
    int32_t maxOwn = 0;
    for (std::size_t set = 0; set + 1 < ownOffsets_.size(); ++set) {
        maxOwn = std::max(maxOwn, static_cast<int32_t>(ownOffsets_[set + 1] - ownOffsets_[set]));
    }
    ok = ok && maxOwn == maxOwnSize_;
    return contents;
}
