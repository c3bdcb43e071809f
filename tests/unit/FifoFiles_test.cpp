// A FIFO under the name of one of our files is refused at once, as other
// files that are not regular are: opening one would wait for its other end.
#include "platform/ExclusiveFile.h"
#include "storage/Config.h"
#include "storage/RecommendationLog.h"

#include "MessageCapture.h"
#include "TempFolder.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct FifoCase
{
    const char* name;
    const char* file;
    // True when the operation refused the file as it should.
    std::function<bool()> refuses;
};

void PrintTo(const FifoCase& c, std::ostream* out)
{
    *out << c.name;
}

class FifoInPlace : public testing::TestWithParam<FifoCase>
{
};

TEST_P(FifoInPlace, IsRefusedPromptly)
{
    const FifoCase& c = GetParam();
    TempFolder folder(true);
    ASSERT_EQ(::mkfifo(c.file, 0600), 0);

    // In a child with an alarm: an operation that waits on the FIFO ends the
    // child instead of hanging the test.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(5);
        ::_exit(c.refuses() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "still waiting on the FIFO after 5 s";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the FIFO was not refused";

    struct stat info
    {
    };
    ASSERT_EQ(::stat(c.file, &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FifoInPlace,
    testing::Values(FifoCase{"ConfigLoad", "mr.cfg",
                             [] {
                                 MessageCapture messages;
                                 Config config;
                                 return !config.Load("mr.cfg") &&
                                        messages.texts ==
                                            std::vector<std::string>{"Could not open config file!"};
                             }},
                    // How a save opens the file it replaces.
                    FifoCase{"OpenForWriting", "mr.cfg",
                             [] {
                                 ExclusiveFile file;
                                 return !file.Open("mr.cfg", ExclusiveFile::Mode::WriteExisting);
                             }},
                    FifoCase{"WasRecommended", "bugs_recomm.bug",
                             [] { return !WasRecommended(1, 2); }},
                    FifoCase{"ReadRecommendations", "bugs_recomm.bug",
                             [] { return ReadRecommendations().empty(); }},
                    FifoCase{"AppendRecommendation", "bugs_recomm.bug",
                             [] {
                                 AppendRecommendation(1, 2, 0.5, "ann", "a@b");
                                 return true; // it reports nothing; the file stays a FIFO
                             }}),
    [](const testing::TestParamInfo<FifoCase>& info) { return std::string(info.param.name); });

} // namespace
