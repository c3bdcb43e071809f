/*
 * Checks the one-pass narrowing of the recommendation list against a slow, plain reading of the
 * same rules. Each random round writes a log in a temporary folder, reads it back as records and
 * as offsets, then passes the twins from FindTwins to NarrowRows and compares the hidden flags row
 * by row with PlainHidden. A second test covers the two ways a pass reports failure: a stop flag
 * that is already set, and a log replaced after its offsets were read.
 */
#include "ui/ListNarrowing.h"

#include "platform/LocaleText.h"
#include "storage/LogOffsets.h"
#include "storage/RecommendationLog.h"
#include "unit/TempFolder.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>

#include <random>
#include <string>
#include <vector>

namespace {

// The plain reference: every record's texts folded and searched one by one,
// twins found by looking at every earlier record.
std::vector<bool> PlainHidden(const std::vector<RecommendationRecord>& records,
                              const ListNarrowing& how)
{
    // An empty filter gives no words, so it hides nothing; " b  " gives the single word "b".
    const QStringList words = how.filter.toCaseFolded().split(' ', Qt::SkipEmptyParts);
    std::vector<bool> hidden;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const RecommendationRecord& r = records[i];
        bool twin = false;
        // Only earlier records count, so of (1,2) followed by (2,1) the first stays visible and
        // the second is hidden. A repeated (1,2) is no twin, as the ids must be swapped.
        for (std::size_t j = 0; j < i && !twin; ++j) {
            twin = records[j].OwnBugId == r.RecommendedBugId &&
                   records[j].RecommendedBugId == r.OwnBugId;
        }
        QStringList texts = {QString::number(r.OwnBugId),
                             QString::number(r.RecommendedBugId),
                             QString::fromStdString(RoundedPercentText(r.Similarity, 0.0)),
                             QString::fromStdString(r.HandlerName),
                             QString::fromStdString(r.HandlerEmail),
                             QString::fromStdString(r.DateText)};
        // The summary looked up is that of the recommended bug; without one, the row is matched on
        // its other texts alone.
        if (const auto summary = how.summaries.find(r.RecommendedBugId);
            summary != how.summaries.end()) {
            texts << QString::fromStdString(summary->second);
        }
        // Each word must occur in some text, but not all in the same one: "bob export" matches a
        // row with handler Bob and summary "Export fails".
        bool matches = true;
        for (const QString& word : words) {
            bool found = false;
            for (const QString& text : texts) {
                found = found || text.toCaseFolded().contains(word);
            }
            matches = matches && found;
        }
        // The done pointer is read only when hideDone is set, so it must be non-null in that case.
        const bool done = how.hideDone && how.done->Contains(r.OwnBugId, r.RecommendedBugId);
        hidden.push_back(twin || done || !matches);
    }
    return hidden;
}

TEST(ListNarrowing, OnePassHidesWhatThePlainReadingHides)
{
    // The fixed seed makes a failing round come up again on the next run; SCOPED_TRACE names its
    // number.
    std::mt19937 random(20270104);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::vector<std::string> names = {
        "alice", "Alice", "\xC3\x85sa", "\xC3\xA5sa", "Bob", "R&D <b>Bob</b>", ""};
    const std::vector<std::string> summaries = {"Export fails", "EXPORT of notes",
                                                "Crash \xC3\x84"};
    const std::vector<QString> filters = {"",     "alice", "ALI",      "\xC3\x85s",   "bob export",
                                          "50",   "%",     "75 %",     "example.org", "3",
                                          " b  ", "crash", "\xC3\xA4", "nobody"};
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        TempFolder folder(true);
        const int count = 1 + pick(60);
        for (int i = 0; i < count; ++i) {
            // The literal 7 here and the 3 used for summaries must follow the sizes of those
            // lists.
            const std::string& name = names[static_cast<std::size_t>(pick(7))];
            // Two different bugs, as the scan pairs them; few ids, so that
            // pairs come again, and the other way round.
            const int own = 1 + pick(6);
            // Adding 0 to 4 before the modulo skips the own id: own 3 gives 4, 5, 6, 1 or 2.
            // Similarity is 0.25, 0.5, 0.75 or 1.
            AppendRecommendation(own, 1 + (own + pick(5)) % 6, (1 + pick(4)) / 4.0, name,
                                 name.empty() ? "" : name + "@example.org");
        }
        ListNarrowing how;
        how.filter = filters[static_cast<std::size_t>(pick(static_cast<int>(filters.size())))];
        how.hideDone = pick(2) == 0;
        auto done = std::make_shared<DoneMarks>();
        done->Mark({{1 + pick(6), 1 + pick(6)}, {1 + pick(6), 1 + pick(6)}});
        how.done = done;
        for (int id = 1; id <= 6; ++id) {
            if (pick(2) == 0) {
                how.summaries[id] = summaries[static_cast<std::size_t>(pick(3))];
            }
        }
        const std::vector<RecommendationRecord> records = ReadRecommendations();
        const LogOffsets offsets = ReadRecordOffsetsSince({});
        // With at least one record appended per round, equal sizes also mean that starts.front()
        // below exists.
        ASSERT_EQ(offsets.starts.size(), records.size());
        std::vector<int32_t> twins;
        ASSERT_TRUE(FindTwins(offsets.position, offsets.starts.front(), records.size(), twins));
        const NarrowedRows rows =
            NarrowRows(offsets.position, offsets.starts.front(), records.size(), how, twins);
        ASSERT_TRUE(rows.read);
        EXPECT_EQ(rows.hidden, PlainHidden(records, how)) << how.filter.toStdString();
        EXPECT_EQ(rows.hiddenCount, static_cast<std::size_t>(
                                        std::count(rows.hidden.begin(), rows.hidden.end(), true)));
    }
}

TEST(ListNarrowing, AStoppedPassOrAReplacedLogGivesNothing)
{
    TempFolder folder(true);
    for (int i = 0; i < 10; ++i) {
        AppendRecommendation(1, 2 + i, 0.5, "alice", "alice@example.org");
    }
    const LogOffsets offsets = ReadRecordOffsetsSince({});
    ListNarrowing filter;
    filter.filter = "alice";
    // Set before either call, so the outcome does not depend on timing.
    std::atomic<bool> stop{true};
    std::vector<int32_t> twins;
    EXPECT_FALSE(NarrowRows(offsets.position, 0, 10, filter, {}, &stop).read);
    EXPECT_FALSE(FindTwins(offsets.position, 0, 10, twins, &stop));
    // The offsets still describe the removed log, while a new one with a single record now has its
    // name; both functions must refuse the old position.
    std::filesystem::remove("bugs_recomm.bug");
    AppendRecommendation(9, 9, 0.5, "other", "");
    EXPECT_FALSE(NarrowRows(offsets.position, 0, 10, filter, {}).read);
    EXPECT_FALSE(FindTwins(offsets.position, 0, 10, twins));
}

} // namespace
