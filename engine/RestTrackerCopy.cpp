#include "engine/RestTrackerCopy.h"

#include "db/TrackerColumns.h"
#include "rest/RestChecks.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <stdexcept>

namespace {

// The fields the lists and the notice need, and no more: the server writes
// every field of every issue it sends.
const char* const SelectedFields = "id,summary,status,handler,tags,updated_at";

[[noreturn]] void Fail(const std::string& problem)
{
    throw std::runtime_error(problem);
}

// A refusal that a smaller page may mend: the server ran out of memory or
// time on it (PHP's fatal error is a 500, or a 200 with a cut body).
bool Refused(const RestAnswer& answer, bool parsed)
{
    if (!answer.failure.empty()) {
        return false;
    }
    return answer.status == 500 || answer.status == 502 || answer.status == 503 ||
           answer.status == 504 || (answer.status == 200 && !parsed);
}

// About how many bugs there are: ids are handed out in order, so the highest
// seen is near the count; to the nearest thousand, and never below what was read.
std::size_t AboutCount(std::size_t read, int32_t highestId)
{
    std::size_t about = static_cast<std::size_t>(std::max(highestId, 0));
    if (about >= 1000) {
        about = (about + 500) / 1000 * 1000;
    }
    return std::max(about, read);
}

} // namespace

RestTrackerCopy::RestTrackerCopy(MantisRestClient& client) : client_(client) {}

QString RestTrackerCopy::PagePath(int pageSize, int page)
{
    return QStringLiteral("api/rest/issues?page_size=%1&page=%2&select=%3")
        .arg(pageSize)
        .arg(page)
        .arg(QLatin1String(SelectedFields));
}

void RestTrackerCopy::Count(const RestAnswer& answer)
{
    ++work_.listRequests;
    work_.listSeconds += answer.seconds;
    work_.slowestRequest = std::max(work_.slowestRequest, answer.seconds);
}

std::vector<RestIssue> RestTrackerCopy::PageOf(const RestAnswer& answer)
{
    const std::string problem = RestAnswerProblem(answer);
    if (!problem.empty()) {
        Fail(problem);
    }
    if (!userName_.empty() && !answer.mantisUser.empty() && answer.mantisUser != userName_) {
        Fail(QCoreApplication::translate("RestTrackerCopy",
                                         "The tracker no longer takes the API token: it answered "
                                         "as the account \"%1\".")
                 .arg(QString::fromStdString(answer.mantisUser))
                 .toStdString());
    }
    std::vector<RestIssue> issues;
    std::string error;
    if (!ParseIssues(answer.body, issues, error)) {
        Fail(QCoreApplication::translate("RestTrackerCopy",
                                         "The tracker's list of issues could not be read: %1.")
                 .arg(QString::fromStdString(error))
                 .toStdString());
    }
    return issues;
}

bool RestTrackerCopy::Take(const RestIssue& issue, std::map<int32_t, Bug>& bugs,
                           std::map<uint32_t, std::string>& tags)
{
    bool changed = false;
    Bug bug;
    bug.updatedAt = issue.updatedAt;
    bug.status = issue.status;
    bug.handler = issue.handler ? issue.handler->id : 0;
    for (const RestTag& tag : issue.tags) {
        bug.tags.push_back(tag.id);
        auto [at, added] = tags.try_emplace(tag.id, tag.name);
        if (!added && at->second != tag.name) {
            at->second = tag.name; // renamed: every bug with it shows the new name
            changed = true;
        }
    }
    std::sort(bug.tags.begin(), bug.tags.end());
    bug.tags.erase(std::unique(bug.tags.begin(), bug.tags.end()), bug.tags.end());
    const auto found = bugs.find(issue.id);
    // Only tagged bugs with a handler are in a list.
    if (bug.tags.empty() || bug.handler == 0) {
        if (found != bugs.end()) {
            bugs.erase(found);
            return true;
        }
        return changed;
    }
    if (found == bugs.end()) {
        bugs.emplace(issue.id, std::move(bug));
        return true;
    }
    if (found->second.updatedAt > bug.updatedAt) {
        return changed; // a later state was read already
    }
    changed = changed || !(found->second == bug);
    found->second = std::move(bug);
    return changed;
}

