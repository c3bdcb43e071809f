#pragma once

#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Starts a thread running `body`; the default makes a std::thread, tests
// put in one that fails as an exhausted system would.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

std::thread StartThread(std::function<void()> body);

// The cores this process may run on: its CPU affinity, which a container, a
// cgroup's cpuset or taskset narrows, rather than every core of the machine.
// Threads beyond these only take turns on the same cores.
unsigned UsableCores();

// Threads that share one piece of work. What a body raises is caught on its
// thread and raised again by Join, on the thread that started them; a thread
// that cannot be started raises at Start, and the ones already running are
// still joined (by Join, or at the latest by the destructor), so no running
// std::thread is ever destroyed, which would end the program.
class WorkerThreads
{
public:
    explicit WorkerThreads(ThreadStarter starter = StartThread) : starter_(std::move(starter)) {}
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    void Start(std::function<void()> body);
    // Waits for every thread; then raises the first failure of a body.
    void Join();

private:
    void JoinAll() noexcept;

    ThreadStarter starter_;
    std::vector<std::thread> threads_;
    std::mutex failureMutex_;
    std::exception_ptr failure_;
};
