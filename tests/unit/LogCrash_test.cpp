// A writer killed with SIGKILL at random moments of a run of appends: the log
// must always read whole, hold every record reported as appended, and lose at
// most the one being written when the kill came.
#include "storage/RecommendationLog.h"

#include "TempFolder.h"
#include "platform/LocaleText.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <optional>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Kills = 300;
// Appends per writer before it waits to be killed: the kills land in the
// first few, where the torn tail of the previous writer is met.
constexpr int32_t AppendsPerWriter = 4;

// Record n of the run. Every third one has a name of many pages: a kill can
// end a write between two pages, which is how a single write is torn.
int32_t OtherId(int32_t n)
{
    return -n - 1;
}
double SimilarityOf(int32_t n)
{
    return n / 1024.0;
}
std::string NameOf(int32_t n)
{
    const std::size_t size = n % 3 == 0 ? 96 * 1024 : static_cast<std::size_t>(n * 7 % 40);
    return std::string(size, static_cast<char>('a' + n % 26));
}
std::string EmailOf(int32_t n)
{
    return "h" + std::to_string(n) + "@example.org";
}

// The record's bytes as the format lays them out, built here on purpose so
// that the test does not share the code it checks.
std::string Int32Bytes(int32_t value)
{
    std::string out;
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((static_cast<uint32_t>(value) >> shift) & 0xFF));
    }
    return out;
}
std::string ExpectedRecord(int32_t n, const std::string& date)
{
    uint64_t bits;
    const double similarity = SimilarityOf(n);
    std::memcpy(&bits, &similarity, sizeof bits);
    std::string out = Int32Bytes(n) + Int32Bytes(OtherId(n));
    for (int shift = 0; shift < 64; shift += 8) {
        out.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
    for (const std::string& text : {NameOf(n), EmailOf(n), date}) {
        out += Int32Bytes(static_cast<int32_t>(text.size())) + text;
    }
    return out;
}

// A writer that never returns: appends records first..first+AppendsPerWriter-1,
// reporting each number on `report` once AppendRecommendation has returned.
[[noreturn]] void RunWriter(int32_t first, int report)
{
    for (int32_t n = first; n < first + AppendsPerWriter; ++n) {
        AppendRecommendation(n, OtherId(n), SimilarityOf(n), NameOf(n), EmailOf(n));
        const std::string line = std::to_string(n) + "\n";
        if (::write(report, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            ::_exit(3);
        }
    }
    for (;;) {
        ::pause();
    }
}

// The file's bytes from `offset` on.
std::string ReadFrom(const std::string& path, std::size_t offset)
{
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads report lines until `wanted` arrived (or, with wanted < 0, until the
// pipe ends); false when nothing came for five seconds.
bool ReadReports(int fd, std::string& pending, std::vector<int32_t>& reports, int wanted)
{
    while (wanted < 0 || static_cast<int>(reports.size()) < wanted) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 5000) <= 0) {
            return false;
        }
        char buffer[256];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            return wanted < 0;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            reports.push_back(std::stoi(pending.substr(0, end)));
            pending.erase(0, end + 1);
        }
    }
    return true;
}

class LogCrashTest : public testing::Test
{
protected:
    TempFolder folder_{true};
};

