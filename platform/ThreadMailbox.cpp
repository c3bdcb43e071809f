#include "platform/ThreadMailbox.h"

ThreadMailbox::ThreadMailbox(QObject* parent) : QObject(parent) {}

void ThreadMailbox::Post(std::function<void()> work)
{
    // The call is made under the lock too: the object may be deleted on its
    // own thread right after its next Drain, which takes the lock first.
    const std::lock_guard<std::mutex> lock(mutex_);
    const bool first = waiting_.empty();
    waiting_.push_back(std::move(work));
    // One call drains all that came meanwhile. Named, not a functor: nothing
    // of ours rides on Qt's queue.
    if (first) {
        QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
    }
}

void ThreadMailbox::Drain()
{
    std::deque<std::function<void()>> work;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        work.swap(waiting_);
    }
    for (std::function<void()>& step : work) {
        step();
    }
}
