#pragma once

#include "db/TrackerServer.h"
#include "db/UnitData.h"
#include "engine/BugRetrieval.h"
#include "engine/ScanTick.h"
#include "engine/TaggedBugList.h"
#include "engine/Unitsimilarity.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <mysql.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

// The test's own line to the fixture's server: root over the Unix socket, to
// change the tracker under the program, lock its tables or kill its link.
class RootSession
{
public:
    explicit RootSession(const TrackerServer& server) : server_(server) { Open(); }
    ~RootSession() { Close(); }
    RootSession(const RootSession&) = delete;
    RootSession& operator=(const RootSession&) = delete;

    // After the server was restarted: the old link died with it.
    void Reopen()
    {
        Close();
        Open();
    }

    void Exec(const std::string& statement)
    {
        if (mysql_real_query(link_, statement.data(), statement.size()) != 0) {
            throw std::runtime_error("root: " + std::string(mysql_error(link_)) + " in " +
                                     statement.substr(0, 200));
        }
        // Statements with a result (SHOW, SELECT) are drained here.
        do {
            if (MYSQL_RES* result = mysql_store_result(link_)) {
                mysql_free_result(result);
            }
        } while (mysql_next_result(link_) == 0);
    }

    // The first column of every row, as text (NULL as "NULL").
    std::vector<std::string> Column(const std::string& statement)
    {
        if (mysql_real_query(link_, statement.data(), statement.size()) != 0) {
            throw std::runtime_error("root: " + std::string(mysql_error(link_)));
        }
        std::vector<std::string> values;
        MYSQL_RES* result = mysql_store_result(link_);
        if (result == nullptr) {
            return values;
        }
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            values.emplace_back(row[0] != nullptr ? row[0] : "NULL");
        }
        mysql_free_result(result);
        return values;
    }

    std::string Value(const std::string& statement)
    {
        const std::vector<std::string> values = Column(statement);
        if (values.empty()) {
            throw std::runtime_error("root: no row for " + statement);
        }
        return values.front();
    }

    // Text as an SQL literal.
    std::string Quote(const std::string& text)
    {
        std::string escaped(text.size() * 2 + 1, '\0');
        escaped.resize(mysql_real_escape_string(link_, escaped.data(), text.data(), text.size()));
        return "'" + escaped + "'";
    }

    // A copy of the demo tracker in `name` that the program's account may
    // read, so that a test can change its rows and even its columns without
    // touching what other tests see.
    void CopyTracker(const std::string& name)
    {
        Exec("DROP DATABASE IF EXISTS " + name);
        Exec("CREATE DATABASE " + name + " CHARACTER SET utf8 COLLATE utf8_general_ci");
        for (const char* table : {"mantis_bug_table", "mantis_user_table", "mantis_tag_table",
                                  "mantis_bug_tag_table", "mantis_bug_history_table"}) {
            const std::string copy = name + "." + table;
            Exec("CREATE TABLE " + copy + " LIKE mantis." + table);
            Exec("INSERT INTO " + copy + " SELECT * FROM mantis." + table);
        }
        Exec("GRANT SELECT ON " + name + ".* TO '" + server_.user + "'@'127.0.0.1'");
    }

private:
    void Open()
    {
        link_ = mysql_init(nullptr);
        unsigned timeout = 10;
        mysql_options(link_, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
        if (mysql_real_connect(link_, "localhost", "root", "", nullptr, 0, server_.socket.c_str(),
                               CLIENT_MULTI_STATEMENTS) == nullptr) {
            const std::string error = mysql_error(link_);
            Close();
            throw std::runtime_error("root cannot connect: " + error);
        }
    }
    void Close()
    {
        if (link_ != nullptr) {
            mysql_close(link_);
            link_ = nullptr;
        }
    }

    const TrackerServer& server_;
    MYSQL* link_ = nullptr;
};

// The server's process id as the sandbox recorded it.
inline pid_t ServerPid(const TrackerServer& server)
{
    std::ifstream in(server.folder + "/server.pid");
    pid_t pid = 0;
    in >> pid;
    return pid;
}

