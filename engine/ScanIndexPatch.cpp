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

// Updates an index when a few bugs change and searches only the pairs those bugs' rows take part
// in. Patch remakes the own side under the existing bigram numbering, then has the tracker side
// edited in place or, failing that, rebuilt from the unchanged rows' old sets. The own side is
// stored only once the tracker side has succeeded, so a refusal leaves the index usable as it was.
// FindCandidatesOf joins two passes, changed own rows and changed tracker rows, and puts the
// result in scan order. Describe turns the internal numbering back into bigram codes and checks
// that the arrays agree. Lists of bug ids must be ascending, as they are looked up by binary
// search.
bool Among(const std::vector<int32_t>& sorted, int32_t id)
{
    return std::binary_search(sorted.begin(), sorted.end(), id);
}

// Bigrams two ascending code runs share.
int32_t Shared(const uint16_t* a, const uint16_t* aEnd, const uint16_t* b, const uint16_t* bEnd)
{
    int32_t common = 0;
    // Both runs are walked once, moving past the smaller code each time. For {2, 5, 9} and {5, 9,
    // 11} the 2 is passed over, 5 and 9 are counted, and the walk ends with 2 when the first run
    // is used up.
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
// patches left behind: codes of sets gone, and bigrams no own set holds any
// more (they count nothing, but are still walked).
constexpr std::size_t MaxChangedRows = 1024;

// Up to these the arrays are edited where they are, a memmove over pages
// already resident per changed row; past them one pass making them anew is
// cheaper.
constexpr std::size_t MaxRowsInPlace = 64;

// A passing pair before the start position, equal ids and the log are taken into account. Rows
// count from 1.
struct Found
{
    int ownRow;
    int otherRow;
    float similarity;
};

} // namespace

// Every check that can refuse for the own side runs on local data, before the tracker side is
// touched. Keep that order: once a tracker patch has succeeded there is no way back to the old
// arrays.
bool ScanIndex::Patch(const TaggedBugList& own, const TaggedBugList& all,
                      const std::vector<int32_t>& bugIds)
{
    // Dropped sets leave their codes in the store, so it grows with each patch. With 1000 codes
    // stored, 500 dropped are still accepted and 501 call for a new build.
    if (fullDropped_ * 2 > fullCodes_.size()) {
        return false;
    }

    // Own side: small, so made anew, but it must keep to the bigram
    // numbering the tracker side was made with.
    SetTable ownSets(static_cast<std::size_t>(own.Count()));
    std::vector<int32_t> ownIds;
    std::vector<uint32_t> ownSetOfRow = ownSets.InternAll(BuildAllRowSets(own), ownIds);
    // One flag per possible 16-bit code, so a bigram that occurs in several own sets is counted
    // once below.
    std::vector<char> held(65536, 0);
    for (const uint16_t code : ownSets.AllCodes()) {
        // A bigram without a dense number was left out of the tracker sets' dense codes when they
        // were made. Giving it a number now would mean going through all those sets again.
        if (denseOf_[code] < 0) {
            return false;
        }
        held[code] = 1;
    }
    int32_t heldCount = 0;
    for (const char h : held) {
        heldCount += h;
    }
    // Refuses when fewer than three quarters of the numbered bigrams are still held by an own set.
    // With 1000 numbers, 750 held bigrams are enough and 749 are not.
    if (heldCount * 4 < denseCount_ * 3) {
        return false;
    }

    // The second way is tried only if the first refuses, and it can rely on finding the arrays
    // untouched, because the first refuses before its first edit.
    if (!PatchOtherInPlace(all, bugIds) && !PatchOtherAnew(all, bugIds)) {
        return false;
    }
    ownIds_ = std::move(ownIds);
    ownSetOfRow_ = std::move(ownSetOfRow);
    ownOffsets_ = std::move(ownSets.Offsets());
    ownCodes_ = std::move(ownSets.AllCodes());
    // denseOf_ and denseCount_ stay as they were, since the tracker's dense codes still refer to
    // them. The largest own size is taken anew because it bounds the table of least counts in the
    // search.
    maxOwnSize_ = 0;
    for (std::size_t set = 0; set + 1 < ownOffsets_.size(); ++set) {
        maxOwnSize_ =
            std::max(maxOwnSize_, static_cast<int32_t>(ownOffsets_[set + 1] - ownOffsets_[set]));
    }
    return true;
}

