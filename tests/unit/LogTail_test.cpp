// The append's repair of the log's end: what it cuts is kept beside the log,
// whole records behind a damaged length are found again, and the remembered
// end of the last append is trusted only while its record is still there.
#include "storage/LogTail.h"

#include "platform/LocaleText.h"
#include "storage/RecommendationLog.h"
#include "storage/RecommendedPairs.h"
#include "unit/ChildProcess.h"
#include "unit/LogBytes.h"
#include "unit/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const char* const LogName = "bugs_recomm.bug";

class LogTailTest : public ::testing::Test
{
protected:
    // The files beside the log whose names say they hold cut bytes.
    static std::vector<std::string> CutFiles()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(std::string(LogName) + ".cut-", 0) == 0) {
                names.push_back(name);
            }
        }
        return names;
    }

    TempFolder folder_{true};
};

// Twelve records, the second with a name length that reads 1,000,000 (disk
// damage, a hand edit): a program started afterwards appends. Every byte
// stays in the folder, and the ten whole records behind the damage stay in
// the log, so their pairs are not told again.
TEST_F(LogTailTest, DamageInTheMiddleLosesNoByteAndNoWholeRecord)
{
    std::vector<std::string> records;
    for (int32_t n = 1; n <= 12; ++n) {
        records.push_back(RecordBytes(1, 100 + n, 0.5, "ann", "a@b", "1.1.20"));
    }
    std::string damaged = records[1];
    damaged.replace(16, 4, Int32Bytes(1000000));
    std::string original = records[0] + damaged;
    std::string behind;
    for (std::size_t i = 2; i < records.size(); ++i) {
        behind += records[i];
    }
    original += behind;
    WriteBytes(LogName, original);

    // A fresh process: nothing remembered of this log.
    ASSERT_EQ(InChild([] {
                  AppendRecommendation(7, 8, 0.75, "bob", "b@c");
                  return 0;
              }),
              0);

    const std::vector<std::string> cut = CutFiles();
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(ReadBytes(cut[0]), original.substr(records[0].size()));
    EXPECT_EQ(ReadBytes(LogName),
              records[0] + behind + RecordBytes(7, 8, 0.75, "bob", "b@c", ShortDateText()));
    for (int32_t n = 3; n <= 12; ++n) {
        EXPECT_TRUE(WasRecommended(1, 100 + n)) << n;
    }
}

// A torn tail (a writer killed inside its write) is kept too; each cut gets
// a file of its own.
TEST_F(LogTailTest, EveryCutKeepsItsBytesInAFileOfItsOwn)
{
    const std::string whole = RecordBytes(5, 6, 0.5, "ann", "a@b", "d");
    const std::string torn = RecordBytes(7, 8, 0.5, "carol", "c@d", "11.12.2024").substr(0, 22);
    WriteBytes(LogName, whole + torn);
    AppendRecommendation(9, 10, 0.5, "", "");
    WriteBytes(LogName, ReadBytes(LogName) + torn.substr(0, 5));
    AppendRecommendation(11, 12, 0.5, "", "");

    std::vector<std::string> cut = CutFiles();
    ASSERT_EQ(cut.size(), 2u);
    std::vector<std::string> kept = {ReadBytes(cut[0]), ReadBytes(cut[1])};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{torn.substr(0, 5), torn}));
    EXPECT_EQ(ReadRecommendations().size(), 3u);
}

// Where the cut bytes cannot be kept (a folder that may not be written),
// nothing is cut and nothing appended: the pair is not logged, and the
// caller hears so.
TEST_F(LogTailTest, NoCutAndNoAppendWhenTheCutBytesCannotBeKept)
{
    const std::string before = RecordBytes(5, 6, 0.5, "ann", "a@b", "d") + Int32Bytes(7);
    WriteBytes(LogName, before);
    ASSERT_EQ(::chmod(".", 0555), 0);
    const int code = InChild([] {
        if (!HonourPermissionBits()) {
            return 3;
        }
        AppendRecommendation(9, 10, 0.5, "", "");
        RecommendedPairs logged;
        return AppendUnlessLogged(logged, 11, 12, 0.5, "", "") == AppendResult::Unavailable ? 0 : 1;
    });
    ::chmod(".", 0755);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadBytes(LogName), before);
    EXPECT_TRUE(CutFiles().empty());
}

// The log rewritten in place (same inode, `cp backup bugs_recomm.bug`): at
// the place of our last record there are now bytes of another record's name
// that happen to parse as a record ending where ours ended. Trusting that
// would walk on inside the name and cut the log there.
TEST_F(LogTailTest, ARewrittenLogIsWalkedFromItsStartThoughItsBytesFitByChance)
{
    const std::string today = ShortDateText();
    AppendRecommendation(1, 2, 0.5, "ann", "a@b");
    AppendRecommendation(3, 4, 0.5, "bob", "b@c");
    const auto firstEnd = RecordBytes(1, 2, 0.5, "ann", "a@b", today).size();
    const std::string ours = RecordBytes(3, 4, 0.5, "bob", "b@c", today);

    // One big record whose name holds, at our record's place, a record of
    // the same shape with other ids, then bytes that read as a huge length.
    const std::string lookalike = RecordBytes(77, 78, 0.25, "xyz", "x@y", today);
    ASSERT_EQ(lookalike.size(), ours.size());
    std::string name(firstEnd - 20, 'n');
    name += lookalike + std::string(40, 'x');
    const std::string rewritten = RecordBytes(9, 9, 0.5, name, "", "1.1.20");
    WriteBytes(LogName, rewritten); // in place: the inode stays
    AppendRecommendation(5, 6, 0.5, "", "");

    EXPECT_EQ(ReadBytes(LogName), rewritten + RecordBytes(5, 6, 0.5, "", "", today));
    EXPECT_TRUE(CutFiles().empty());
}

struct RecoveryCase
{
    const char* name;
    std::string bytes;
    std::size_t found;
};

void PrintTo(const RecoveryCase& c, std::ostream* out)
{
    *out << c.name;
}

class RecordsAfterDamage : public testing::TestWithParam<RecoveryCase>
{
};

TEST_P(RecordsAfterDamage, AreFoundWhereTheyBegin)
{
    EXPECT_EQ(FindRecordsAfterDamage(GetParam().bytes), GetParam().found);
}

const std::string A = RecordBytes(3, 4, 0.5, "ann", "a@b", "1.1.20");
const std::string B = RecordBytes(5, 6, 1.0, "", "", "2.1.20");
const std::string BadLength =
    Int32Bytes(1) + Int32Bytes(2) + DoubleBytes(0.5) + Int32Bytes(1000000) + "ann";

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordsAfterDamage,
    testing::Values(
        RecoveryCase{"BehindADamagedLength", BadLength + A + B, BadLength.size()},
        RecoveryCase{"ATornTailAlone", A.substr(0, 30), std::string::npos},
        // Not as this program writes: no date, a similarity of 2.
        RecoveryCase{"NoDate", BadLength + RecordBytes(3, 4, 0.5, "a", "b", ""), std::string::npos},
        RecoveryCase{"SimilarityAboveOne", BadLength + RecordBytes(3, 4, 2.0, "a", "b", "d"),
                     std::string::npos},
        // Records that do not end where the bytes end are no run.
        RecoveryCase{"ATornTailBehind", BadLength + A + B.substr(0, 20), std::string::npos},
        RecoveryCase{"Empty", "", std::string::npos}),
    [](const testing::TestParamInfo<RecoveryCase>& info) { return std::string(info.param.name); });

} // namespace
