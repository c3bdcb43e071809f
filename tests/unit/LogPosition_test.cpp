// Coming back to the log: a reader goes on from where it stopped only while
// the record it read last is still there, byte for byte; otherwise it reads
// the log again from its start. The list window and the tick's pairs both
// rely on it.
#include "storage/LogPosition.h"

#include "storage/LogRecords.h"
#include "storage/RecommendedPairs.h"
#include "unit/LogBytes.h"
#include "unit/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const LogName = "bugs_recomm.bug";

const std::string A = RecordBytes(1, 2, 0.5, "ann", "a@b", "1.1.20");
const std::string B = RecordBytes(3, 4, 0.5, "bob", "b@c", "1.1.20");
// A's and B's shape and length with other ids.
const std::string OtherA = RecordBytes(5, 6, 0.5, "ann", "a@b", "1.1.20");
const std::string OtherB = RecordBytes(7, 8, 0.5, "bob", "b@c", "1.1.20");

struct ComingBackCase
{
    const char* name;
    std::string before;
    std::function<void()> change;
    bool continued;
    std::vector<std::pair<int32_t, int32_t>> read; // the ids the reading yields
};

void PrintTo(const ComingBackCase& c, std::ostream* out)
{
    *out << c.name;
}

class ComingBack : public testing::TestWithParam<ComingBackCase>
{
protected:
    TempFolder folder_{true};
};

TEST_P(ComingBack, GoesOnOnlyWhileTheLastRecordIsInPlace)
{
    const ComingBackCase& c = GetParam();
    WriteBytes(LogName, c.before);
    const LogRecords first = ReadRecommendationsSince({});
    ASSERT_TRUE(first.position.known);
    RecommendedPairs pairs;
    ASSERT_TRUE(pairs.CatchUp().Ok());

    c.change();

    const LogRecords again = ReadRecommendationsSince(first.position);
    ASSERT_TRUE(again.opened);
    EXPECT_EQ(again.continued, c.continued);
    std::vector<std::pair<int32_t, int32_t>> ids;
    for (const RecommendationRecord& record : again.records) {
        ids.emplace_back(record.OwnBugId, record.RecommendedBugId);
    }
    EXPECT_EQ(ids, c.read);

    // The pairs of the tick catch up with the same changes.
    ASSERT_TRUE(pairs.CatchUp().Ok());
    for (const auto& [own, other] : c.read) {
        EXPECT_TRUE(pairs.Contains(own, other)) << own << ">" << other;
    }
}

void Append(const std::string& bytes)
{
    WriteBytes(LogName, ReadBytes(LogName) + bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComingBack,
    testing::Values(ComingBackCase{"NothingNew", A, [] {}, true, {}},
                    ComingBackCase{"Appended", A, [] { Append(B); }, true, {{3, 4}}},
                    ComingBackCase{"FirstReadOfAnEmptyLog", "", [] { Append(A); }, true, {{1, 2}}},
                    // `cp backup bugs_recomm.bug`: same inode, same size, other bytes.
                    ComingBackCase{"RewrittenInPlace",
                                   A + B,
                                   [] { WriteBytes(LogName, A + OtherB); },
                                   false,
                                   {{1, 2}, {7, 8}}},
                    ComingBackCase{
                        "CutBack", A + B, [] { WriteBytes(LogName, A); }, false, {{1, 2}}},
                    ComingBackCase{"Replaced",
                                   A,
                                   [] {
                                       std::filesystem::remove(LogName);
                                       WriteBytes(LogName, OtherA + B);
                                   },
                                   false,
                                   {{5, 6}, {3, 4}}}),
    [](const testing::TestParamInfo<ComingBackCase>& info) {
        return std::string(info.param.name);
    });

} // namespace
