#pragma once

#include "engine/ScanTick.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Where the tracker is read: its database (the account of "mr.cfg", as
// TrackerCopy keeps it) or its REST API (the web address and API token of
// "tagwise.ini", as RestTrackerCopy keeps it). The scan, the log and the
// windows get the same lists, lookups and summaries from either and never
// know which. The choice is read once, at start-up, like the account.
class TrackerSource
{
public:
    enum class Kind
    {
        Database,
        RestApi,
    };

    virtual ~TrackerSource() = default;
    virtual Kind Which() const = 0;

    // The tick's loader (runs on the scan's worker).
    virtual ScanTick::Loader Loader() = 0;
    // The handler and summary of a bug about to be told (on the window's
    // thread); may raise BugOutOfSight for a pair that is not to be told.
    virtual void LookupHandler(int32_t bugId, std::string& handlerName, std::string& handlerEmail,
                               std::string& summary) = 0;
    // The summaries of bugs for the list window (on a worker).
    virtual std::map<int32_t, std::string> ReadSummaries(const std::vector<int32_t>& bugIds) = 0;
    // Ends a read a worker waits for (from the window's thread).
    virtual void Interrupt() = 0;
    // Whether the tracker is reachable for reads outside a tick.
    virtual bool Connected() const = 0;

    // The wait from the end of one tick to the next: the standard minute,
    // longer where the tracker's reads are costly.
    virtual std::chrono::milliseconds TickInterval(std::chrono::milliseconds standard) const
    {
        return standard;
    }
    // One line about the reading, for the tray's tip and the empty list: the
    // first read's progress, or how often it now looks; empty when there is
    // nothing to say.
    virtual QString State() const { return {}; }
    // Whether State() says how the ticks are spaced (rather than progress).
    virtual bool Pacing() const { return false; }
    // The user's name as the tracker gave it (the API token's user) once
    // connected; empty where "mr.cfg" names the user.
    virtual std::string UserName() const { return {}; }
    // Called on the window's thread when State() has changed.
    std::function<void()> stateChanged;
};

// Which source "tagwise.ini" names; the database when it names none.
TrackerSource::Kind ChosenTrackerSource();

// The database through DataModule1, exactly as without a choice.
std::unique_ptr<TrackerSource> MakeDatabaseSource();
