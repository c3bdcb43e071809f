#pragma once

#include "platform/ThreadMailbox.h"
#include "ui/ListNarrowing.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QTimer;
class RecommendationListModel;
class RecommendationSortModel;

// Narrows the list to the rows the user wants to see: those whose texts hold
// every word of the filter, without the done ones while they are hidden, and
// never a twin (the mirrored pair of an earlier record). A whole-log pass runs
// on a thread of its own, so that typing never holds the window; its result
// replaces what the list hides when it comes, and rows appended meanwhile are
// judged one by one. The done marks are kept here, read and written through
// DoneMarks.
class RecommendationListFilter : public QObject
{
public:
    // How long after the log was read from its start its twins are looked for.
    static constexpr int TwinsDelayMs = 250;

    RecommendationListFilter(RecommendationListModel& records, RecommendationSortModel& shown,
                             QObject* parent = nullptr);
    ~RecommendationListFilter() override;

    void SetText(const QString& text);
    QString Text() const { return how_.filter; }
    void SetHideDone(bool hide);
    bool HideDone() const { return how_.hideDone; }
    bool IsDone(int32_t ownBugId, int32_t recommendedBugId) const;
    // Marks the records of these source rows done (greyed, and hidden while
    // done rows are), or not done again; false when the marks could not be
    // written.
    bool MarkDone(const std::vector<int>& sourceRows, bool done = true);

    // True while a pass is running or its result has not been applied yet.
    bool Narrowing() const { return pending_; }
    // Waits for the pass and applies its result (for tests and benchmarks).
    void WaitForNarrowing();

    // The summaries known now, matched against the words as well.
    std::function<std::map<int32_t, std::string>()> knownSummaries;
    // A pass's result has been applied.
    std::function<void()> narrowed;

private:
    void Start();
    struct Result
    {
        NarrowedRows rows;
        bool twinsFound = false;
        std::vector<int32_t> twins;
    };
    void Apply(uint64_t generation, const std::shared_ptr<Result>& result);
    bool HidesNew(int sourceRow) const;
    void Join();

    RecommendationListModel& records_;
    RecommendationSortModel& shown_;
    ListNarrowing how_;
    std::shared_ptr<DoneMarks> done_;
    std::vector<std::string> words_;
    // The twins of the log as last read from its start, once found.
    std::vector<int32_t> twins_;
    bool twinsFound_ = false;
    QTimer* twinsLater_ = nullptr;
    std::thread worker_;
    // The worker's result reaches the window's thread through it.
    ThreadMailbox* mailbox_ = new ThreadMailbox(this);
    std::atomic<bool> stop_{false};
    uint64_t generation_ = 0;
    bool pending_ = false;
};