// Unchanged rows take over their old set numbers, changed rows get a matching or a new set, and
// then all sets are renumbered by size. The members are not written until both lists have been
// matched; after that nothing can refuse.
bool ScanIndex::PatchOtherAnew(const TaggedBugList& all, const std::vector<int32_t>& bugIds)
{
    // Tracker side: the rows of other ids are those of before, in order.
    const int rows = all.Count();
    std::vector<int32_t> otherIds(static_cast<std::size_t>(rows));
    std::vector<uint32_t> setOfRow(static_cast<std::size_t>(rows));
    std::vector<int> changedRows;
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
        // Old rows of changed bugs are stepped over, so the unchanged ones pair up in order. With
        // old ids 5, 7, 9, changed id 7 and new ids 5, 9, 7, row 2 steps over the old 7 and takes
        // the set of 9, while row 3 waits for its set.
        while (old < otherIds_.size() && Among(bugIds, otherIds_[old])) {
            ++old;
        }
        if (old == otherIds_.size() || otherIds_[old] != id) {
            return false; // not the list this was made of
        }
        setOfRow[static_cast<std::size_t>(row - 1)] = otherSetOfRow_[old++];
    }
    // Old rows left over must belong to changed bugs, which are thereby removed. Another id here
    // means that an unchanged row has vanished, so the lists differ by more than bugIds says.
    for (; old < otherIds_.size(); ++old) {
        if (!Among(bugIds, otherIds_[old])) {
            return false;
        }
    }

    // The changed rows' sets: one of before when it holds the same bigrams,
    // else a new one (numbered after the old ones for now).
    const auto oldSets = static_cast<uint32_t>(setSize_.size());
    std::vector<uint32_t> newSets; // into the full store
    RowSets changed;
    // The sets are read back by position: entry k of `changed` belongs to changedRows[k].
    for (const int row : changedRows) {
        BuildRowSets(all, row, row + 1, changed);
    }
    for (std::size_t k = 0; k < changedRows.size(); ++k) {
        const uint16_t* codes = changed.codes.data() + changed.offsets[k];
        const uint32_t size = changed.offsets[k + 1] - changed.offsets[k];
        auto same = [&](uint32_t full) {
            return fullOffsets_[full + 1] - fullOffsets_[full] == size &&
                   std::equal(codes, codes + size, fullCodes_.begin() + fullOffsets_[full]);
        };
        // UINT32_MAX means not found yet. Old sets are searched first, and only those of the same
        // size, including sets whose last row has just changed; such a set is taken up again
        // instead of being stored twice.
        uint32_t set = UINT32_MAX;
        const auto sized =
            std::lower_bound(sizes_.begin(), sizes_.end(), static_cast<int32_t>(size));
        if (sized != sizes_.end() && *sized == static_cast<int32_t>(size)) {
            const auto group = static_cast<std::size_t>(sized - sizes_.begin());
            for (uint32_t s = sizeBegins_[group]; s < sizeBegins_[group + 1]; ++s) {
                if (same(fullOfSet_[s])) {
                    set = s;
                    break;
                }
            }
        }
        // Changed rows may share a new set among themselves. Without this look each would add its
        // own copy, and the rule that no two sets are equal would break.
        for (std::size_t n = 0; set == UINT32_MAX && n < newSets.size(); ++n) {
            if (same(newSets[n])) {
                set = oldSets + static_cast<uint32_t>(n);
            }
        }
        if (set == UINT32_MAX) {
            set = oldSets + static_cast<uint32_t>(newSets.size());
            // The set's place in the full store is the count of entries before the push:
            // fullOffsets_ has one element more than there are entries.
            newSets.push_back(static_cast<uint32_t>(fullOffsets_.size() - 1));
            fullCodes_.insert(fullCodes_.end(), codes, codes + size);
            fullOffsets_.push_back(static_cast<uint32_t>(fullCodes_.size()));
        }
        setOfRow[static_cast<std::size_t>(changedRows[k] - 1)] = set;
    }

    // Renumber by size: the sets of before that still have rows keep their
    // order, new ones go last among their size; empty ones go.
    const std::size_t setCount = oldSets + newSets.size();
    auto fullOf = [&](uint32_t set) {
        return set < oldSets ? fullOfSet_[set] : newSets[set - oldSets];
    };
    auto sizeOf = [&](uint32_t set) {
        const uint32_t full = fullOf(set);
        return static_cast<int32_t>(fullOffsets_[full + 1] - fullOffsets_[full]);
    };
    // Counted only after every changed row has its set, so a set that one row left and another
    // joined is kept.
    std::vector<uint32_t> rowsOf(setCount, 0);
    for (const uint32_t set : setOfRow) {
        ++rowsOf[set];
    }
    std::vector<uint32_t> added(newSets.size());
    for (uint32_t n = 0; n < added.size(); ++n) {
        added[n] = oldSets + n;
    }
    // The merge below walks the new sets once alongside the ascending size groups, so they must be
    // in size order too.
    std::stable_sort(added.begin(), added.end(),
                     [&](uint32_t a, uint32_t b) { return sizeOf(a) < sizeOf(b); });
    std::vector<uint32_t> order;
    order.reserve(setCount);
    auto next = added.begin();
    // Example: old sets 0 and 1 have size 4 and set 2 has size 6; new set 3 has size 5 and new set
    // 4 has size 4. Sorted, the new ones are 4, 3, and the merge gives 0, 1, 4, 3, 2. If set 0 had
    // no rows left it would be skipped and its 4 codes added to fullDropped_.
    for (std::size_t group = 0; group < sizes_.size(); ++group) {
        for (; next != added.end() && sizeOf(*next) < sizes_[group]; ++next) {
            order.push_back(*next);
        }
        for (uint32_t s = sizeBegins_[group]; s < sizeBegins_[group + 1]; ++s) {
            if (rowsOf[s] != 0) {
                order.push_back(s);
            } else {
                fullDropped_ += static_cast<std::size_t>(setSize_[s]);
            }
        }
        for (; next != added.end() && sizeOf(*next) == sizes_[group]; ++next) {
            order.push_back(*next);
        }
    }
    // What remains is larger than every old size, or there were no old sets at all.
    order.insert(order.end(), next, added.end());

    // The inverse of `order`: from the provisional number to the final one. It is needed because
    // setOfRow still holds provisional numbers.
    std::vector<uint32_t> numberOf(setCount, UINT32_MAX);
    std::vector<int32_t> setSize(order.size());
    std::vector<uint32_t> fullOfSet(order.size());
    std::vector<uint32_t> denseOffsets;
    std::vector<uint16_t> denseCodes;
    denseOffsets.reserve(order.size() + 1);
    denseOffsets.push_back(0);
    denseCodes.reserve(denseCodes_.size() + changed.codes.size());
    std::vector<int32_t> sizes;
    std::vector<uint32_t> sizeBegins;
    for (uint32_t set = 0; set < order.size(); ++set) {
        const uint32_t from = order[set];
        numberOf[from] = set;
        setSize[set] = sizeOf(from);
        fullOfSet[set] = fullOf(from);
        // The sets arrive in ascending size, so a change of size starts a new run. A size whose
        // sets have all gone gets no entry, which keeps every run non-empty.
        if (sizes.empty() || sizes.back() != setSize[set]) {
            sizes.push_back(setSize[set]);
            sizeBegins.push_back(set);
        }
        // Old sets can keep their dense codes because the numbering has not changed. New sets are
        // translated from their full codes, leaving out bigrams that have no number.
        if (from < oldSets) {
            denseCodes.insert(denseCodes.end(), denseCodes_.begin() + denseOffsets_[from],
                              denseCodes_.begin() + denseOffsets_[from + 1]);
        } else {
            const uint32_t full = fullOfSet[set];
            for (uint32_t k = fullOffsets_[full]; k < fullOffsets_[full + 1]; ++k) {
                if (const int32_t dense = denseOf_[fullCodes_[k]]; dense >= 0) {
                    denseCodes.push_back(static_cast<uint16_t>(dense));
                }
            }
        }
        denseOffsets.push_back(static_cast<uint32_t>(denseCodes.size()));
    }
    // The closing entry lets the last size's run be read as [group, group + 1) like the others.
    sizeBegins.push_back(static_cast<uint32_t>(order.size()));

    std::vector<uint32_t> rowOffsets(order.size() + 1, 0);
    // A counting sort: row counts go one place up, and the running sum turns them into starts. For
    // rows in sets 1, 0, 1 the offsets become 0, 1, 3 and the row list 2, 1, 3. Walking the rows
    // in order is what keeps them ascending within a set.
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
    setSize_ = std::move(setSize);
    denseOffsets_ = std::move(denseOffsets);
    denseCodes_ = std::move(denseCodes);
    rowOffsets_ = std::move(rowOffsets);
    rowsOfSet_ = std::move(rowsOfSet);
    // Read before `sizes` is moved from on the next line.
    maxOtherSize_ = sizes.empty() ? 0 : sizes.back();
    sizes_ = std::move(sizes);
    sizeBegins_ = std::move(sizeBegins);
    otherSetOfRow_ = std::move(setOfRow);
    fullOfSet_ = std::move(fullOfSet);
    return true;
}

