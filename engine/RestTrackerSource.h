#pragma once

#include "engine/RestTrackerCopy.h"
#include "engine/TrackerSource.h"
#include "platform/ThreadMailbox.h"
#include "rest/MantisRestClient.h"

#include <QObject>

#include <memory>
#include <mutex>
#include <string>

// The tracker read through its REST API with the user's API token.
//
// Its cost on the tracker: every list request costs the server's database a
// fixed amount that grows with the tracker. When a tick's request took more
// than a second, the ticks are spaced so that the program's list requests
// keep the server busy at most BusyShare of the time, and State() says how
// often it now looks.
class RestTrackerSource : public TrackerSource
{
public:
    static constexpr double BusyShare = 0.02;
    static constexpr double SlowRequestSeconds = 1.0;

    RestTrackerSource();
    ~RestTrackerSource() override;

    // Reads the web address, the token and the CA file of "tagwise.ini" and
    // checks the token with the tracker; empty when it is taken, else why
    // not, for the user. On the window's thread, which handles its events
    // while it waits.
    std::string Connect();
    // The same with the access given (tests, benchmarks).
    std::string Connect(const RestAccess& access);

    Kind Which() const override { return Kind::RestApi; }
    ScanTick::Loader Loader() override;
    void LookupHandler(int32_t bugId, std::string& handlerName, std::string& handlerEmail,
                       std::string& summary) override;
    std::map<int32_t, std::string> ReadSummaries(const std::vector<int32_t>& bugIds) override;
    void Interrupt() override;
    bool Connected() const override { return copy_ != nullptr; }
    std::chrono::milliseconds TickInterval(std::chrono::milliseconds standard) const override;
    QString State() const override;
    bool Pacing() const override;
    std::string UserName() const override { return copy_ ? copy_->UserName() : std::string(); }

    RestTrackerCopy* Copy() const { return copy_.get(); }

private:
    void SetState(const QString& state);
    void NoteLoad(const RestTrackerCopy::Work& work);

    std::unique_ptr<MantisRestClient> client_;
    std::unique_ptr<RestTrackerCopy> copy_;
    // Lives on the window's thread: what the worker tells goes there.
    ThreadMailbox mailbox_;
    mutable std::mutex mutex_;
    QString state_;
    double busySeconds_ = 0.0; // the list requests of the last tick; 0 unless slow
};
