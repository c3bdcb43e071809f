#include "engine/ScanIndex.h"
#include "storage/RecommendedPairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// A tracker as the kept copy sees it, made into lists as the copy makes them:
// every tagged bug in the tracker list, by id, its text its tags' names;
// the user's open ones in the own list too.
struct Bug
{
    std::set<int> tags;
    bool mine = false;
    bool open = true;
};

class Tracker
{
public:
    explicit Tracker(uint32_t seed) : random_(seed)
    {
        for (int n = 0; n < 30; ++n) {
            names_.push_back(Name());
        }
        for (int id = 1; id <= 300; ++id) {
            Bug bug;
            for (int k = Pick(0, 4); k > 0; --k) {
                bug.tags.insert(Pick(0, static_cast<int>(names_.size()) - 1));
            }
            bug.mine = Pick(0, 5) == 0;
            bug.open = Pick(0, 7) != 0;
            bugs_[id] = bug;
        }
    }

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::string Name()
    {
        std::string name;
        for (int c = Pick(1, 5); c > 0; --c) {
            // A small alphabet, so that bigrams meet; now and then a rare byte.
            name += Pick(0, 40) == 0 ? static_cast<char>(Pick('A', 'Z'))
                                     : static_cast<char>('a' + Pick(0, 5));
        }
        return name;
    }

    std::string TextOf(const Bug& bug) const
    {
        std::string text = " ";
        for (const int tag : bug.tags) {
            text += names_[static_cast<std::size_t>(tag)] + " ";
        }
        return text;
    }

    void Lists(TaggedBugList& own, TaggedBugList& all) const
    {
        own.Clear();
        all.Clear();
        for (const auto& [id, bug] : bugs_) {
            if (bug.tags.empty()) {
                continue;
            }
            if (bug.mine && bug.open) {
                own.Append(std::to_string(id), TextOf(bug));
            }
            all.Append(std::to_string(id), TextOf(bug));
        }
    }

    // One random edit of the kinds that change the lists.
    void Edit()
    {
        auto bug = bugs_.begin();
        std::advance(bug, Pick(0, static_cast<int>(bugs_.size()) - 1));
        switch (Pick(0, 7)) {
        case 0: // a tag added (a bug's first, now and then)
        case 1:
            bug->second.tags.insert(Pick(0, static_cast<int>(names_.size()) - 1));
            break;
        case 2: // a tag removed (its last, now and then)
            if (!bug->second.tags.empty()) {
                bug->second.tags.erase(bug->second.tags.begin());
            }
            break;
        case 3: // every tag gone
            bug->second.tags.clear();
            break;
        case 4: // a tag renamed: every bug of it changes
            names_[static_cast<std::size_t>(Pick(0, static_cast<int>(names_.size()) - 1))] = Name();
            break;
        case 5: // another handler: into or out of the own list
            bug->second.mine = !bug->second.mine;
            break;
        case 6: // closed or opened again
            bug->second.open = !bug->second.open;
            break;
        default: // a new bug
            bugs_[bugs_.rbegin()->first + Pick(1, 3)].tags.insert(
                Pick(0, static_cast<int>(names_.size()) - 1));
            break;
        }
    }

private:
    std::mt19937 random_;
    std::vector<std::string> names_;
    std::map<int, Bug> bugs_;
};

// The ids whose rows differ between two makings of the lists.
std::vector<int32_t> ChangedIds(const TaggedBugList& ownBefore, const TaggedBugList& allBefore,
                                const TaggedBugList& own, const TaggedBugList& all)
{
    std::map<int32_t, std::string> before;
    std::map<int32_t, std::string> after;
    auto note = [](std::map<int32_t, std::string>& rows, const TaggedBugList& list, char which) {
        for (int row = 1; row <= list.Count(); ++row) {
            rows[std::stoi(list.Key(row))] += which + list.Value(row);
        }
    };
    note(before, ownBefore, 'o');
    note(before, allBefore, 'a');
    note(after, own, 'o');
    note(after, all, 'a');
    std::set<int32_t> ids;
    for (const auto& [id, text] : before) {
        if (!after.contains(id) || after[id] != text) {
            ids.insert(id);
        }
    }
    for (const auto& [id, text] : after) {
        if (!before.contains(id)) {
            ids.insert(id);
        }
    }
    return {ids.begin(), ids.end()};
}

void ExpectSame(const std::vector<ScanCandidate>& found, const std::vector<ScanCandidate>& wanted)
{
    ASSERT_EQ(found.size(), wanted.size());
    for (std::size_t k = 0; k < found.size(); ++k) {
        SCOPED_TRACE("candidate " + std::to_string(k));
        EXPECT_EQ(found[k].ownRow, wanted[k].ownRow);
        EXPECT_EQ(found[k].otherRow, wanted[k].otherRow);
        EXPECT_EQ(found[k].ownBugId, wanted[k].ownBugId);
        EXPECT_EQ(found[k].otherBugId, wanted[k].otherBugId);
        EXPECT_EQ(std::bit_cast<uint64_t>(found[k].similarity),
                  std::bit_cast<uint64_t>(wanted[k].similarity));
    }
}

std::vector<ScanCandidate> Everything(const ScanIndex& index, double threshold,
                                      const RecommendedPairs& logged)
{
    return index.FindCandidates(threshold, logged, {}, SIZE_MAX, nullptr, 1).candidates;
}

// The search of the changed bugs' pairs in small batches, each from where
// the last ended, as a session goes on.
std::vector<ScanCandidate> OfChanged(const ScanIndex& index, const std::vector<int32_t>& ids,
                                     double threshold, const RecommendedPairs& logged)
{
    std::vector<ScanCandidate> found;
    ScanPosition from;
    for (;;) {
        const ScanBatch batch = index.FindCandidatesOf(ids, threshold, logged, from, 3);
        found.insert(found.end(), batch.candidates.begin(), batch.candidates.end());
        if (batch.finished) {
            return found;
        }
        EXPECT_EQ(batch.candidates.size(), 3u);
        from = batch.next;
    }
}