TEST_F(LogCrashTest, AppendsKilledAtRandomLoseOnlyTheRecordBeingWritten)
{
    const std::string logName = folder_ / "bugs_recomm.bug";
    std::vector<std::string> dates = {ShortDateText()}; // a run may cross midnight
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    int32_t next = 0;         // the log holds records 0..next-1, whole
    std::size_t wholeEnd = 0; // and ends on a whole record here (or a torn tail follows)
    double appendSeconds = 0.002;
    int tornTails = 0, unreportedKept = 0;

    for (int kill = 0; kill < Kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const auto started = std::chrono::steady_clock::now();
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            ::close(report[0]);
            RunWriter(next, report[1]);
        }
        ::close(report[1]);

        // Let a few appends pass, then kill at a random moment of the next.
        std::string pending;
        std::vector<int32_t> reports;
        const int before = std::uniform_int_distribution<int>(0, AppendsPerWriter - 2)(random);
        const bool reported = ReadReports(report[0], pending, reports, before);
        if (!reports.empty()) {
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
            appendSeconds = 0.8 * appendSeconds + 0.2 * took.count() / reports.size();
        }
        // Half of the kills come within the next append's first moments,
        // where its write is: on a disk where the sync takes most of an
        // append, a write is otherwise rarely hit.
        const double latest = random() % 2 == 0 ? 1.5 * appendSeconds : 0.0003;
        const auto wait = std::chrono::duration<double>(
            std::uniform_real_distribution<double>(0, latest)(random));
        std::this_thread::sleep_for(wait);
        ::kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ReadReports(report[0], pending, reports, -1);
        ::close(report[0]);
        ASSERT_TRUE(reported) << "the writer reported nothing for five seconds";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
        for (std::size_t i = 0; i < reports.size(); ++i) {
            ASSERT_EQ(reports[i], next + static_cast<int32_t>(i));
        }

        // Everything before wholeEnd was checked already; an append only adds
        // behind it (after cutting a torn tail back to it).
        std::error_code missing; // killed before the first append made the file
        const auto size = std::filesystem::file_size(logName, missing);
        ASSERT_GE(missing ? 0 : size, wholeEnd) << "records already in the log were cut";
        const std::string bytes = ReadFrom(logName, wholeEnd);
        if (ShortDateText() != dates.back()) {
            dates.push_back(ShortDateText());
        }
        int32_t found = 0;
        std::size_t at = 0;
        while (at < bytes.size()) {
            const int32_t n = next + found;
            std::optional<std::size_t> length;
            bool torn = false;
            for (const std::string& date : dates) {
                const std::string expected = ExpectedRecord(n, date);
                if (bytes.compare(at, expected.size(), expected) == 0) {
                    length = expected.size();
                } else if (bytes.size() - at < expected.size() &&
                           expected.compare(0, bytes.size() - at, bytes, at) == 0) {
                    torn = true;
                }
            }
            if (!length) {
                ASSERT_TRUE(torn) << "garbage in place of record " << n << " at offset "
                                  << wholeEnd + at;
                ASSERT_EQ(found, static_cast<int32_t>(reports.size()))
                    << "a reported record is torn";
                ++tornTails;
                break;
            }
            at += *length;
            ++found;
        }
        ASSERT_GE(found, static_cast<int32_t>(reports.size())) << "a reported record is missing";
        ASSERT_LE(found, static_cast<int32_t>(reports.size()) + 1)
            << "records appeared from nowhere";
        unreportedKept += found - static_cast<int32_t>(reports.size());
        next += found;
        wholeEnd += at;
    }

    // One more append cuts whatever tail the last kill left; then every
    // record reads whole through the program's own reader.
    AppendRecommendation(next, OtherId(next), SimilarityOf(next), NameOf(next), EmailOf(next));
    const auto records = ReadRecommendations();
    ASSERT_EQ(records.size(), static_cast<std::size_t>(next) + 1);
    for (int32_t n = 0; n <= next; ++n) {
        const auto& record = records[static_cast<std::size_t>(n)];
        ASSERT_EQ(record.OwnBugId, n);
        ASSERT_EQ(record.RecommendedBugId, OtherId(n));
        ASSERT_EQ(record.Similarity, SimilarityOf(n));
        ASSERT_EQ(record.HandlerName, NameOf(n));
        ASSERT_EQ(record.HandlerEmail, EmailOf(n));
    }
    EXPECT_TRUE(WasRecommended(next, OtherId(next)));
    std::cout << Kills << " kills survived, " << next + 1 << " records, " << tornTails
              << " torn tails cut, " << unreportedKept
              << " records kept that were written but not yet reported, 0 lost\n";
}

} // namespace