void RestTrackerCopy::ScheduleFullRead()
{
    // Three hours, give or take 45 minutes, drawn anew each time: clients
    // that started together drift apart.
    const auto every = std::chrono::duration_cast<std::chrono::seconds>(FullReadEvery);
    const auto spread = every / 4;
    const auto offset = std::chrono::seconds(
        QRandomGenerator::global()->bounded(static_cast<qint64>(2 * spread.count() + 1)));
    nextFullRead_ = clock_() + every - spread + offset;
}

void RestTrackerCopy::ReadEverything()
{
    work_.fullRead = true;
    std::map<int32_t, Bug> bugs;
    std::map<uint32_t, std::string> tags;
    int64_t newest = 0;
    int32_t highestId = 0;
    std::size_t read = 0;
    std::size_t offset = 0; // issues of the list read so far; a multiple of the page size
    bool end = false;
    while (!end) {
        const int pageSize = pageSize_;
        // Pages may grow while the server is slow and took every page: at
        // twice the size, the batch must end on an offset of the bigger pages.
        const bool mayGrow =
            !refused_ && pageSize * 2 <= LargestPageSize && work_.slowestRequest > SlowPageSeconds;
        int count = MantisRestClient::Parallel;
        if (mayGrow && (offset / static_cast<std::size_t>(pageSize) + count) % 2 != 0) {
            --count;
        }
        std::vector<QString> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(PagePath(pageSize, static_cast<int>(offset / pageSize) + 1 + i));
        }
        const std::vector<RestAnswer> answers = client_.Get(paths);
        for (const RestAnswer& answer : answers) {
            Count(answer);
        }
        for (const RestAnswer& answer : answers) {
            std::vector<RestIssue> issues;
            std::string error;
            const bool parsed = answer.status == 200 && answer.failure.empty() &&
                                (userName_.empty() || answer.mantisUser.empty() ||
                                 answer.mantisUser == userName_) &&
                                ParseIssues(answer.body, issues, error);
            if (Refused(answer, parsed) && pageSize > SmallestPageSize) {
                // Smaller pages from here on; the offset is a multiple of them too.
                pageSize_ = std::max(pageSize / 2, SmallestPageSize);
                refused_ = true;
                break;
            }
            if (!parsed) {
                issues = PageOf(answer); // raises why
            }
            for (const RestIssue& issue : issues) {
                newest = std::max(newest, issue.updatedAt);
                highestId = std::max(highestId, issue.id);
                Take(issue, bugs, tags);
            }
            read += issues.size();
            offset += static_cast<std::size_t>(pageSize);
            if (issues.size() < static_cast<std::size_t>(pageSize)) {
                end = true;
                break;
            }
        }
        if (progress) {
            progress(read, AboutCount(read, highestId));
        }
        // Slow pages: the server's fixed cost, paid fewer times with bigger
        // pages (the offset stays a multiple of the page size).
        if (!end && !refused_ && pageSize_ == pageSize && pageSize_ * 2 <= LargestPageSize &&
            work_.slowestRequest > SlowPageSeconds &&
            offset % (static_cast<std::size_t>(pageSize_) * 2) == 0) {
            pageSize_ *= 2;
        }
    }
    work_.issuesRead = read;
    bugs_ = std::move(bugs);
    tags_ = std::move(tags);
    since_ = newest;
    valid_ = true;
    changed_ = true;
    ScheduleFullRead();
}

void RestTrackerCopy::ReadChanges()
{
    int64_t newest = since_;
    for (int page = 1;; ++page) {
        const RestAnswer answer = client_.Get(PagePath(TickPageSize, page));
        Count(answer);
        const std::vector<RestIssue> issues = PageOf(answer);
        work_.issuesRead += issues.size();
        bool allChanged = !issues.empty();
        for (const RestIssue& issue : issues) {
            if (issue.updatedAt < since_) {
                allChanged = false;
                continue;
            }
            newest = std::max(newest, issue.updatedAt);
            if (Take(issue, bugs_, tags_)) {
                changed_ = true;
            }
        }
        if (!allChanged || issues.size() < static_cast<std::size_t>(TickPageSize)) {
            break;
        }
    }
    since_ = newest;
}

