#include "engine/RecommendationScan.h"

#include "engine/Unitsimilarity.h"
#include "platform/DatabaseError.h"
#include "platform/Messages.h"
#include "storage/Config.h"
#include "storage/RecommendationLog.h"
#include "unit/MessageCapture.h"
#include "unit/TempFolder.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Tag texts and the Dice values of their distinct bigrams:
//   " ab "   -> " a", "ab", "b "              (3)
//   " abc "  -> " a", "ab", "bc", "c "        (4)   with " ab ": 2*2/7 = 4/7
//   " abx "  -> " a", "ab", "bx", "x "        (4)   with " abc ": 2*2/8 = 1/2
//   " abcd " and " abcx "                     (5 each, 3 common) = 3/5
//   " abcdefghi " and " abcdefgxy "           (10 each, 7 common) = 7/10
const std::string Ab = " ab ";
const std::string Abc = " abc ";

struct Notice
{
    std::string handlerName;
    std::string handlerEmail;
    std::string ownBugId;
    std::string recommendedBugId;
    std::string percentText;
    bool operator==(const Notice&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Notice& notice)
{
    return out << notice.ownBugId << ">" << notice.recommendedBugId << " " << notice.percentText
               << " " << notice.handlerName << " <" << notice.handlerEmail << ">";
}

// "57" and "1428596973419" -> "57.1428596973419%" with the locale's separator.
std::string Percent(const std::string& whole, const std::string& fraction = "")
{
    const std::string point = QLocale::system().decimalPoint().toStdString();
    return fraction.empty() ? whole + "%" : whole + point + fraction + "%";
}

std::size_t LogSize()
{
    return ReadRecommendations().size();
}

TaggedBugList List(std::initializer_list<std::pair<std::string, std::string>> rows)
{
    TaggedBugList list;
    for (const auto& [key, value] : rows) {
        list.Append(key, value);
    }
    return list;
}

// Every call the scan makes, with the number of logged records at that moment,
// so that the order of calls and where the log grew both show.
class RecordingListener : public ScanListener
{
public:
    void StartAnimation() override { Record("start"); }
    void StopAnimation() override { Record("stop"); }
    void ShowNotice(const std::string& handlerName, const std::string& handlerEmail,
                    const std::string& ownBugId, const std::string& recommendedBugId,
                    const std::string& percentText) override
    {
        Record(std::string("notice ") + ownBugId + ">" + recommendedBugId);
        notices.push_back({handlerName, handlerEmail, ownBugId, recommendedBugId, percentText});
        if (onNotice) {
            onNotice();
        }
    }
    void RefreshList() override { Record("refresh"); }
    bool Ending() const override { return ending; }

    void Record(const std::string& what)
    {
        events.push_back(what + "@" + std::to_string(LogSize()));
    }

    std::vector<std::string> events;
    std::vector<Notice> notices;
    std::function<void()> onNotice;
    bool ending = false;
};

class RecommendationScanTest : public ::testing::Test
{
protected:
    static void SaveThreshold(double threshold)
    {
        Config config;
        config.SetMantisUser("alice");
        config.SetThreshold(threshold);
        ASSERT_TRUE(config.Save("mr.cfg"));
    }

    void Scan(const TaggedBugList& own, const TaggedBugList& all)
    {
        ScanForRecommendations(own, all, listener, lookup);
    }

    // Handlers the fake lookup knows; others are not found.
    std::map<int32_t, std::pair<std::string, std::string>> handlers;
    HandlerLookup lookup = [this](int32_t bugId, std::string& name, std::string& email,
                                  std::string&) {
        listener.Record(std::string("lookup ") + std::to_string(bugId));
        if (bugId == failingBug) {
            throw DatabaseError("Lost connection to server during query", 2013);
        }
        if (const auto found = handlers.find(bugId); found != handlers.end()) {
            name = found->second.first;
            email = found->second.second;
        }
    };
    int32_t failingBug = 0;

