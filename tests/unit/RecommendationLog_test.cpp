/*
 * Checks the on-disk format and failure handling of the recommendation log through
 * AppendRecommendation, WasRecommended and ReadRecommendations. The fixture moves the process into
 * a temporary folder, and helpers build raw records so that expected bytes do not come from the
 * writer under test. The readers and the writer treat a broken tail differently: readers report
 * what is left of a cut record, while an append first removes it. Calls that could hang or exhaust
 * memory on damaged bytes are tried in a forked child before they run in the test process.
 */
#include "storage/RecommendationLog.h"

#include "platform/LocaleText.h"

#include <bit>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A relative name, so it resolves in whatever folder SetUp made current; the helpers and the log
// functions meet at the same file through it.
const char* const LogName = "bugs_recomm.bug";

// Each test works in a folder of its own, since the log lives in the current one.
class RecommendationLogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array rather than a pointer to a literal, because mkdtemp replaces the X
        // characters in place.
        char pattern[] = "/tmp/tagwise-log-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // Has to be taken before the switch below; afterwards the old folder could no longer be
        // asked for.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    void TearDown() override
    {
        // Step out first, so that the process is not left with a deleted current folder, which
        // would make the next SetUp fail when it asks for its path.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

    std::filesystem::path folder_;
    std::filesystem::path previous_;
};