// Ends the server as a crash would (SIGKILL), and waits until it is gone.
inline void KillServer(const TrackerServer& server)
{
    const pid_t pid = ServerPid(server);
    if (pid <= 0 || ::kill(pid, SIGKILL) != 0) {
        throw std::runtime_error("no server process to kill");
    }
    for (int waited = 0; waited < 300; ++waited) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        // Gone, or a zombie that nobody reaps: either way it serves no more.
        if (!std::getline(stat, line) || line.find(") Z") != std::string::npos) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("killed server does not end");
}

// What the listener was told, as (own bug, recommended bug, handler, e-mail).
using Notice = std::tuple<int, int, std::string, std::string>;

// Records every call; a notice closes at once.
class RecordingListener : public ScanListener
{
public:
    void StartAnimation() override { ++animation; }
    void StopAnimation() override { --animation; }
    void ShowNotice(const std::string& handlerName, const std::string& handlerEmail,
                    const std::string& ownBugId, const std::string& recommendedBugId,
                    const std::string&) override
    {
        notices.emplace_back(std::stoi(ownBugId), std::stoi(recommendedBugId), handlerName,
                             handlerEmail);
        if (onNotice) {
            onNotice();
        }
    }
    void RefreshList() override { ++refreshes; }

    int animation = 0; // starts minus stops: 0 when the icon rests
    int refreshes = 0;
    std::vector<Notice> notices;
    std::function<void()> onNotice;
};

// Whole ticks as the window runs them: the real loaders and handler lookup
// through DataModule1, the loads and searches on the tick's worker, the rest
// on this thread's event loop.
class TickRunner
{
public:
    // `loader`: the lists read anew at every tick, unless another is given
    // (the program's own keeps the tracker copy from tick to tick).
    explicit TickRunner(ScanListener& listener,
                        ScanTick::Loader loader = ScanTick::LoadTrackerLists)
        : tick_(listener, LookupHandler, std::move(loader),
                [] { DataModule1->ZConnection1.Interrupt(); })
    {
    }

    // Starts a tick; `whileRunning` is called from the event loop until the
    // tick ends. Returns what the tick's end reported: one entry per call of
    // `finished`, a null pointer for a tick that succeeded.
    std::vector<std::exception_ptr> Run(const std::function<void()>& whileRunning = {},
                                        int timeoutMs = 120000)
    {
        std::vector<std::exception_ptr> ends;
        tick_.Start(lista1, lista2,
                    [&ends](std::exception_ptr failure) { ends.push_back(failure); });
        QElapsedTimer waited;
        waited.start();
        while (tick_.Running()) {
            if (waited.elapsed() > timeoutMs) {
                tick_.Stop();
                throw std::runtime_error("tick did not end in time");
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (whileRunning) {
                whileRunning();
            }
        }
        // A queued step may still be on its way: let it arrive (it must not
        // report a second end).
        QCoreApplication::processEvents();
        return ends;
    }

    TaggedBugList lista1;
    TaggedBugList lista2;

private:
    ScanTick tick_;
};

// The ordered pairs of distinct bugs whose tag texts reach the threshold, by
// the plain similarity function: what a tick over these lists must have told
// (or found in the log).
inline std::set<std::pair<int, int>> QualifyingPairs(const TaggedBugList& own,
                                                     const TaggedBugList& all, double threshold)
{
    std::set<int> ownIds;
    for (int i = 1; i <= own.Count(); ++i) {
        ownIds.insert(std::stoi(own.Key(i)));
    }
    std::set<std::pair<int, int>> pairs;
    for (int i = 1; i <= own.Count(); ++i) {
        for (int j = 1; j <= all.Count(); ++j) {
            const int ownId = std::stoi(own.Key(i));
            const int otherId = std::stoi(all.Key(j));
            // Two own bugs are one pair, the first in scan order.
            if (ownId != otherId && BigramSimilarity(own.Value(i), all.Value(j)) >= threshold &&
                !(ownIds.count(otherId) != 0 && pairs.count({otherId, ownId}) != 0)) {
                pairs.emplace(ownId, otherId);
            }
        }
    }
    return pairs;
}

// One QCoreApplication for the event loop the tick's steps are posted to.
class EventLoopOwner
{
protected:
    int argc_ = 1;
    char name_[8] = "test";
    char* argv_[1] = {name_};
    QCoreApplication application_{argc_, argv_};
};