    TempFolder folder{true};
    RecordingListener listener;
    MessageCapture capture;
    std::vector<std::string>& messages = capture.texts;
};

TEST_F(RecommendationScanTest, NewPairIsLoggedThenToldWhileTheIconMoves)
{
    SaveThreshold(0.5);
    handlers[2] = {"carol", "carol@example.net"};
    // Bug 1 is in both lists and never meets itself.
    Scan(List({{"1", Abc}}), List({{"1", Abc}, {"2", Ab}}));

    const std::vector<std::string> events = {"start@0", "lookup 2@0", "notice 1>2@1", "stop@1",
                                             "refresh@1"};
    EXPECT_EQ(listener.events, events);
    const std::vector<Notice> notices = {
        {"carol", "carol@example.net", "1", "2", Percent("57", "1428596973419")}};
    EXPECT_EQ(listener.notices, notices);

    const std::vector<RecommendationRecord> log = ReadRecommendations();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].OwnBugId, 1);
    EXPECT_EQ(log[0].RecommendedBugId, 2);
    // 4/7 rounded to single precision, widened without change.
    EXPECT_EQ(std::bit_cast<uint64_t>(log[0].Similarity),
              std::bit_cast<uint64_t>(0.5714285969734192));
    EXPECT_EQ(log[0].HandlerName, "carol");
    EXPECT_EQ(log[0].HandlerEmail, "carol@example.net");
    EXPECT_TRUE(messages.empty());
}

// The summary read with the handler reaches the telling with the pair's
// similarity and its threshold, and is never written to the log.
TEST_F(RecommendationScanTest, TheSummaryComesWithTheHandlerAndStaysOutOfTheLog)
{
    SaveThreshold(0.5);
    struct Told : RecordingListener
    {
        void ShowRecommendation(const NoticeTexts& notice) override
        {
            told.push_back(notice);
            RecordingListener::ShowRecommendation(notice);
        }
        std::vector<NoticeTexts> told;
    } told;
    const HandlerLookup withSummary = [](int32_t bugId, std::string& name, std::string& email,
                                         std::string& summary) {
        name = "carol";
        email = "carol@example.net";
        summary = "Bug " + std::to_string(bugId) + " <b>&</b>";
    };
    ScanForRecommendations(List({{"1", Abc}}), List({{"2", Ab}}), told, withSummary);

    ASSERT_EQ(told.told.size(), 1u);
    EXPECT_EQ(told.told[0].summary, "Bug 2 <b>&</b>");
    EXPECT_EQ(told.told[0].similarity, 0.5714285969734192);
    EXPECT_EQ(told.told[0].threshold, 0.5);
    EXPECT_EQ(told.notices.size(), 1u) << "a listener of the five texts still hears the pair";

    // The record's layout is as it always was: 28 bytes and the three texts.
    const std::vector<RecommendationRecord> log = ReadRecommendations();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size("bugs_recomm.bug"),
              28 + std::string("carol").size() + std::string("carol@example.net").size() +
                  log[0].DateText.size());
}

struct Boundary
{
    const char* what;
    std::string own;
    std::string other;
    float dice;
    double threshold;
    std::string percent; // empty: not recommended
};

TEST_F(RecommendationScanTest, ThresholdIsComparedWithTheSinglePrecisionScore)
{
    const std::vector<Boundary> cases = {
        {"7/10 is held below 0.7", " abcdefghi ", " abcdefgxy ", 7.0f / 10, 0.7, ""},
        {"3/5 is held above 0.6", " abcd ", " abcx ", 3.0f / 5, 0.6,
         Percent("60", "0000023841858")},
        {"1/2 is exact", Abc, " abx ", 1.0f / 2, 0.5, Percent("50")},
        {"4/7 above 1/2", Abc, Ab, 4.0f / 7, 0.5, Percent("57", "1428596973419")},
    };
    for (const Boundary& boundary : cases) {
        SCOPED_TRACE(boundary.what);
        ASSERT_EQ(BigramSimilarity(boundary.own, boundary.other), boundary.dice);
        std::filesystem::remove("bugs_recomm.bug");
        listener.notices.clear();
        SaveThreshold(boundary.threshold);

        Scan(List({{"12", boundary.own}}), List({{"34", boundary.other}}));

        if (boundary.percent.empty()) {
            EXPECT_TRUE(listener.notices.empty());
            EXPECT_EQ(LogSize(), 0u);
        } else {
            ASSERT_EQ(listener.notices.size(), 1u);
            EXPECT_EQ(listener.notices[0].percentText, boundary.percent);
            ASSERT_EQ(LogSize(), 1u);
            EXPECT_EQ(ReadRecommendations()[0].Similarity, double{boundary.dice});
        }
    }
}

