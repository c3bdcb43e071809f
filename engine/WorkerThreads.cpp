/*
 * Runs bodies on threads and carries the first failure back to whoever calls Join, after all
 * threads have ended.
 */
#include "engine/WorkerThreads.h"

#include <algorithm>
#include <sched.h>
#include <utility>

std::thread StartThread(std::function<void()> body)
{
    return std::thread(std::move(body));
}

unsigned UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        if (const int count = CPU_COUNT(&set); count > 0) {
            return static_cast<unsigned>(count);
        }
    }
    // Reached when the affinity cannot be read; hardware_concurrency may return 0, hence the floor
    // of one.
    return std::max(1u, std::thread::hardware_concurrency());
}

WorkerThreads::~WorkerThreads()
{
    JoinAll();
}

void WorkerThreads::Start(std::function<void()> body)
{
    threads_.reserve(threads_.size() + 1); // a failure here leaves nothing started
    // With the slot reserved, push_back need not reallocate, so it cannot throw while holding a
    // running thread.
    threads_.push_back(starter_([this, body = std::move(body)] {
        try {
            body();
        } catch (...) {
            const std::lock_guard lock(failureMutex_);
            // Later failures are dropped.
            if (!failure_) {
                failure_ = std::current_exception();
            }
        }
    }));
}

void WorkerThreads::Join()
{
    JoinAll();
    const std::lock_guard lock(failureMutex_);
    if (failure_) {
        // The exchange empties failure_, so a second Join does not raise it again.
        std::rethrow_exception(std::exchange(failure_, nullptr));
    }
}

void WorkerThreads::JoinAll() noexcept
{
    for (std::thread& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    threads_.clear();
}
