#include "storage/DoneMarks.h"

#include "unit/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The file's bytes for marks, written independently of the code under test.
std::string Marks(std::initializer_list<std::pair<int32_t, int32_t>> pairs)
{
    std::string bytes;
    for (const auto& [own, other] : pairs) {
        for (const int32_t id : {own, other}) {
            const auto bits = static_cast<uint32_t>(id);
            for (int shift = 0; shift < 32; shift += 8) {
                bytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
            }
        }
    }
    return bytes;
}

TEST(DoneMarks, MarksAreThePairsIdsAppendedOnceAndReadBack)
{
    TempFolder folder(true);
    DoneMarks marks;
    EXPECT_TRUE(marks.Load()) << "a missing file holds no mark";
    EXPECT_EQ(marks.Count(), 0u);
    ASSERT_TRUE(marks.Mark({{12, 34}, {-5, 2147483647}, {12, 34}}));
    EXPECT_EQ(ReadBytes(DoneMarks::FileName), Marks({{12, 34}, {-5, 2147483647}}));
    ASSERT_TRUE(marks.Mark({{12, 34}, {34, 12}}));
    EXPECT_EQ(ReadBytes(DoneMarks::FileName), Marks({{12, 34}, {-5, 2147483647}, {34, 12}}))
        << "only what is new is appended";
    EXPECT_TRUE(marks.Contains(34, 12));
    EXPECT_FALSE(marks.Contains(34, 13));

    // Another program's marks, and one it left cut short, are read as far
    // as they are whole; the next mark covers the cut one.
    WriteBytes(DoneMarks::FileName, ReadBytes(DoneMarks::FileName) + Marks({{7, 8}}) + "\x01\x02");
    ASSERT_TRUE(marks.Load());
    EXPECT_TRUE(marks.Contains(7, 8));
    EXPECT_EQ(marks.Count(), 4u);
    ASSERT_TRUE(marks.Mark({{9, 10}}));
    EXPECT_EQ(ReadBytes(DoneMarks::FileName),
              Marks({{12, 34}, {-5, 2147483647}, {34, 12}, {7, 8}, {9, 10}}));

    DoneMarks fresh;
    ASSERT_TRUE(fresh.Load());
    EXPECT_EQ(fresh.Count(), 5u);
    // A file replaced by a shorter one is read anew.
    WriteBytes(DoneMarks::FileName, Marks({{1, 2}}));
    ASSERT_TRUE(fresh.Load());
    EXPECT_EQ(fresh.Count(), 1u);
    EXPECT_TRUE(fresh.Contains(1, 2));
}

// Each record flips its pair: a pair written an odd number of times is done.
// A mark is taken back by writing the pair again, only where that changes it,
// after what another program flipped meanwhile.
TEST(DoneMarks, APairWrittenAgainIsNotDoneAndCanBeMarkedOnceMore)
{
    TempFolder folder(true);
    DoneMarks marks;
    ASSERT_TRUE(marks.Mark({{1, 2}, {3, 4}}));
    ASSERT_TRUE(marks.Unmark({{1, 2}, {5, 6}, {1, 2}}));
    EXPECT_EQ(ReadBytes(DoneMarks::FileName), Marks({{1, 2}, {3, 4}, {1, 2}}))
        << "a pair not done is not written";
    EXPECT_FALSE(marks.Contains(1, 2));
    EXPECT_TRUE(marks.Contains(3, 4));

    // Another program takes back 3/4: unmarking it here writes nothing.
    WriteBytes(DoneMarks::FileName, ReadBytes(DoneMarks::FileName) + Marks({{3, 4}}));
    ASSERT_TRUE(marks.Unmark({{3, 4}}));
    ASSERT_TRUE(marks.Mark({{1, 2}}));
    EXPECT_EQ(ReadBytes(DoneMarks::FileName), Marks({{1, 2}, {3, 4}, {1, 2}, {3, 4}, {1, 2}}));
    EXPECT_TRUE(marks.Contains(1, 2));
    EXPECT_FALSE(marks.Contains(3, 4));

    DoneMarks fresh;
    ASSERT_TRUE(fresh.Load());
    EXPECT_EQ(fresh.Count(), 1u);
    EXPECT_TRUE(fresh.Contains(1, 2));
}

TEST(DoneMarks, AFileThatCannotBeWrittenKnowsNothingNew)
{
    TempFolder folder(true);
    std::filesystem::create_directory(DoneMarks::FileName); // not a file
    DoneMarks marks;
    EXPECT_FALSE(marks.Mark({{1, 2}}));
    EXPECT_FALSE(marks.Contains(1, 2));
}

} // namespace