// Two of the user's bugs alike are one piece of news: told once, as "also
// yours", and never again the other way round while the log holds it; a log
// written before keeps both of its records.
TEST_F(RecommendationScanTest, TwoOwnBugsAreToldOnceAsAlsoYours)
{
    using Pairs = std::vector<std::pair<int32_t, int32_t>>;
    struct Case
    {
        const char* what;
        TaggedBugList own;
        TaggedBugList all;
        Pairs loggedBefore;
        // Told, in order, with whether the other bug is the user's too.
        std::vector<std::tuple<int32_t, int32_t, bool>> told;
    };
    const std::vector<Case> cases = {
        {"own and other", List({{"1", Ab}}), List({{"1", Ab}, {"2", Ab}}), {}, {{1, 2, false}}},
        {"both own",
         List({{"1", Ab}, {"3", Ab}}),
         List({{"1", Ab}, {"3", Ab}}),
         {},
         {{1, 3, true}}},
        {"both own, and a third bug like both",
         List({{"1", Ab}, {"-3", Ab}}),
         List({{"5", Ab}, {"1", Ab}, {"-3", Ab}, {"8", " xyz "}}),
         {},
         {{1, 5, false}, {1, -3, true}, {-3, 5, false}}},
        {"mirrored pair in the log",
         List({{"1", Ab}, {"3", Ab}}),
         List({{"1", Ab}, {"3", Ab}}),
         {{3, 1}},
         {}},
        {"both directions in an older log",
         List({{"1", Ab}, {"3", Ab}}),
         List({{"1", Ab}, {"3", Ab}}),
         {{1, 3}, {3, 1}},
         {}},
        {"mirrored pair, the other bug no longer the user's",
         List({{"1", Ab}}),
         List({{"1", Ab}, {"3", Ab}}),
         {{3, 1}},
         {{1, 3, false}}},
    };
    SaveThreshold(0.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("bugs_recomm.bug");
        for (const auto& [own, other] : c.loggedBefore) {
            AppendRecommendation(own, other, 1.0, "alice", "alice@example.org");
        }
        struct Told : RecordingListener
        {
            void ShowRecommendation(const NoticeTexts& notice) override
            {
                told.emplace_back(std::stoi(notice.ownBugId), std::stoi(notice.recommendedBugId),
                                  notice.alsoYours);
            }
            std::vector<std::tuple<int32_t, int32_t, bool>> told;
        } told;
        ScanForRecommendations(c.own, c.all, told, lookup);
        EXPECT_EQ(told.told, c.told);

        Pairs logged;
        for (const RecommendationRecord& record : ReadRecommendations()) {
            logged.emplace_back(record.OwnBugId, record.RecommendedBugId);
        }
        Pairs expected = c.loggedBefore;
        for (const auto& [own, other, alsoYours] : c.told) {
            expected.emplace_back(own, other);
        }
        EXPECT_EQ(logged, expected);
    }
}

TEST_F(RecommendationScanTest, EachOrderedPairIsToldOnce)
{
    SaveThreshold(0.5);
    AppendRecommendation(1, 2, 1.0, "earlier", "earlier@example.org");
    // Bug 3's tags came in two runs of rows, so it is listed twice.
    Scan(List({{"1", Ab}}), List({{"2", Ab}, {"3", Ab}, {"3", Ab}}));

    const std::vector<std::string> events = {"start@1", "lookup 3@1", "notice 1>3@2", "stop@2",
                                             "refresh@2"};
    EXPECT_EQ(listener.events, events);
    EXPECT_EQ(LogSize(), 2u);
}

