#include "engine/WorkerThreads.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

// What a body raises (bad_alloc in a share of the index build, say) reaches
// the thread that joins, after every other thread has ended.
TEST(WorkerThreadsTest, AFailedBodyIsRaisedByJoinAfterAllEnded)
{
    std::atomic<int> ended{0};
    WorkerThreads threads;
    threads.Start([] { throw std::bad_alloc(); });
    threads.Start([&ended] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++ended;
    });
    EXPECT_THROW(threads.Join(), std::bad_alloc);
    EXPECT_EQ(ended, 1);
    EXPECT_NO_THROW(threads.Join()) << "raised once";
}

// No thread can be made while others already run: the failure is raised
// where the thread was asked for, and the running ones are still joined
// (a running std::thread destroyed would end the program).
TEST(WorkerThreadsTest, AThreadThatCannotBeMadeLeavesTheOthersJoined)
{
    std::atomic<bool> release{false};
    std::atomic<int> ended{0};
    int made = 0;
    {
        WorkerThreads threads([&made](std::function<void()> body) {
            if (++made == 2) {
                throw std::system_error(EAGAIN, std::generic_category(), "thread");
            }
            return StartThread(std::move(body));
        });
        threads.Start([&] {
            while (!release) {
                std::this_thread::yield();
            }
            ++ended;
        });
        EXPECT_THROW(threads.Start([] {}), std::system_error);
        release = true;
        // Leaving the scope, as an exception leaving the caller would.
    }
    EXPECT_EQ(ended, 1);
}

// A process narrowed to fewer cores (taskset, a container's cpuset) sizes its
// threads by them: more threads would only take turns on the same cores.
TEST(WorkerThreadsTest, UsableCoresFollowTheProcessAffinity)
{
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(UsableCores(), static_cast<unsigned>(CPU_COUNT(&before)));
    int first = 0;
    while (!CPU_ISSET(first, &before)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned narrowed = UsableCores();
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(narrowed, 1u);
}

} // namespace
