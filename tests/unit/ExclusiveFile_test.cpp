#include "platform/ExclusiveFile.h"

#include "TempFolder.h"

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Another process holding the file's lock for `hold`, from the moment this
// returns.
class LockHolder
{
public:
    LockHolder(const std::string& path, milliseconds hold)
    {
        int ready[2];
        if (::pipe(ready) != 0) {
            throw std::runtime_error("pipe");
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            const char done = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            if (::write(ready[1], &done, 1) != 1) {
                ::_exit(1);
            }
            std::this_thread::sleep_for(hold);
            ::_exit(0);
        }
        ::close(ready[1]);
        char done = 'n';
        const bool told = ::read(ready[0], &done, 1) == 1;
        ::close(ready[0]);
        if (!told || done != 'y') {
            throw std::runtime_error("the holder could not lock the file");
        }
    }
    ~LockHolder()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    pid_t pid_ = -1;
};

struct HeldCase
{
    const char* name;
    milliseconds hold;
    bool opens;
    milliseconds least; // the open takes at least
    milliseconds most;  // and at most this long
};

void PrintTo(const HeldCase& c, std::ostream* out)
{
    *out << c.name;
}

class HeldElsewhere : public testing::TestWithParam<HeldCase>
{
};

TEST_P(HeldElsewhere, IsWaitedForABoundedTime)
{
    const HeldCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "mr.cfg";
    WriteBytes(path, "content");
    LockHolder holder(path, c.hold);

    const auto start = Clock::now();
    ExclusiveFile file;
    EXPECT_EQ(file.Open(path, ExclusiveFile::Mode::ReadOnly), c.opens);
    const auto took = Clock::now() - start;
    EXPECT_GE(took, c.least);
    EXPECT_LE(took, c.most);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeldElsewhere,
    // The upper bounds leave room for a loaded machine.
    testing::Values(HeldCase{"ForAMoment", milliseconds(30), true, milliseconds(0),
                             milliseconds(300)},
                    HeldCase{"ForASecond", milliseconds(1000), false,
                             milliseconds(ExclusiveFile::LockPatienceMs), milliseconds(600)}),
    [](const testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// The cause of a rare "Could not open config file!" in long scans: a process
// listing /proc/<pid>/fd holds each open file for a moment; when our close
// falls into that moment, the file and its lock are released by that process
// a little later, and an open right after the close found the lock still
// held. Without the wait, this failed 3 to 30 times in 100,000 cycles.
TEST(ExclusiveFile, AReaderOfOurDescriptorsDoesNotMakeAReopenFail)
{
    TempFolder folder;
    const std::string path = folder / "mr.cfg";
    WriteBytes(path, "content");
    const pid_t parent = ::getpid();
    const pid_t lister = ::fork();
    ASSERT_GE(lister, 0);
    if (lister == 0) {
        const std::string fds = "/proc/" + std::to_string(parent) + "/fd";
        for (;;) {
            DIR* listing = ::opendir(fds.c_str());
            if (listing == nullptr) {
                ::_exit(0);
            }
            while (::readdir(listing) != nullptr) {
            }
            ::closedir(listing);
        }
    }
    int failures = 0;
    for (int cycle = 0; cycle < 100000; ++cycle) {
        ExclusiveFile file;
        failures += file.Open(path, ExclusiveFile::Mode::ReadOnly) ? 0 : 1;
    }
    ::kill(lister, SIGKILL);
    ::waitpid(lister, nullptr, 0);
    EXPECT_EQ(failures, 0);
}

} // namespace