std::string FileBytes()
{
    // A missing log gives an empty string, the same as an empty file, so tests that care about the
    // difference ask the file system. The read takes no lock and therefore works while a test
    // holds one.
    std::ifstream in(LogName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& bytes)
{
    // Truncating keeps an existing file's inode and replaces its content. The stream's destructor
    // flushes and closes it, so the bytes are in place when the function returns.
    std::ofstream out(LogName, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian pieces for building records by hand.
std::string Int32Bytes(int32_t value)
{
    std::string out;
    for (int shift = 0; shift < 32; shift += 8) {
        // Shifting the unsigned value gives the two's complement bytes whatever the host's byte
        // order: -9 becomes F7 FF FF FF.
        out.push_back(static_cast<char>((static_cast<uint32_t>(value) >> shift) & 0xFF));
    }
    return out;
}

std::string DoubleBytes(double value)
{
    uint64_t bits;
    // Copies the bit pattern without converting the value: 0.5 is 3FE0000000000000, so the loop
    // emits six zero bytes, then E0 and 3F.
    std::memcpy(&bits, &value, sizeof bits);
    std::string out;
    for (int shift = 0; shift < 64; shift += 8) {
        out.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
    return out;
}

// A text is stored as its byte count and then its bytes, with no terminator: "ann" takes 4 + 3 = 7
// bytes.
std::string Text(const std::string& text)
{
    return Int32Bytes(static_cast<int32_t>(text.size())) + text;
}

// The layout is two ids (8 bytes), the similarity (8) and three length-prefixed texts, so a record
// takes 28 bytes plus its texts. With "ann", "a@b" and "d" that makes 28 + 7 = 35. The cut
// positions used in the tests below count on these offsets.
std::string Record(int32_t own, int32_t other, double similarity, const std::string& name,
                   const std::string& email, const std::string& date)
{
    return Int32Bytes(own) + Int32Bytes(other) + DoubleBytes(similarity) + Text(name) +
           Text(email) + Text(date);
}

void ExpectRecord(const RecommendationRecord& actual, const RecommendationRecord& expected)
{
    EXPECT_EQ(actual.OwnBugId, expected.OwnBugId);
    EXPECT_EQ(actual.RecommendedBugId, expected.RecommendedBugId);
    // Compares bits instead of values, so a change of the zero's sign or a rounding in the last
    // place fails too.
    EXPECT_EQ(std::memcmp(&actual.Similarity, &expected.Similarity, sizeof(double)), 0)
        << actual.Similarity << " vs " << expected.Similarity;
    EXPECT_EQ(actual.HandlerName, expected.HandlerName);
    EXPECT_EQ(actual.HandlerEmail, expected.HandlerEmail);
    EXPECT_EQ(actual.DateText, expected.DateText);
}

void ExpectRecords(const std::vector<RecommendationRecord>& actual,
                   const std::vector<RecommendationRecord>& expected)
{
    // Stops here on a mismatch, since the loop indexes both lists by the size of the first.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        ExpectRecord(actual[i], expected[i]);
    }
}

// Runs `work` in a child process with little address space and a time limit:
// a huge allocation or an endless loop shows up as a failed child rather than
// a hung or swapping test. The caller stops on a fatal failure, since the
// same calls in this process would hang it.
void ExpectBoundedInChild(const std::function<void()>& work)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        // The first number in statm is the total program size in pages. Adding 256 MiB to what is
        // already mapped leaves room for normal work, while a buffer for a claimed length of
        // 2147483647 bytes cannot be allocated.
        const rlim_t room = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (256u << 20);
        const rlimit limit{room, room};
        ::setrlimit(RLIMIT_AS, &limit);
        ::alarm(10);
        // An exception must not leave the child's branch: it would unwind into the test runner and
        // carry on with the tests in a second process. Exit code 2 reports it instead, and _exit
        // skips the cleanup that belongs to the parent.
        try {
            work();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The alarm's signal ends a looping child, so a timeout shows up here, whereas a failed
    // allocation shows up in the exit code below.
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0) << "child threw (e.g. bad_alloc)";
}

TEST_F(RecommendationLogTest, WritesTheRecordByteForByte)
{
    // The date is taken on both sides of the append because midnight may pass in between; either
    // one is accepted.
    const std::string before = ShortDateText();
    AppendRecommendation(12, 34, 0.5, "ab", "c@d");
    const std::string after = ShortDateText();
    const std::string bytes = FileBytes();

    // The explicit length keeps the zero bytes, at the first of which the string would otherwise
    // end. The bytes are 12, 34 and the double 0.5.
    const std::string head("\x0C\x00\x00\x00\x22\x00\x00\x00\x00\x00\x00\x00\x00\x00\xE0\x3F", 16);
    EXPECT_EQ(bytes.substr(0, 16), head);
    // The literals are split because a and b, like c, are hex digits and would be swallowed by the
    // escape before them. The 13 bytes are 4 + 2 + 4 + 3.
    const std::string texts = std::string("\x02\x00\x00\x00"
                                          "ab"
                                          "\x03\x00\x00\x00"
                                          "c@d",
                                          13);
    auto withDate = [&](const std::string& date) {
        // Writes the date's length as one byte and three zeros, which holds for dates shorter than
        // 256 bytes.
        return head + texts + std::string(1, static_cast<char>(date.size())) +
               std::string(3, '\0') + date;
    };
    EXPECT_TRUE(bytes == withDate(before) || bytes == withDate(after));
}

TEST_F(RecommendationLogTest, MissingAndEmptyFilesHoldNoRecommendation)
{
    EXPECT_FALSE(WasRecommended(12, 34));
    EXPECT_TRUE(ReadRecommendations().empty());
    EXPECT_FALSE(std::filesystem::exists(LogName)) << "readers must not create the log";

    WriteFile("");
    EXPECT_FALSE(WasRecommended(12, 34));
    EXPECT_TRUE(ReadRecommendations().empty());
    AppendRecommendation(12, 34, 0.5, "", "");
    EXPECT_EQ(FileBytes().substr(0, 4), Int32Bytes(12)) << "written from offset 0";
}

TEST_F(RecommendationLogTest, RoundTripsEveryField)
{
    // Covers the id limits, a negative id, bytes above 0x7F, empty texts and 4/7 in single
    // precision widened to double. The lowest id is written as a subtraction because 2147483648
    // does not fit an int. Dates stay empty here, since the append supplies its own.
    const std::vector<RecommendationRecord> written = {
        {12, 34, 0.5, "ann", "ann@example.org", ""},
        {-7, 2147483647, static_cast<double>(static_cast<float>(4.0 / 7)), "J\xF6rg M\xFCller",
         "\xE9\xFF@x", ""},
        {1, 2, 1.0, "", "", ""},
        {0, -2147483647 - 1, 0.0, "a b", "", ""},
    };
    for (const auto& r : written) {
        AppendRecommendation(r.OwnBugId, r.RecommendedBugId, r.Similarity, r.HandlerName,
                             r.HandlerEmail);
    }
    auto expected = written;
    for (auto& r : expected) {
        r.DateText = ShortDateText();
    }
    ExpectRecords(ReadRecommendations(), expected);
    for (const auto& r : written) {
        EXPECT_TRUE(WasRecommended(r.OwnBugId, r.RecommendedBugId));
    }
}

TEST_F(RecommendationLogTest, PairsAreOrderedAndRepeatsKept)
{
    AppendRecommendation(12, 34, 0.5, "first", "");
    AppendRecommendation(12, 34, 0.75, "second", "");
    EXPECT_TRUE(WasRecommended(12, 34));
    EXPECT_FALSE(WasRecommended(34, 12));
    EXPECT_FALSE(WasRecommended(12, 35));
    const auto records = ReadRecommendations();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].HandlerName, "first");
    EXPECT_EQ(records[1].HandlerName, "second");
    EXPECT_EQ(records[1].Similarity, 0.75);
}