// First checks the whole list and collects the changed rows, then moves those rows one by one from
// set to set. The arrays agree again after each row, so the next one can use the set numbers it
// finds.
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
    for (std::size_t row = 0; row < rows; ++row) {
        const int32_t id = BugIdOf(all.KeyAt(static_cast<int>(row + 1)));
        const bool changed = Among(bugIds, id);
        // An old row must carry the same id in the same place, and a row past the old end must be
        // a changed bug. A removed or reordered row therefore fails here, before anything is
        // edited.
        if (row < oldRows ? otherIds_[row] != id : !changed) {
            return false;
        }
        if (changed) {
            changedRows.push_back(static_cast<int>(row + 1));
            if (changedRows.size() > MaxRowsInPlace) {
                return false;
            }
        }
    }

    RowSets changed;
    for (const int row : changedRows) {
        BuildRowSets(all, row, row + 1, changed);
    }
    for (std::size_t k = 0; k < changedRows.size(); ++k) {
        const auto row = static_cast<std::size_t>(changedRows[k] - 1);
        const uint16_t* codes = changed.codes.data() + changed.offsets[k];
        const uint32_t size = changed.offsets[k + 1] - changed.offsets[k];
        // Looked up afresh for each row, since the rows before it may have added, dropped or
        // renumbered sets.
        uint32_t set = SetHolding(codes, size);
        if (row < oldRows) {
            const uint32_t was = otherSetOfRow_[row];
            // The edit did not alter the row's bigrams, so it stays where it is.
            if (was == set) {
                continue;
            }
            // When the old set goes, the sets above it move down by one, and the number found
            // earlier must follow. Leaving set 3 for set 7 means joining set 6 if 3 was emptied; a
            // target below 3 keeps its number.
            if (LeaveSet(was, changedRows[k]) && set != UINT32_MAX && set > was) {
                --set;
            }
        }
        if (set == UINT32_MAX) {
            set = AddSet(codes, size);
        }
        // A new row's entries must exist before JoinSet writes to them. New rows come in ascending
        // order, so appending puts each at its own index.
        if (row >= oldRows) {
            otherIds_.push_back(BugIdOf(all.KeyAt(changedRows[k])));
            otherSetOfRow_.push_back(set);
        }
        JoinSet(set, changedRows[k]);
    }
    maxOtherSize_ = sizes_.empty() ? 0 : sizes_.back();
    return true;
}

