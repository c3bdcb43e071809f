#include "engine/BugSummaries.h"

#include <algorithm>
#include <system_error>
#include <utility>

BugSummaries::BugSummaries(Reader reader, Interrupter interrupter, QObject* parent)
    : QObject(parent), reader_(std::move(reader)), interrupter_(std::move(interrupter))
{
    // As the tick's worker is watched: often enough to add nothing a user
    // could notice, and only while a read runs.
    poll_.setInterval(5);
    QObject::connect(&poll_, &QTimer::timeout, this, [this] { Ended(); });
}

BugSummaries::~BugSummaries()
{
    Stop();
}

const std::string* BugSummaries::Find(int32_t bugId) const
{
    const auto found = known_.find(bugId);
    return found == known_.end() ? nullptr : &found->second;
}

void BugSummaries::Know(int32_t bugId, const std::string& summary)
{
    known_[bugId] = summary;
}

void BugSummaries::Want(const std::vector<int32_t>& bugIds)
{
    for (const int32_t id : bugIds) {
        if (known_.count(id) == 0 && wanted_.insert(id).second) {
            queue_.push_back(id);
        }
    }
    Resume();
}

void BugSummaries::Resume()
{
    if (reading_ || queue_.empty() || !reader_ || (mayRead && !mayRead())) {
        return;
    }
    const std::size_t count = std::min(queue_.size(), BatchSize);
    batch_.assign(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
    for (const int32_t id : batch_) {
        wanted_.erase(id);
    }
    read_.clear();
    failure_ = nullptr;
    done_.store(false, std::memory_order_relaxed);
    try {
        worker_ = starter_([this] {
            try {
                read_ = reader_(batch_);
            } catch (...) {
                failure_ = std::current_exception();
            }
            done_.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        return; // no thread now: the next Want asks again
    }
    reading_ = true;
    poll_.start();
}

void BugSummaries::Ended()
{
    if (!done_.load(std::memory_order_acquire)) {
        return;
    }
    poll_.stop();
    if (worker_.joinable()) {
        worker_.join();
    }
    reading_ = false;
    std::vector<int32_t> arrivedIds;
    if (!failure_) {
        // Every bug asked for is known now; one the tracker no longer has
        // has nothing to show.
        for (const int32_t id : batch_) {
            const auto found = read_.find(id);
            known_[id] = found == read_.end() ? std::string() : found->second;
            arrivedIds.push_back(id);
        }
    }
    // A failed read shows nothing extra: its bugs are asked for again when
    // they are shown again. The error itself is the tick's to report.
    batch_.clear();
    read_.clear();
    failure_ = nullptr;
    if (idle) {
        idle();
    }
    if (!arrivedIds.empty() && arrived) {
        arrived(arrivedIds);
    }
    Resume();
}

void BugSummaries::Stop()
{
    poll_.stop();
    if (worker_.joinable()) {
        if (interrupter_) {
            interrupter_();
        }
        worker_.join();
    }
    reading_ = false;
    batch_.clear();
    read_.clear();
    failure_ = nullptr;
}