TEST_F(RecommendationLogTest, TextsEndAtTheirFirstZeroByte)
{
    // The explicit sizes carry the zero bytes into the call: five bytes of which "ab" survives,
    // and two of which nothing does.
    AppendRecommendation(1, 2, 0.5, std::string("ab\0cd", 5), std::string("\0x", 2));
    const auto records = ReadRecommendations();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].HandlerName, "ab");
    EXPECT_EQ(records[0].HandlerEmail, "");
    EXPECT_FALSE(records[0].DateText.empty()) << "the next text is read in step";
}

TEST_F(RecommendationLogTest, ALockHeldElsewhereKeepsEveryOperationOut)
{
    AppendRecommendation(12, 34, 0.5, "ann", "a@b");
    const std::string before = FileBytes();
    const int fd = ::open(LogName, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // A lock made by flock belongs to the open file description, so this one also conflicts with
    // the log functions' own opens in the same process. LOCK_NB makes an unexpected holder fail
    // the test rather than block it.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    EXPECT_FALSE(WasRecommended(12, 34));
    EXPECT_TRUE(ReadRecommendations().empty());
    AppendRecommendation(56, 78, 0.9, "bob", "b@c");
    EXPECT_EQ(FileBytes(), before);

    ::close(fd);
    // Closing the only descriptor released the lock; the earlier false answer came from the lock
    // and not from a lost record.
    EXPECT_TRUE(WasRecommended(12, 34));
}

TEST_F(RecommendationLogTest, AFailedAppendLeavesNoPartOfItsRecord)
{
    AppendRecommendation(12, 34, 0.5, "ann", "a@b");
    const std::string before = FileBytes();

    // A file-size limit a few bytes past the end: the write stops part-way,
    // as on a full disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Limits set here die with the child and leave later tests alone. With SIGXFSZ ignored, a
    // write past the limit returns an error instead of killing the process, so the append gets to
    // handle its failure. The record needs far more than the 10 bytes of room, which hold just the
    // ids and two bytes of the similarity.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlim_t room = before.size() + 10;
        const rlimit limit{room, room};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        AppendRecommendation(56, 78, 0.75, "a rather long handler name", "someone@example.org");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));

    EXPECT_EQ(FileBytes(), before);
    // Shows that the log is still usable: the new record must directly follow the first one to be
    // read as the second.
    AppendRecommendation(90, 91, 0.25, "", "");
    const auto records = ReadRecommendations();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].OwnBugId, 90);
    EXPECT_FALSE(WasRecommended(56, 78));
}

