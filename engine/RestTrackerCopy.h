#pragma once

#include "engine/TaggedBugList.h"
#include "rest/MantisRestClient.h"
#include "rest/RestIssues.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The kept tracker copy when the tracker is read through its REST API: each
// tagged bug's handler, status and tags, and the tags' names, as the lists
// are built from them (the user's open bugs; every bug with a handler).
//
// The first read pages through the whole list, a few pages at a time, in
// pages made smaller where the server refuses a big one (PHP's memory limit).
// The list is sorted by last update, newest first, and tells no count and
// takes no "changed since": a tick reads page 1, and the pages after it only
// while they hold nothing but changes since the last read (the server's
// whole seconds, compared with >=, so a change in the same second as the
// last read is read again, never missed). A bug updated while the first read
// pages moves to page 1 ahead of it, and is read by the next tick the same way.
// What the update time does not show (a tag or a user renamed, a bug
// deleted or moved out of sight) is caught by a full read every few hours,
// spread so that the clients of one tracker do not come together, and at
// telling time by the bug's own answer (Lookup).
class RestTrackerCopy
{
public:
    static constexpr int FirstPageSize = 1000;
    static constexpr int SmallestPageSize = 25;
    // On a big tracker (a list request of more than SlowPageSeconds, nearly
    // all of it the fixed cost of the server's sort), pages grow by doubling
    // up to this, well below where PHP's default memory limit fails (near
    // 20,000), so that the first read makes fewer of those requests.
    static constexpr int LargestPageSize = 8000;
    static constexpr double SlowPageSeconds = 1.0;
    // A tick's pages: a quiet tick reads one, and its fixed cost on the
    // server does not hang on the size.
    static constexpr int TickPageSize = 100;
    // Between two full reads: three hours, each drawn anew within a quarter
    // of it either side.
    static constexpr std::chrono::minutes FullReadEvery{180};

    explicit RestTrackerCopy(MantisRestClient& client);

    // The token's user, whose bugs are the own list's. An answer the server
    // gave as another account (X-Mantis-Username: a revoked token on a
    // tracker with anonymous access) is refused.
    void SetUser(int32_t userId, std::string userName = {})
    {
        userId_ = userId;
        userName_ = std::move(userName);
    }
    int32_t User() const { return userId_; }
    const std::string& UserName() const { return userName_; }

    // Brings the copy up to date and fills the lists, as TrackerCopy::Load
    // does: lists this copy built and that nothing touched since are left
    // as they are when nothing changed. Raises, with a text for the user,
    // what keeps it from reading; the copy itself is kept then, and the
    // next tick reads on from where this one began.
    void Load(TaggedBugList& own, TaggedBugList& all);

    // The bug's handler and summary from the bug's own answer, at telling
    // time. False when it is gone (404) or out of the token's sight (403):
    // the pair is then not told, and the bug leaves the copy. A handler's
    // e-mail that the token may not see stays empty. Raises other failures.
    bool Lookup(int32_t bugId, std::string& handlerName, std::string& handlerEmail,
                std::string& summary);
    // The summaries of the given bugs, by id; a bug gone or out of sight is
    // not in the result.
    std::map<int32_t, std::string> Summaries(const std::vector<int32_t>& bugIds);

    // The next Load reads everything.
    void ForceFullRead() { nextFullRead_ = {}; }

    // Progress of a full read: bugs read, and about how many there are.
    std::function<void(std::size_t read, std::size_t about)> progress;

    // What the last Load did, for tests, benchmarks and the spacing of ticks.
    struct Work
    {
        bool fullRead = false;
        int listRequests = 0;
        double listSeconds = 0.0;    // all list requests' time, added up
        double slowestRequest = 0.0; // the longest list request
        std::size_t issuesRead = 0;
        bool listsBuilt = false;
    };
    Work LastWork() const { return work_; }
    uint64_t Version() const { return version_; }
    std::size_t BugCount() const { return bugs_.size(); }

    // For tests: the clock that schedules full reads.
    void SetClock(std::function<std::chrono::steady_clock::time_point()> clock)
    {
        clock_ = std::move(clock);
    }

private:
    struct Bug
    {
        int64_t updatedAt = 0;
        int32_t handler = 0;
        int32_t status = 0;
        std::vector<uint32_t> tags; // ascending ids
        friend bool operator==(const Bug& a, const Bug& b)
        {
            return a.handler == b.handler && a.status == b.status && a.tags == b.tags;
        }
    };

    void ReadEverything();
    void ReadChanges();
    // The page's issues; raises what keeps them from being read.
    std::vector<RestIssue> PageOf(const RestAnswer& answer);
    // Takes one issue's state into `bugs` and `tags`; true when the lists change.
    static bool Take(const RestIssue& issue, std::map<int32_t, Bug>& bugs,
                     std::map<uint32_t, std::string>& tags);
    void BuildLists(TaggedBugList& own, TaggedBugList& all) const;
    void ScheduleFullRead();
    void Count(const RestAnswer& answer);
    static QString PagePath(int pageSize, int page);

    MantisRestClient& client_;
    int32_t userId_ = 0;
    std::string userName_;
    bool valid_ = false;
    uint64_t version_ = 0;
    bool changed_ = false;
    int pageSize_ = FirstPageSize; // kept smaller once the server refused
    bool refused_ = false;         // the server refused a page: pages grow no more
    int64_t since_ = 0;            // the newest update time read
    std::map<int32_t, Bug> bugs_;  // tagged bugs with a handler
    std::map<uint32_t, std::string> tags_;
    std::chrono::steady_clock::time_point nextFullRead_{};
    std::function<std::chrono::steady_clock::time_point()> clock_ = [] {
        return std::chrono::steady_clock::now();
    };
    Work work_;
    // Bugs a lookup found gone, taken out at the next Load (lookups run on
    // the window's thread, loads on the worker).
    std::mutex goneMutex_;
    std::vector<int32_t> gone_;
};