// Thresholds of the kinds that matter: 0 (every pair), boundaries that exact
// fractions of small sets land on, and 1.
const double Thresholds[] = {0.0, 0.25, 0.5, 2.0 / 3.0, 0.7, 1.0};

// A patched index holds what one built anew holds, finds the same pairs,
// and the search of the changed bugs' pairs finds what a search of all
// finds once every pair that qualified before is logged.
TEST(ScanIndexPatch, RandomEditsKeepThePatchedIndexThatOfABuildAnew)
{
    for (const uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Tracker tracker(seed);
        TaggedBugList own;
        TaggedBugList all;
        tracker.Lists(own, all);
        ScanIndex patched(own, all);
        int patches = 0;
        int builds = 0;
        for (int step = 0; step < 150; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const TaggedBugList ownBefore = own;
            const TaggedBugList allBefore = all;
            const double judgedAt = Thresholds[tracker.Pick(1, 4)];
            // The remembered tick: every pair that qualified then is logged,
            // with some more pairs logged since.
            RecommendedPairs logged;
            for (const ScanCandidate& pair : Everything(patched, judgedAt, logged)) {
                logged.Insert(pair.ownBugId, pair.otherBugId);
            }

            for (int edits = tracker.Pick(1, 3); edits > 0; --edits) {
                tracker.Edit();
            }
            tracker.Lists(own, all);
            const std::vector<int32_t> ids = ChangedIds(ownBefore, allBefore, own, all);
            const ScanIndex fresh(own, all);
            if (patched.Patch(own, all, ids)) {
                ++patches;
            } else {
                ++builds;
                patched = ScanIndex(own, all);
            }
            const ScanIndex::Contents contents = patched.Describe();
            EXPECT_TRUE(contents.consistent);
            EXPECT_TRUE(contents == fresh.Describe());
            for (const double threshold : Thresholds) {
                SCOPED_TRACE("threshold " + std::to_string(threshold));
                ExpectSame(Everything(patched, threshold, {}), Everything(fresh, threshold, {}));
            }
            if (tracker.Pick(0, 1) == 0 && all.Count() > 0) {
                logged.Insert(std::stoi(own.Count() > 0 ? own.Key(1) : all.Key(1)),
                              std::stoi(all.Key(all.Count())));
            }
            for (const double threshold : Thresholds) {
                if (threshold >= judgedAt) {
                    SCOPED_TRACE("after judging at " + std::to_string(judgedAt) + ", threshold " +
                                 std::to_string(threshold));
                    ExpectSame(OfChanged(patched, ids, threshold, logged),
                               Everything(fresh, threshold, logged));
                }
            }
            if (HasFailure()) {
                return;
            }
        }
        // Both ways were taken: patches, and builds anew where a patch cannot do.
        EXPECT_GT(patches, 50);
        EXPECT_GT(builds, 0);
    }
}

// Tracker rows edited into sets of every bigram and back, with own sets
// that hold none of them and with own sets that hold all of them: patched
// (in place, and made anew when a row goes), the index is the one built anew.
TEST(ScanIndexPatch, RowsOfEveryBigramArePatchedInAndOut)
{
    std::string every;
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            every += static_cast<char>(a);
            every += static_cast<char>(b);
        }
    }
    auto list = [](const std::vector<std::string>& texts) {
        TaggedBugList result;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            result.Append(std::to_string(k + 1), texts[k]);
        }
        return result;
    };
    for (const std::string& ownText : {std::string("x"), every}) {
        SCOPED_TRACE(ownText.size() == 1 ? "own sets hold no bigram"
                                         : "own sets hold every bigram");
        const TaggedBugList own = list({ownText});
        const TaggedBugList plain = list({ownText, " ab ", "y"});
        const TaggedBugList edited = list({ownText, " ab ", every, every + "z"});
        struct Step
        {
            const TaggedBugList* all;
            std::vector<int32_t> changed;
        };
        ScanIndex index(own, plain);
        for (const Step& step :
             {Step{&edited, {3, 4}}, Step{&plain, {3, 4}}, Step{&edited, {3, 4}}}) {
            ASSERT_TRUE(index.Patch(own, *step.all, step.changed));
            const ScanIndex fresh(own, *step.all);
            EXPECT_TRUE(index.Describe().consistent);
            EXPECT_TRUE(index.Describe() == fresh.Describe());
            for (const double threshold : {0.0, 2.0 / 65537.0, 0.5}) {
                ExpectSame(Everything(index, threshold, {}), Everything(fresh, threshold, {}));
            }
        }
    }
}

// Lists that are not the ones the index was made of, apart from the ids
// named, are refused: the index stays as it was.
TEST(ScanIndexPatch, ListsOtherThanThoseOfTheIndexAreRefused)
{
    TaggedBugList own;
    TaggedBugList all;
    own.Append("1", " ab ");
    all.Append("1", " ab ");
    all.Append("2", " abc ");
    all.Append("3", " bc ");
    ScanIndex index(own, all);
    const ScanIndex::Contents before = index.Describe();

    TaggedBugList other;
    other.Append("1", " ab ");
    other.Append("2", " ab ");
    other.Append("4", " bc ");
    EXPECT_FALSE(index.Patch(own, other, {2}));
    EXPECT_TRUE(index.Describe() == before);
    // Named, the same change is patched.
    EXPECT_TRUE(index.Patch(own, other, {2, 3, 4}));
    EXPECT_TRUE(index.Describe() == ScanIndex(own, other).Describe());
}

} // namespace