TEST_F(RecommendationLogTest, ARecordCutAfterItsIdsStillCounts)
{
    // The second record consists of its 8 id bytes. Readers match on the ids and fill the missing
    // similarity and texts with zero and empty values.
    WriteFile(Record(12, 34, 0.5, "ann", "a@b", "1.1.20") + Int32Bytes(56) + Int32Bytes(78));
    EXPECT_TRUE(WasRecommended(56, 78));
    ExpectRecords(ReadRecommendations(),
                  {{12, 34, 0.5, "ann", "a@b", "1.1.20"}, {56, 78, 0.0, "", "", ""}});
}

// Long logs cross the reader's buffer in every field, and a text longer than
// the buffer is stepped over.
TEST_F(RecommendationLogTest, ReadsBigLogsInStep)
{
    std::string bytes;
    std::vector<RecommendationRecord> expected;
    for (int32_t i = 0; i < 3000; ++i) {
        // Text lengths repeat with periods 37 and 11, so record starts drift and fields fall on
        // many different offsets.
        RecommendationRecord r{i,
                               i + 1,
                               i / 3000.0,
                               std::string(i % 37, 'n'),
                               std::string(i % 11, 'e'),
                               std::to_string(i)};
        if (i == 1500) {
            r.HandlerName = std::string(50000, 'x');
        }
        bytes += Record(r.OwnBugId, r.RecommendedBugId, r.Similarity, r.HandlerName, r.HandlerEmail,
                        r.DateText);
        expected.push_back(r);
    }
    WriteFile(bytes);
    // The last record is found only if all 3000 were walked in step; record 1501 directly follows
    // the one with the 50000-byte name.
    EXPECT_TRUE(WasRecommended(2999, 3000));
    EXPECT_TRUE(WasRecommended(1501, 1502));
    EXPECT_FALSE(WasRecommended(3000, 2999));
    ExpectRecords(ReadRecommendations(), expected);
}

// A writer killed inside its write leaves the first bytes of a record; the
// next append cuts them off instead of landing behind them.
struct TornTailCase
{
    const char* name;
    std::string tail; // after a whole record
    std::string kept; // what of it stays
};

// GoogleTest finds this by argument-dependent lookup and names the case in its messages instead of
// dumping the object.
void PrintTo(const TornTailCase& c, std::ostream* out)
{
    *out << c.name;
}

class TornTail : public RecommendationLogTest, public testing::WithParamInterface<TornTailCase>
{
};

const std::string Whole = Record(5, 6, 0.5, "ann", "a@b", "d");

TEST_P(TornTail, IsCutBeforeTheNextAppend)
{
    const TornTailCase& c = GetParam();
    // The intact 35-byte record in front proves that the cut removes the tail and nothing before
    // it.
    WriteFile(Whole + c.tail);
    AppendRecommendation(7, 8, 0.25, "bob", "b@c");
    EXPECT_EQ(FileBytes(), Whole + c.kept + Record(7, 8, 0.25, "bob", "b@c", ShortDateText()));
}

// The name's length starts at byte 16, the name at 20, the email's length at 25 and the date's
// text at 36, of 46 bytes in all. Cutting to 18 therefore leaves half a length, and to 22 the two
// letters "ca".
const std::string Cut = Record(12, 34, 0.5, "carol", "c@d", "11.12.2024");