// Only the run of equal size is compared, so equal length is given before the codes are read. Sets
// without rows are not in any run; if their bigrams come back, they are stored again.
uint32_t ScanIndex::SetHolding(const uint16_t* codes, uint32_t size) const
{
    const auto sized = std::lower_bound(sizes_.begin(), sizes_.end(), static_cast<int32_t>(size));
    if (sized == sizes_.end() || *sized != static_cast<int32_t>(size)) {
        return UINT32_MAX;
    }
    const auto group = static_cast<std::size_t>(sized - sizes_.begin());
    for (uint32_t set = sizeBegins_[group]; set < sizeBegins_[group + 1]; ++set) {
        const uint32_t full = fullOfSet_[set];
        if (std::equal(codes, codes + size, fullCodes_.begin() + fullOffsets_[full])) {
            return set;
        }
    }
    return UINT32_MAX;
}

// Takes the row out of the row list and, if the set is now empty, removes it from every array
// indexed by set number. The caller must then give the row a new set through JoinSet, because its
// otherSetOfRow_ entry still names the old one.
bool ScanIndex::LeaveSet(uint32_t set, int row)
{
    const auto first = rowsOfSet_.begin() + rowOffsets_[set];
    rowsOfSet_.erase(std::lower_bound(first, rowsOfSet_.begin() + rowOffsets_[set + 1], row));
    for (std::size_t s = set + 1; s < rowOffsets_.size(); ++s) {
        --rowOffsets_[s];
    }
    // Equal offsets mean an empty run, so either of the two could go; the erase below removes the
    // upper one.
    if (rowOffsets_[set] != rowOffsets_[set + 1]) {
        return false;
    }

    // No rows left: the set goes, its full codes stay until the next build.
    const int32_t size = setSize_[set];
    fullDropped_ += static_cast<std::size_t>(size);
    rowOffsets_.erase(rowOffsets_.begin() + set + 1);
    const uint32_t length = denseOffsets_[set + 1] - denseOffsets_[set];
    denseCodes_.erase(denseCodes_.begin() + denseOffsets_[set],
                      denseCodes_.begin() + denseOffsets_[set + 1]);
    denseOffsets_.erase(denseOffsets_.begin() + set + 1);
    for (std::size_t s = set + 1; s < denseOffsets_.size(); ++s) {
        denseOffsets_[s] -= length;
    }
    setSize_.erase(setSize_.begin() + set);
    fullOfSet_.erase(fullOfSet_.begin() + set);
    const auto group = static_cast<std::size_t>(
        std::lower_bound(sizes_.begin(), sizes_.end(), size) - sizes_.begin());
    // The runs of larger sizes start one set earlier now. If this size's start then meets the next
    // one, the size has no sets left and must go, as the search expects sizes with at least one
    // set.
    for (std::size_t g = group + 1; g < sizeBegins_.size(); ++g) {
        --sizeBegins_[g];
    }
    if (sizeBegins_[group] == sizeBegins_[group + 1]) {
        sizes_.erase(sizes_.begin() + static_cast<std::ptrdiff_t>(group));
        sizeBegins_.erase(sizeBegins_.begin() + static_cast<std::ptrdiff_t>(group));
    }
    for (uint32_t& s : otherSetOfRow_) {
        if (s > set) {
            --s;
        }
    }
    return true;
}

