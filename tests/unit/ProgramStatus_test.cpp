#include "engine/ProgramStatus.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <chrono>
#include <functional>
#include <vector>

namespace {

// What each event makes the line say, times in the short form of British English.
TEST(ProgramStatus, EachStateHasItsLine)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); // 12:35
    const QDateTime at(QDate(2027, 1, 4), QTime(12, 35));
    const struct
    {
        std::function<void(ProgramStatus&)> event;
        ProgramStatus::State state;
        const char* line;
    } cases[] = {
        {[](ProgramStatus&) {}, ProgramStatus::State::Starting, "Starting"},
        {[](ProgramStatus& s) { s.WaitForKeyring(); }, ProgramStatus::State::WaitingForKeyring,
         "Waiting for the desktop's keyring"},
        {[](ProgramStatus& s) { s.Configuring(); }, ProgramStatus::State::Configuring,
         "Waiting for the configuration"},
        {[](ProgramStatus& s) { s.Connecting(); }, ProgramStatus::State::Connecting,
         "Connecting to the tracker"},
        {[](ProgramStatus& s) { s.ConnectionFailed("Unknown database 'mantis2'\n"); },
         ProgramStatus::State::ConnectionFailed,
         "Could not connect to the tracker (Unknown database 'mantis2')"},
        {[&](ProgramStatus& s) { s.Connected(at); }, ProgramStatus::State::Connected,
         "Connected; the first scan comes at 12:35"},
        {[](ProgramStatus& s) { s.ScanBegins(); }, ProgramStatus::State::Scanning,
         "Scanning the tracker"},
        {[&](ProgramStatus& s) { s.ScanEnded(at, 0); }, ProgramStatus::State::Scanned,
         "Last scan at 12:35: nothing new"},
        {[&](ProgramStatus& s) { s.ScanEnded(at, 1); }, ProgramStatus::State::Scanned,
         "Last scan at 12:35: 1 new recommendation"},
        {[&](ProgramStatus& s) { s.ScanEnded(at, 7); }, ProgramStatus::State::Scanned,
         "Last scan at 12:35: 7 new recommendations"},
        {[](ProgramStatus& s) { s.UserNotFound("alcie"); }, ProgramStatus::State::NoSuchUser,
         "No Mantis user named \"alcie\": Options sets the user name"},
        {[](ProgramStatus& s) { s.TrackerFailed("Lost connection to server during query"); },
         ProgramStatus::State::TrackerFailed,
         "The tracker cannot be read (Lost connection to server during query); trying again in "
         "a minute"},
        // A slow tracker spaces the ticks: the line says the real wait, in
        // whole minutes rounded up.
        {[](ProgramStatus& s) { s.TrackerFailed("timeout", std::chrono::seconds(61)); },
         ProgramStatus::State::TrackerFailed,
         "The tracker cannot be read (timeout); trying again in 2 minutes"},
        {[](ProgramStatus& s) { s.TrackerFailed("timeout", std::chrono::minutes(25)); },
         ProgramStatus::State::TrackerFailed,
         "The tracker cannot be read (timeout); trying again in 25 minutes"},
        {[](ProgramStatus& s) { s.SetProgress("Reading bugs: 400 of 1200"); },
         ProgramStatus::State::Progress, "Reading bugs: 400 of 1200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ProgramStatus status;
        c.event(status);
        EXPECT_EQ(status.Current(), c.state);
        EXPECT_EQ(status.Text().toStdString(), c.line);
    }
    QLocale::setDefault(QLocale::system());
}

// A line met again at every tick is said once: Changed only when it changes.
TEST(ProgramStatus, ChangedComesOnlyWhenTheLineChanges)
{
    ProgramStatus status;
    std::vector<QString> said;
    QObject::connect(&status, &ProgramStatus::Changed,
                     [&said](const QString& line) { said.push_back(line); });
    status.UserNotFound("alcie");
    status.UserNotFound("alcie");
    status.UserNotFound("alice2");
    status.UserNotFound("alice2");
    ASSERT_EQ(said.size(), 2u);
    EXPECT_TRUE(said[1].contains("alice2"));
}

} // namespace

// A source that spaces its scans (a slow tracker) says how often it looks
// after the last scan's result, until the pace is the usual minute again.
TEST(ProgramStatus, APaceStandsBesideTheLastScan)
{
    ProgramStatus status;
    const QDateTime at(QDate(2027, 1, 4), QTime(9, 30));
    status.ScanEnded(at, 0);
    const QString scanned = status.Text();
    status.SetPace("looks every 3 minutes");
    EXPECT_EQ(status.Text(), scanned + "; looks every 3 minutes");
    status.ScanEnded(at, 0);
    EXPECT_EQ(status.Text(), scanned + "; looks every 3 minutes");
    status.SetPace(QString());
    EXPECT_EQ(status.Text(), scanned);
}