INSTANTIATE_TEST_SUITE_P(
    Cases, TornTail,
    testing::Values(TornTailCase{"TwoBytesOfTheFirstId", Cut.substr(0, 2), ""},
                    TornTailCase{"TheIdsOnly", Cut.substr(0, 8), ""},
                    TornTailCase{"InsideTheSimilarity", Cut.substr(0, 13), ""},
                    TornTailCase{"InsideALength", Cut.substr(0, 18), ""},
                    TornTailCase{"InsideTheName", Cut.substr(0, 22), ""},
                    // As seen after a kill: 2 bytes of an 11-byte date.
                    TornTailCase{"InsideTheDate", Cut.substr(0, Cut.size() - 9), ""},
                    TornTailCase{"ALengthFarPastTheEnd",
                                 Int32Bytes(1) + Int32Bytes(2) + DoubleBytes(0.25) +
                                     Int32Bytes(2147483647) + "abc",
                                 ""},
                    // The readers step over a negative length as over none:
                    // such a record is whole and stays.
                    TornTailCase{"ANegativeLengthIsNoTear",
                                 Int32Bytes(1) + Int32Bytes(2) + DoubleBytes(0.25) +
                                     Int32Bytes(-9) + Text("") + Text(""),
                                 Int32Bytes(1) + Int32Bytes(2) + DoubleBytes(0.25) +
                                     Int32Bytes(-9) + Text("") + Text("")}),
    [](const testing::TestParamInfo<TornTailCase>& info) { return std::string(info.param.name); });

// An append remembers where its record ended, so that the next one need not
// walk the whole log; what others did to the file in between still counts.
TEST_F(RecommendationLogTest, TornTailsAreFoundAfterOthersChangedTheLog)
{
    const std::string today = ShortDateText();
    AppendRecommendation(1, 2, 0.5, "ann", "a@b");
    const std::string first = FileBytes();

    // Another process appended a record, then one was killed inside its write.
    WriteFile(first + Record(3, 4, 0.5, "x", "y", "z") + Cut.substr(0, 10));
    AppendRecommendation(5, 6, 0.5, "bob", "b@c");
    const std::string second =
        first + Record(3, 4, 0.5, "x", "y", "z") + Record(5, 6, 0.5, "bob", "b@c", today);
    EXPECT_EQ(FileBytes(), second);

    // The log rewritten in place (same inode) with other content: a walk
    // from the remembered end would start inside the big record's name.
    const std::string other = Record(9, 9, 0.5, std::string(1000, '\0'), "", "1.1.20");
    WriteFile(other + Cut.substr(0, 2));
    AppendRecommendation(7, 8, 0.5, "", "");
    EXPECT_EQ(FileBytes(), other + Record(7, 8, 0.5, "", "", today));

    // Made shorter than the remembered end.
    WriteFile(Cut.substr(0, 3));
    // With 3 bytes left in the file no whole record remains, so the append has to cut back to
    // offset 0.
    AppendRecommendation(7, 8, 0.5, "", "");
    EXPECT_EQ(FileBytes(), Record(7, 8, 0.5, "", "", today));
}

struct DamagedCase
{
    const char* name;
    std::string bytes;
    // What ReadRecommendations must return, including partly filled records.
    std::vector<RecommendationRecord> records;
    // Pairs that WasRecommended must find, and below it those it must not, such as ids that a
    // reader out of step would make up.
    std::vector<std::pair<int32_t, int32_t>> found;
    std::vector<std::pair<int32_t, int32_t>> notFound;
};

void PrintTo(const DamagedCase& c, std::ostream* out)
{
    *out << c.name;
}

class DamagedLog : public RecommendationLogTest, public testing::WithParamInterface<DamagedCase>
{
};

TEST_P(DamagedLog, IsReadSafelyToItsEnd)
{
    const DamagedCase& c = GetParam();
    WriteFile(c.bytes);
    // The child inherits the current folder and so reads the same log. No case holds the pair -1,
    // -1, which makes the search go on to the end of the file.
    ExpectBoundedInChild([] {
        ReadRecommendations();
        WasRecommended(-1, -1);
    });
    // A fatal assertion inside the helper returns from the helper alone, so the test has to check
    // for it before it repeats the calls unprotected.
    if (HasFatalFailure()) {
        return;
    }
    ExpectRecords(ReadRecommendations(), c.records);
    for (const auto& [own, other] : c.found) {
        EXPECT_TRUE(WasRecommended(own, other)) << own << "," << other;
    }
    for (const auto& [own, other] : c.notFound) {
        EXPECT_FALSE(WasRecommended(own, other)) << own << "," << other;
    }
}

