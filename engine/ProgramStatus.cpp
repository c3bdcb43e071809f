/*
 * Turns the program's events into one line of status text and signals when that line changes. The
 * event methods hand a state and a translated text to Set, which alone updates both after
 * construction. The state also steers later calls: ScanBegins keeps quiet after an earlier
 * outcome, and SetPace rewrites the line only while a scan result is shown.
 */
#include "engine/ProgramStatus.h"

#include <QLocale>

#include <algorithm>

namespace {

QString TimeText(const QDateTime& at)
{
    return QLocale().toString(at.time(), QLocale::ShortFormat);
}

} // namespace

ProgramStatus::ProgramStatus(QObject* parent) : QObject(parent), text_(tr("Starting")) {}

void ProgramStatus::WaitForKeyring()
{
    Set(State::WaitingForKeyring, tr("Waiting for the desktop's keyring"));
}

void ProgramStatus::Configuring()
{
    Set(State::Configuring, tr("Waiting for the configuration"));
}

void ProgramStatus::ConnectionFailed(const std::string& reason)
{
    // A reason may span several lines; simplified() folds each run of whitespace into one space.
    Set(State::ConnectionFailed, tr("Could not connect to the tracker (%1)")
                                     .arg(QString::fromStdString(reason).simplified()));
}

void ProgramStatus::Connecting()
{
    Set(State::Connecting, tr("Connecting to the tracker"));
}

void ProgramStatus::Connected(const QDateTime& firstScan)
{
    Set(State::Connected, tr("Connected; the first scan comes at %1").arg(TimeText(firstScan)));
}

void ProgramStatus::ScanBegins()
{
    // Said for the first scan, which reads the whole tracker; later ones keep
    // the last one's result in view, so that a state met again at every tick
    // is not said anew each minute.
    if (state_ == State::Scanned || state_ == State::NoSuchUser || state_ == State::TrackerFailed) {
        return;
    }
    Set(State::Scanning, tr("Scanning the tracker"));
}

void ProgramStatus::ScanEnded(const QDateTime& at, int told)
{
    const QString time = TimeText(at);
    // Kept without the pace, so that SetPace can join a new pace to it instead of adding to the
    // old one.
    scanned_ = told == 0   ? tr("Last scan at %1: nothing new").arg(time)
               : told == 1 ? tr("Last scan at %1: 1 new recommendation").arg(time)
                           : tr("Last scan at %1: %2 new recommendations").arg(time).arg(told);
    Set(State::Scanned, pace_.isEmpty() ? scanned_ : scanned_ + "; " + pace_);
}

void ProgramStatus::SetPace(const QString& pace)
{
    // Remembered in other states too, and shown when the next scan ends.
    pace_ = pace;
    if (state_ == State::Scanned) {
        Set(State::Scanned, pace_.isEmpty() ? scanned_ : scanned_ + "; " + pace_);
    }
}

void ProgramStatus::UserNotFound(const std::string& mantisUser)
{
    Set(State::NoSuchUser, tr("No Mantis user named \"%1\": Options sets the user name")
                               .arg(QString::fromStdString(mantisUser)));
}

void ProgramStatus::TrackerFailed(const std::string& reason, std::chrono::milliseconds retryIn)
{
    const QString shown = QString::fromStdString(reason).simplified();
    // Whole minutes, rounded up as the pace of a slow tracker is: never
    // sooner than said.
    const auto minutes =
        std::max<int64_t>(1, std::chrono::ceil<std::chrono::minutes>(retryIn).count());
    // A wait of 90 seconds is told as 2 minutes, and one of zero as a minute. The two-argument
    // arg() fills both places in one pass, so a "%2" inside the reason is not taken for a place.
    Set(State::TrackerFailed,
        minutes == 1 ? tr("The tracker cannot be read (%1); trying again in a minute").arg(shown)
                     : tr("The tracker cannot be read (%1); trying again in %2 minutes")
                           .arg(shown, QLocale().toString(static_cast<qlonglong>(minutes))));
}

void ProgramStatus::SetProgress(const QString& text)
{
    Set(State::Progress, text);
}

void ProgramStatus::Set(State state, const QString& text)
{
    // Taken over even when the text is the same, since ScanBegins and SetPace decide by it.
    state_ = state;
    if (text == text_) {
        return;
    }
    // Stored before the signal, so that a directly connected slot finds the new state and text in
    // place.
    text_ = text;
    emit Changed(text_);
}