// Makes room at the new number in every array indexed by set. Until JoinSet adds a row the set is
// empty, which the other parts do not expect, so the two calls belong together.
uint32_t ScanIndex::AddSet(const uint16_t* codes, uint32_t size)
{
    // Last among the sets of its size, a size of its own if none has it.
    const auto sized = std::lower_bound(sizes_.begin(), sizes_.end(), static_cast<int32_t>(size));
    const auto group = static_cast<std::size_t>(sized - sizes_.begin());
    if (sized == sizes_.end() || *sized != static_cast<int32_t>(size)) {
        sizes_.insert(sized, static_cast<int32_t>(size));
        const uint32_t begin = sizeBegins_[group];
        // Doubling the start makes an empty run for the new size, which the insertion then fills.
        // For a size larger than all others the doubled value is the closing entry.
        sizeBegins_.insert(sizeBegins_.begin() + static_cast<std::ptrdiff_t>(group), begin);
    }
    const uint32_t set = sizeBegins_[group + 1];
    for (std::size_t g = group + 1; g < sizeBegins_.size(); ++g) {
        ++sizeBegins_[g];
    }
    // Rows of the sets that move up follow them. This must come before the new set is given to a
    // row, or that row would be moved as well.
    for (uint32_t& s : otherSetOfRow_) {
        if (s >= set) {
            ++s;
        }
    }

    setSize_.insert(setSize_.begin() + set, static_cast<int32_t>(size));
    fullOfSet_.insert(fullOfSet_.begin() + set, static_cast<uint32_t>(fullOffsets_.size() - 1));
    fullCodes_.insert(fullCodes_.end(), codes, codes + size);
    fullOffsets_.push_back(static_cast<uint32_t>(fullCodes_.size()));
    // The new set begins where the one it displaces began. Entering that offset twice gives it an
    // empty run of rows.
    const uint32_t rowsAt = rowOffsets_[set];
    rowOffsets_.insert(rowOffsets_.begin() + set, rowsAt);

    std::vector<uint16_t> dense;
    for (const uint16_t* code = codes; code != codes + size; ++code) {
        if (const int32_t d = denseOf_[*code]; d >= 0) {
            dense.push_back(static_cast<uint16_t>(d));
        }
    }
    const uint32_t denseAt = denseOffsets_[set];
    denseCodes_.insert(denseCodes_.begin() + denseAt, dense.begin(), dense.end());
    // The later starts are raised first and the new set's own start goes in afterwards, so that it
    // is not raised itself.
    for (std::size_t s = set; s < denseOffsets_.size(); ++s) {
        denseOffsets_[s] += static_cast<uint32_t>(dense.size());
    }
    denseOffsets_.insert(denseOffsets_.begin() + set, denseAt);
    return set;
}

