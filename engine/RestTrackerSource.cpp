/*
 * Connects to the tracker with an API token, loads its bugs for the scan ticks and decides how far
 * apart those ticks should be. A successful connection leaves a client and a copy built on it; the
 * loader, handler lookups and summaries all go through that copy. After a load, failed or not, the
 * work it did becomes a busy time and a status text. Both sit behind one mutex, while changes of
 * the text are announced through the mailbox.
 */
#include "engine/RestTrackerSource.h"

#include "rest/RestChecks.h"
#include "storage/ProgramSettings.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>
#include <stdexcept>

RestTrackerSource::RestTrackerSource() = default;

RestTrackerSource::~RestTrackerSource()
{
    // The copy was built on the client, so it goes first. Resetting both here, in the body, also
    // ends them while the mutex, text and mailbox that the progress callback uses still exist.
    copy_.reset();
    client_.reset();
}

std::string RestTrackerSource::Connect()
{
    ProgramSettings settings;
    settings.Load();
    if (settings.TrackerAddress().empty()) {
        return QCoreApplication::translate("RestTrackerSource",
                                           "No tracker web address is set for the API token.")
            .toStdString();
    }
    RestAccess access;
    access.address = QString::fromStdString(settings.TrackerAddress());
    access.token = settings.ApiToken();
    access.caFile = settings.TlsCaFile();
    if (access.token.empty()) {
        return QCoreApplication::translate("RestTrackerSource",
                                           "No API token is stored (or it cannot be read).")
            .toStdString();
    }
    return Connect(access);
}

std::string RestTrackerSource::Connect(const RestAccess& access)
{
    // The old copy must go before its client is replaced. If the token check then fails, both
    // pointers are null and Connected() is false.
    copy_.reset();
    client_ = std::make_unique<MantisRestClient>(access);
    const ApiTokenCheck check = CheckApiToken(*client_);
    if (!check.ok) {
        client_.reset();
        return check.problem;
    }
    copy_ = std::make_unique<RestTrackerCopy>(*client_);
    copy_->SetUser(check.user.id, check.user.name);
    copy_->progress = [this](std::size_t read, std::size_t about) {
        const QLocale locale;
        SetState(QCoreApplication::translate("RestTrackerSource",
                                             "reading the tracker: %1 of about %2 bugs")
                     .arg(locale.toString(static_cast<qulonglong>(read)),
                          locale.toString(static_cast<qulonglong>(about))));
    };
    return {};
}

ScanTick::Loader RestTrackerSource::Loader()
{
    // The copy is looked up when the loader runs, not when it is made, so a later Connect() takes
    // effect. The lambda holds this object's address and must not outlive it.
    return [this](TaggedBugList& own, TaggedBugList& all,
                  const std::string& /*mantisUser*/) -> LoadFindings {
        // The token's user is the user: the name of "mr.cfg" is not asked.
        if (copy_ == nullptr) {
            throw std::runtime_error(
                QCoreApplication::translate("RestTrackerSource",
                                            "The tracker's REST API is not set up.")
                    .toStdString());
        }
        try {
            copy_->Load(own, all);
        } catch (...) {
            // A failed load still counts for the pacing, and noting it replaces the progress text
            // before the error travels on.
            NoteLoad(copy_->LastWork());
            throw;
        }
        NoteLoad(copy_->LastWork());
        // The token's user is there (the tracker answered as them), and
        // their name is the one handlers are compared with.
        return {true, copy_->UserName()};
    };
}

void RestTrackerSource::NoteLoad(const RestTrackerCopy::Work& work)
{
    double busy = 0.0;
    if (!work.fullRead && work.slowestRequest > SlowRequestSeconds) {
        busy = work.listSeconds;
    }
    QString state;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A full read leaves the pacing as the last ordinary tick set it; an ordinary tick without
        // a slow request sets it back to 0.
        if (!work.fullRead) {
            busySeconds_ = busy;
        }
        busy = busySeconds_;
    }
    if (busy > 0.0) {
        // With 3 busy seconds, 3 / 0.02 is 150 seconds or 2.5 minutes, shown as 3.
        const double minutes = busy / BusyShare / 60.0;
        state = QCoreApplication::translate("RestTrackerSource",
                                            "the tracker is slow to answer: looks every %1 minutes")
                    .arg(QLocale().toString(std::max(1.0, std::ceil(minutes)), 'f', 0));
    }
    // Called after the lock is released, because SetState() takes the same non-recursive mutex. An
    // empty text clears the progress message.
    SetState(state);
}

std::chrono::milliseconds RestTrackerSource::TickInterval(std::chrono::milliseconds standard) const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (busySeconds_ <= 0.0) {
        return standard;
    }
    const auto spaced =
        std::chrono::milliseconds(static_cast<int64_t>(std::ceil(busySeconds_ / BusyShare * 1000)));
    // Pacing only ever lengthens the interval: 3 busy seconds turn a standard of 60 seconds into
    // about 150, while 1.1 would need only 55 and leave it at 60.
    return std::max(standard, spaced);
}

void RestTrackerSource::LookupHandler(int32_t bugId, std::string& handlerName,
                                      std::string& handlerEmail, std::string& summary)
{
    // Without a connection the output strings stay untouched and nothing is thrown, unlike for a
    // bug the copy cannot look up.
    if (copy_ == nullptr) {
        return;
    }
    if (!copy_->Lookup(bugId, handlerName, handlerEmail, summary)) {
        throw BugOutOfSight();
    }
}

std::map<int32_t, std::string> RestTrackerSource::ReadSummaries(const std::vector<int32_t>& bugIds)
{
    if (copy_ == nullptr) {
        return {};
    }
    return copy_->Summaries(bugIds);
}

void RestTrackerSource::Interrupt()
{
    if (client_ != nullptr) {
        client_->Interrupt();
    }
}

bool RestTrackerSource::Pacing() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return busySeconds_ > 0.0;
}

QString RestTrackerSource::State() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

void RestTrackerSource::SetState(const QString& state)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // An unchanged text posts nothing, so repeated loads with the same outcome do not notify
        // again.
        if (state_ == state) {
            return;
        }
        state_ = state;
    }
    // Posted outside the lock. The notice carries no text; a handler that calls State() gets the
    // newest one.
    mailbox_.Post([this] {
        if (stateChanged) {
            stateChanged();
        }
    });
}