void RestTrackerCopy::Load(TaggedBugList& own, TaggedBugList& all)
{
    work_ = Work();
    changed_ = false;
    client_.ClearInterrupt();
    {
        const std::lock_guard<std::mutex> lock(goneMutex_);
        for (const int32_t id : gone_) {
            changed_ = bugs_.erase(id) > 0 || changed_;
        }
        gone_.clear();
    }
    try {
        if (!valid_ || clock_() >= nextFullRead_) {
            ReadEverything();
        } else {
            ReadChanges();
        }
    } catch (...) {
        if (changed_) {
            version_ = NewListSource(); // what was taken in stays, under a new version
        }
        own.Clear();
        all.Clear();
        throw;
    }
    if (changed_ || version_ == 0) {
        version_ = NewListSource();
    }
    if (own.Source() == version_ && all.Source() == version_) {
        return;
    }
    own.Clear();
    all.Clear();
    BuildLists(own, all);
    own.SetSource(version_);
    all.SetSource(version_);
    work_.listsBuilt = true;
}

void RestTrackerCopy::BuildLists(TaggedBugList& own, TaggedBugList& all) const
{
    std::string text;
    for (const auto& [id, bug] : bugs_) {
        // As the database path builds it: " " and each tag name and " ", by tag id.
        text.assign(1, ' ');
        for (const uint32_t tag : bug.tags) {
            const auto name = tags_.find(tag);
            if (name != tags_.end()) {
                text += name->second;
                text += ' ';
            }
        }
        const std::string key = std::to_string(id);
        all.Append(key, text);
        if (bug.handler == userId_ && bug.status != ClosedStatus) {
            own.Append(key, text);
        }
    }
    own.Trim();
    all.Trim();
}

bool RestTrackerCopy::Lookup(int32_t bugId, std::string& handlerName, std::string& handlerEmail,
                             std::string& summary)
{
    const RestAnswer answer =
        client_.Get(QStringLiteral("api/rest/issues/%1?select=id,summary,handler").arg(bugId));
    if (answer.failure.empty() && (answer.status == 404 || answer.status == 403)) {
        const std::lock_guard<std::mutex> lock(goneMutex_);
        gone_.push_back(bugId);
        return false;
    }
    const std::vector<RestIssue> issues = PageOf(answer);
    const auto issue = std::find_if(issues.begin(), issues.end(),
                                    [bugId](const RestIssue& one) { return one.id == bugId; });
    if (issue == issues.end()) {
        const std::lock_guard<std::mutex> lock(goneMutex_);
        gone_.push_back(bugId);
        return false;
    }
    summary = issue->summary;
    if (issue->handler) {
        handlerName = issue->handler->name;
        // Hidden from the token's user: left empty, never guessed.
        handlerEmail = issue->handler->email.value_or(std::string());
    }
    return true;
}

std::map<int32_t, std::string> RestTrackerCopy::Summaries(const std::vector<int32_t>& bugIds)
{
    client_.ClearInterrupt(); // a worker of its own, started after any stop
    std::vector<QString> paths;
    for (const int32_t id : bugIds) {
        paths.push_back(QStringLiteral("api/rest/issues/%1?select=id,summary").arg(id));
    }
    const std::vector<RestAnswer> answers = client_.Get(paths);
    std::map<int32_t, std::string> summaries;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (answers[i].failure.empty() && (answers[i].status == 404 || answers[i].status == 403)) {
            continue;
        }
        for (const RestIssue& issue : PageOf(answers[i])) {
            if (issue.id == bugIds[i]) {
                summaries[issue.id] = issue.summary;
            }
        }
    }
    return summaries;
}