TEST_F(RecommendationScanTest, NothingToCompareReadsNothing)
{
    // No "mr.cfg": reading it would show a message.
    const std::vector<std::pair<TaggedBugList, TaggedBugList>> cases = {
        {List({}), List({{"1", Ab}, {"2", Ab}})},
        {List({{"1", Ab}}), List({})},
        {List({{"1", Ab}}), List({{"1", Ab}})},
    };
    for (const auto& [own, all] : cases) {
        Scan(own, all);
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(listener.events.empty());
    EXPECT_FALSE(std::filesystem::exists("bugs_recomm.bug"));
}

TEST_F(RecommendationScanTest, UnreadableConfigEndsTheScanAfterItsMessage)
{
    // The default threshold 0 would let every pair through.
    Scan(List({{"1", Ab}, {"2", Ab}}), List({{"1", Ab}, {"2", Ab}, {"3", " xyz "}}));

    EXPECT_EQ(messages, std::vector<std::string>{"Could not find config file!"});
    EXPECT_TRUE(listener.events.empty());
    EXPECT_FALSE(std::filesystem::exists("bugs_recomm.bug"));
}

TEST_F(RecommendationScanTest, HandlerNotFoundLeavesItsTextsEmpty)
{
    SaveThreshold(0.5);
    handlers[2] = {"carol", "carol@example.net"};
    // Bug 3 lost its handler after the lists were loaded.
    Scan(List({{"1", Ab}}), List({{"2", Ab}, {"3", Ab}}));

    ASSERT_EQ(listener.notices.size(), 2u);
    EXPECT_EQ(listener.notices[1], (Notice{"", "", "1", "3", Percent("100")}));
    const std::vector<RecommendationRecord> log = ReadRecommendations();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].HandlerName, "");
    EXPECT_EQ(log[1].HandlerEmail, "");
}

TEST_F(RecommendationScanTest, LookupFailureStopsTheIconAndEndsTheScan)
{
    SaveThreshold(0.5);
    failingBug = 3;
    EXPECT_THROW(Scan(List({{"1", Ab}}), List({{"2", Ab}, {"3", Ab}, {"4", Ab}})), DatabaseError);

    const std::vector<std::string> events = {"start@0",   "lookup 2@0", "notice 1>2@1", "stop@1",
                                             "refresh@1", "start@1",    "lookup 3@1",   "stop@1"};
    EXPECT_EQ(listener.events, events);
}

TEST_F(RecommendationScanTest, SavedThresholdAppliesFromTheNextComparison)
{
    SaveThreshold(0.5);
    // The user raises the threshold while the first notice is open.
    listener.onNotice = [] { SaveThreshold(0.9); };
    Scan(List({{"1", Abc}}), List({{"2", Ab}, {"3", Ab}}));

    ASSERT_EQ(listener.notices.size(), 1u);
    EXPECT_EQ(listener.notices[0].recommendedBugId, "2");
}

TEST_F(RecommendationScanTest, LoweredThresholdReachesThePairsAfterTheNotice)
{
    SaveThreshold(0.9);
    // Bug 2 passes at 90 %; the user then lowers the threshold, which lets
    // bug 3 (4/7) through, but not the pair already passed over.
    listener.onNotice = [] { SaveThreshold(0.5); };
    Scan(List({{"1", Abc}}), List({{"4", Ab}, {"2", Abc}, {"3", Ab}}));

    std::vector<std::string> told;
    for (const Notice& notice : listener.notices) {
        told.push_back(notice.recommendedBugId);
    }
    EXPECT_EQ(told, (std::vector<std::string>{"2", "3"}));
}

// Exit chosen while a notice is open: the pair shown is logged, the rest of
// the scan is not made behind the user's back.
TEST_F(RecommendationScanTest, EndOfTheProgramStopsTheScanAfterTheOpenNotice)
{
    SaveThreshold(0.5);
    listener.onNotice = [this] { listener.ending = true; };
    Scan(List({{"1", Abc}}), List({{"2", Ab}, {"3", Ab}}));
    ASSERT_EQ(listener.notices.size(), 1u);
    EXPECT_EQ(listener.notices[0].recommendedBugId, "2");
    EXPECT_EQ(LogSize(), 1u);
}

} // namespace