const std::string Good = Record(5, 6, 0.5, "ann", "a@b", "d");

// Intact records behind a damaged one show whether reading stayed in step; records cut at the end
// show what is filled in. Seven bytes of 0.5 lack the final 3F, which reads as zero and leaves the
// bits 00E0000000000000. The bytes 0C 00 alone give the id 12 with a second id of 0, so the pair
// 12, 34 must not be found. A length past the end yields the bytes that exist, here "abcdef", and
// the texts after it are empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedLog,
    testing::Values(
        // A negative length counts as an empty text; the reading stays in step.
        DamagedCase{"NegativeLength",
                    Int32Bytes(1) + Int32Bytes(2) + DoubleBytes(0.25) + Int32Bytes(-5) + Text("e") +
                        Text("d") + Good,
                    {{1, 2, 0.25, "", "e", "d"}, {5, 6, 0.5, "ann", "a@b", "d"}},
                    {{1, 2}, {5, 6}},
                    {}},
        DamagedCase{"MostNegativeLength",
                    Int32Bytes(1) + Int32Bytes(2) + DoubleBytes(0.25) +
                        Int32Bytes(-2147483647 - 1) + Text("") + Text("") + Good,
                    {{1, 2, 0.25, "", "", ""}, {5, 6, 0.5, "ann", "a@b", "d"}},
                    {{5, 6}},
                    {}},
        // Read literally (stepping back by a negative length), the first
        // length leads to offset 0, whose id 16 leads to the length -24, which
        // leads back to offset 0: a reader that moves backwards loops forever.
        DamagedCase{"LengthsPointingBackwards",
                    Int32Bytes(16) + Int32Bytes(2) + DoubleBytes(0.25) + Int32Bytes(-20) +
                        Int32Bytes(-24),
                    {{16, 2, 0.25, "", "", ""}},
                    {{16, 2}},
                    {{7, 8}}},
        DamagedCase{"LengthFarPastTheEnd",
                    Good + Int32Bytes(1) + Int32Bytes(2) + DoubleBytes(0.25) +
                        Int32Bytes(2147483647) + "abcdef",
                    {{5, 6, 0.5, "ann", "a@b", "d"}, {1, 2, 0.25, "abcdef", "", ""}},
                    {{5, 6}, {1, 2}},
                    {{0, 0}}},
        DamagedCase{"CutInsideAText",
                    Good + Int32Bytes(7) + Int32Bytes(8) + DoubleBytes(1.0) + Text("bob") +
                        Int32Bytes(10) + "bo",
                    {{5, 6, 0.5, "ann", "a@b", "d"}, {7, 8, 1.0, "bob", "bo", ""}},
                    {{7, 8}},
                    {}},
        // Missing bytes of a number read as zero.
        DamagedCase{"CutInsideALength",
                    Good + Int32Bytes(7) + Int32Bytes(8) + DoubleBytes(1.0) +
                        std::string("\x02\x00", 2),
                    {{5, 6, 0.5, "ann", "a@b", "d"}, {7, 8, 1.0, "", "", ""}},
                    {{7, 8}},
                    {}},
        DamagedCase{"CutInsideTheSimilarity",
                    Good + Int32Bytes(7) + Int32Bytes(8) + DoubleBytes(0.5).substr(0, 7),
                    {{5, 6, 0.5, "ann", "a@b", "d"},
                     {7, 8, std::bit_cast<double>(uint64_t{0x00E0000000000000}), "", "", ""}},
                    {{7, 8}},
                    {}},
        DamagedCase{"CutInsideTheFirstId",
                    Good + std::string("\x0C\x00", 2),
                    {{5, 6, 0.5, "ann", "a@b", "d"}, {12, 0, 0.0, "", "", ""}},
                    {{5, 6}},
                    {{12, 34}}}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

} // namespace
