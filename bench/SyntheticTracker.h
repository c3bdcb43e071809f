#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

// A seeded synthetic Mantis tracker of the kind the scan meets: tag names from
// a vocabulary with Zipf-like frequencies, several tags per bug, names of 1 to
// 20 bytes built from syllables (so bigrams recur as in real words), some with
// spaces and some with bytes above 127.
//
// `zipf` 0 keeps the gentle default (rank r used in proportion to 1 / (r + 20),
// so the commonest tag is on about 3 % of the bugs). A positive `zipf` S uses
// rank r in proportion to 1 / (r + 1)^S, the skew of real trackers: at S = 1.2
// and 6,000 tags the commonest tag is on about half of the bugs, and most tags
// are rare.
struct SyntheticBug
{
    int32_t id = 0;
    std::vector<int> tags; // indexes into the vocabulary, in the order the tracker lists them
};

struct SyntheticTracker
{
    std::vector<std::string> vocabulary;
    std::vector<SyntheticBug> bugs;   // every tagged bug with a handler, by ascending id
    std::vector<std::size_t> ownBugs; // indexes into bugs: the user's open tagged bugs

    // " name1 name2 " as the retrieval joins a bug's tag names.
    std::string TagText(const SyntheticBug& bug) const
    {
        std::string text = " ";
        for (const int tag : bug.tags) {
            text += vocabulary[static_cast<std::size_t>(tag)];
            text += ' ';
        }
        return text;
    }
};

// How long tag names are, in bytes: normally spread around `mean`, cut to
// [shortest, longest].
struct TagNameLengths
{
    int shortest = 1;
    int longest = 20;
    double mean = 7.0;
};

// With `utf8`, letters above 127 are written as UTF-8 (two bytes each), as a
// tracker's utf8 tables hold them; otherwise as single Latin-1 bytes.
inline SyntheticTracker MakeSyntheticTracker(int trackerBugs, int ownBugs, uint32_t seed,
                                             bool utf8 = false, int vocabularySize = 6000,
                                             TagNameLengths lengths = {}, double zipf = 0.0)
{
    std::mt19937 random(seed);
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    static const char* const syllables[] = {
        "re", "gr", "es", "si", "on", "ui", "cr", "as", "h",  "da", "ta", "ba", "se",  "lo",
        "gi", "n",  "ex", "po", "rt", "im", "pe", "rf", "or", "ma", "nc", "e",  "api", "do",
        "cs", "in", "st", "al", "l",  "er", "up", "ar", "at", "ch", "me", "nt", "li",  "nu",
        "x",  "wi", "nd", "ow", "s",  "ql", "my", "c",  "++", "2.", "3.", "os", "=",   "-",
        "_",  "v",  "10", "fi", "lt", "ck", "ou", "th", "ke", "y",  "qu", "za", "ko"};
    constexpr int syllableCount = sizeof syllables / sizeof syllables[0];

    SyntheticTracker tracker;
    std::vector<std::string>& names = tracker.vocabulary;
    std::unordered_set<std::string> known;
    while (static_cast<int>(names.size()) < vocabularySize) {
        // By default mostly 4 to 10 bytes, from 1 up to 20.
        const int length = std::clamp(static_cast<int>(std::lround(std::normal_distribution<double>(
                                          lengths.mean, lengths.mean / 2.0)(random))),
                                      lengths.shortest, lengths.longest);
        std::string name;
        while (static_cast<int>(name.size()) < length) {
            const int kind = pick(0, 99);
            if (kind < 3 && !name.empty()) {
                name += ' ';
            } else if (kind < 6) {
                // Latin letters é, ü, ß, ø, ä, ç: bytes above 127.
                static const unsigned char high[] = {0xE9, 0xFC, 0xDF, 0xF8, 0xE4, 0xE7};
                const unsigned char letter = high[pick(0, 5)];
                if (utf8) {
                    name += static_cast<char>(0xC0 | (letter >> 6));
                    name += static_cast<char>(0x80 | (letter & 0x3F));
                } else {
                    name += static_cast<char>(letter);
                }
            } else {
                name += syllables[pick(0, syllableCount - 1)];
            }
        }
        name.resize(static_cast<std::size_t>(length));
        // Never cut a two-byte letter in half.
        if (utf8 && (static_cast<unsigned char>(name.back()) & 0xC0) == 0xC0) {
            name.back() = 'q';
        }
        if (name.back() == ' ') {
            name.back() = 'z';
        }
        if (known.insert(name).second || length <= 2) {
            names.push_back(name);
        }
    }

    std::vector<double> weights(names.size());
    for (std::size_t rank = 0; rank < weights.size(); ++rank) {
        weights[rank] = zipf > 0.0 ? std::pow(static_cast<double>(rank + 1), -zipf)
                                   : 1.0 / static_cast<double>(rank + 20);
    }
    std::discrete_distribution<int> tagOf(weights.begin(), weights.end());
    // One to six tags, three on average.
    std::discrete_distribution<int> tagCount({0, 20, 25, 22, 15, 10, 8});

    int32_t id = 0;
    tracker.bugs.reserve(static_cast<std::size_t>(trackerBugs));
    for (int n = 0; n < trackerBugs; ++n) {
        // Ids with gaps, as bugs without tags or handler leave them.
        id += pick(1, 3);
        SyntheticBug bug;
        bug.id = id;
        for (int count = tagCount(random); static_cast<int>(bug.tags.size()) < count;) {
            const int tag = tagOf(random);
            if (std::find(bug.tags.begin(), bug.tags.end(), tag) == bug.tags.end()) {
                bug.tags.push_back(tag);
            }
        }
        tracker.bugs.push_back(std::move(bug));
    }
    std::vector<std::size_t> all(tracker.bugs.size());
    for (std::size_t k = 0; k < all.size(); ++k) {
        all[k] = k;
    }
    std::shuffle(all.begin(), all.end(), random);
    all.resize(std::min<std::size_t>(all.size(), static_cast<std::size_t>(ownBugs)));
    std::sort(all.begin(), all.end());
    tracker.ownBugs = std::move(all);
    return tracker;
}