// Inserts at the row's sorted place, since rows within a set must ascend, and moves the start of
// every later set up by one.
void ScanIndex::JoinSet(uint32_t set, int row)
{
    const auto first = rowsOfSet_.begin() + rowOffsets_[set];
    rowsOfSet_.insert(std::lower_bound(first, rowsOfSet_.begin() + rowOffsets_[set + 1], row), row);
    for (std::size_t s = set + 1; s < rowOffsets_.size(); ++s) {
        ++rowOffsets_[s];
    }
    otherSetOfRow_[static_cast<std::size_t>(row - 1)] = set;
}

// A pair is worth judging if either side changed, so two passes collect passing pairs by set and
// expand them to rows. Start position, equal ids, the log and the limit apply only after sorting,
// when the scan order is known.
ScanBatch ScanIndex::FindCandidatesOf(const std::vector<int32_t>& bugIds, double threshold,
                                      const RecommendedPairs& logged, ScanPosition from,
                                      std::size_t limit) const
{
    // Indexed by the sum of two set sizes. The largest own and tracker sizes bound that sum, so
    // the lookups below stay inside the table.
    std::vector<int32_t> least(static_cast<std::size_t>(maxOwnSize_ + maxOtherSize_) + 1);
    for (std::size_t total = 0; total < least.size(); ++total) {
        least[total] = LeastCommonBigrams(static_cast<int32_t>(total), threshold);
    }
    // The same rule as the full search's, so that both find the same pairs.
    auto passes = [&](int32_t a, int32_t b, int32_t common) {
        const int32_t m = least[static_cast<std::size_t>(a + b)];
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
        ownRowsOf[set].push_back(static_cast<int>(row + 1));
    }
    // Rows with the same bigrams share a set, so each set is counted once and its rows are filled
    // in when a pair passes.
    std::sort(changedOwnSets.begin(), changedOwnSets.end());
    changedOwnSets.erase(std::unique(changedOwnSets.begin(), changedOwnSets.end()),
                         changedOwnSets.end());

    std::vector<Found> found;
    // Changed own rows against every tracker set, 64 own sets at a time: a
    // mask per bigram tells which of them hold it.
    std::vector<uint64_t> masks;
    for (std::size_t first = 0; first < changedOwnSets.size(); first += 64) {
        const std::size_t lanes = std::min<std::size_t>(64, changedOwnSets.size() - first);
        masks.assign(static_cast<std::size_t>(denseCount_), 0);
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            const uint32_t set = changedOwnSets[first + lane];
            for (uint32_t k = ownOffsets_[set]; k < ownOffsets_[set + 1]; ++k) {
                // The index cannot be -1: the index is only kept when every own bigram has a dense
                // number.
                masks[static_cast<std::size_t>(denseOf_[ownCodes_[k]])] |= uint64_t{1} << lane;
            }
        }
        std::array<int32_t, 64> count{};
        // All 64 lanes are a case of their own because shifting a 64-bit value by 64 is undefined.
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
            for (uint32_t set = sizeBegins_[group]; set < sizeBegins_[group + 1]; ++set) {
                uint64_t any = 0;
                for (uint32_t k = denseOffsets_[set]; k < denseOffsets_[set + 1]; ++k) {
                    const uint64_t mask = masks[denseCodes_[k]] & admissible;
                    any |= mask;
                    // Clearing the lowest set bit each time visits only the lanes that hold the
                    // bigram. For binary 1010 that is lane 1, then lane 3.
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
                    // Reset before the test, as the counters are reused for the next tracker set.
                    // Every lane that was counted is in `check`, so none carries a count over.
                    count[lane] = 0;
                    if (!passes(a, b, common)) {
                        continue;
                    }
                    const float similarity = DiceOf(common, a + b);
                    for (const int own : ownRowsOf[ownSet]) {
                        // Unchanged rows can share this set. Their pairs with changed tracker rows
                        // come from the second pass, and their other pairs are not asked for.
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
    // Changed tracker rows against every own set.
    for (std::size_t row = 0; row < otherIds_.size(); ++row) {
        if (!Among(bugIds, otherIds_[row])) {
            continue;
        }
        const uint32_t set = otherSetOfRow_[row];
        const uint32_t full = fullOfSet_[set];
        const uint16_t* codes = fullCodes_.data() + fullOffsets_[full];
        const uint16_t* codesEnd = fullCodes_.data() + fullOffsets_[full + 1];
        for (uint32_t ownSet = 0; ownSet < ownSets; ++ownSet) {
            const int32_t common =
                Shared(ownCodes_.data() + ownOffsets_[ownSet],
                       ownCodes_.data() + ownOffsets_[ownSet + 1], codes, codesEnd);
            const int32_t a = ownSize(ownSet);
            if (!passes(a, setSize_[set], common)) {
                continue;
            }
            const float similarity = DiceOf(common, a + setSize_[set]);
            for (const int own : ownRowsOf[ownSet]) {
                found.push_back({own, static_cast<int>(row + 1), similarity});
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
        // Sorting has put the two copies side by side. Both come from the same two sets, so it
        // does not matter which one is kept.
        if (k > 0 && found[k - 1].ownRow == pair.ownRow && found[k - 1].otherRow == pair.otherRow) {
            continue;
        }
        // Within the first own row, pairs before the start column were looked at earlier; later
        // own rows count from their first column.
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
            // The column may lie one past the last tracker row. That is harmless, because
            // positions are only compared: the next call goes on with the following own row.
            // `finished` stays false even if this was the last pair.
            batch.next = {pair.ownRow, pair.otherRow + 1};
            return batch;
        }
    }
    batch.finished = true;
    // Just past the last own row, so with 3 own rows it is row 4, column 1. A search started from
    // there finds nothing and finishes again.
    batch.next = {std::max(firstOwn, OwnRows() + 1), 1};
    return batch;
}

// Rows are described by id and bigram codes, so two indexes with different set numbers compare
// equal. Once the tracker arrays are found not to fit together it returns early with `consistent`
// false, since following their offsets further could read outside them.
ScanIndex::Contents ScanIndex::Describe() const
{
    Contents contents;
    std::vector<char> held(65536, 0);
    for (std::size_t row = 0; row < ownIds_.size(); ++row) {
        const uint32_t set = ownSetOfRow_[row];
        contents.ownRows.emplace_back(
            ownIds_[row], std::vector<uint16_t>(ownCodes_.begin() + ownOffsets_[set],
                                                ownCodes_.begin() + ownOffsets_[set + 1]));
    }
    for (const uint16_t code : ownCodes_) {
        held[code] = 1;
        contents.consistent = contents.consistent && denseOf_[code] >= 0;
    }
    // The way back from dense number to code. Dense numbers may differ between a patched and a new
    // index, while the codes do not.
    std::vector<int32_t> codeOfDense(static_cast<std::size_t>(denseCount_), -1);
    for (int code = 0; code < 65536; ++code) {
        if (denseOf_[static_cast<std::size_t>(code)] >= 0) {
            codeOfDense[static_cast<std::size_t>(denseOf_[static_cast<std::size_t>(code)])] = code;
        }
    }
    const std::size_t sets = setSize_.size();
    contents.distinctOtherSets = sets;
    bool& ok = contents.consistent;
    // Sizes first: the checks below index these arrays by each other's numbers. One closing entry
    // is expected in each offset array.
    ok = ok && rowOffsets_.size() == sets + 1 && denseOffsets_.size() == sets + 1 &&
         fullOfSet_.size() == sets && sizeBegins_.size() == sizes_.size() + 1 &&
         otherSetOfRow_.size() == otherIds_.size() && rowsOfSet_.size() == otherIds_.size();
    if (!ok) {
        return contents;
    }
    // Sets by size, each size's run where sizeBegins_ says, none empty, none twice.
    ok = sizeBegins_.back() == sets && (sets == 0 || maxOtherSize_ == setSize_.back());
    for (std::size_t group = 0; ok && group < sizes_.size(); ++group) {
        ok = (group == 0 || sizes_[group - 1] < sizes_[group]) &&
             sizeBegins_[group] < sizeBegins_[group + 1];
        for (uint32_t set = sizeBegins_[group]; ok && set < sizeBegins_[group + 1]; ++set) {
            ok = setSize_[set] == sizes_[group] && rowOffsets_[set] < rowOffsets_[set + 1];
        }
    }
    std::vector<std::vector<uint16_t>> full(sets);
    for (std::size_t set = 0; ok && set < sets; ++set) {
        const uint32_t f = fullOfSet_[set];
        full[set].assign(fullCodes_.begin() + fullOffsets_[f],
                         fullCodes_.begin() + fullOffsets_[f + 1]);
        ok = static_cast<int32_t>(full[set].size()) == setSize_[set];
        // Each row listed under a set must name that set in return, and the rows must strictly
        // ascend, which also rules out a row listed twice.
        for (uint32_t r = rowOffsets_[set]; ok && r < rowOffsets_[set + 1]; ++r) {
            const int row = rowsOfSet_[r];
            ok = row >= 1 && static_cast<std::size_t>(row) <= otherIds_.size() &&
                 otherSetOfRow_[static_cast<std::size_t>(row - 1)] == set &&
                 (r == rowOffsets_[set] || rowsOfSet_[r - 1] < row);
        }
    }
    if (ok) {
        // Sorting a copy brings equal sets together, while `full` keeps its order because it is
        // still read by set number.
        std::vector<std::vector<uint16_t>> sorted = full;
        std::sort(sorted.begin(), sorted.end());
        ok = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    }
    if (!ok) {
        return contents;
    }
    for (std::size_t row = 0; row < otherIds_.size(); ++row) {
        const uint32_t set = otherSetOfRow_[row];
        contents.otherRows.emplace_back(otherIds_[row], full[set]);
        // The bigrams the search counts: the set's own-held ones, each once.
        std::vector<uint16_t> shared;
        std::vector<uint16_t> expected;
        for (uint32_t k = denseOffsets_[set]; k < denseOffsets_[set + 1]; ++k) {
            const int32_t code = codeOfDense[denseCodes_[k]];
            // After a patch some numbered bigrams may be held by no own set any more. They are
            // left out, as an index built anew would have no number for them.
            if (code >= 0 && held[static_cast<std::size_t>(code)]) {
                shared.push_back(static_cast<uint16_t>(code));
            }
        }
        for (const uint16_t code : full[set]) {
            if (held[code]) {
                expected.push_back(code);
            }
        }
        // Sorted by code to match `expected`, which takes its order from the full codes. A
        // missing, extra or doubled dense code makes the two differ.
        std::sort(shared.begin(), shared.end());
        ok = ok && shared == expected;
        contents.otherShared.push_back(std::move(shared));
    }
    int32_t maxOwn = 0;
    for (std::size_t set = 0; set + 1 < ownOffsets_.size(); ++set) {
        maxOwn = std::max(maxOwn, static_cast<int32_t>(ownOffsets_[set + 1] - ownOffsets_[set]));
    }
    ok = ok && maxOwn == maxOwnSize_;
    return contents;
}
