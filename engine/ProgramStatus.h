#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <string>

// What the program is doing now, decided here and said in one line that the
// tray's tooltip and the empty list both show. Whoever learns something new
// (start-up, the connection, the scan tick, another source of the tracker's
// lists with its own progress) tells it here; the windows only show Text().
// Changed comes only when the line changes, so a state met again at every
// tick is said once.
class ProgramStatus : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Starting,
        WaitingForKeyring,
        Configuring,
        Connecting,
        ConnectionFailed,
        Connected,
        Scanning,
        Scanned,
        NoSuchUser,
        TrackerFailed,
        Progress,
    };

    explicit ProgramStatus(QObject* parent = nullptr);

    void WaitForKeyring();
    // The configuration dialog is open for the settings to connect with.
    void Configuring();
    void Connecting();
    void ConnectionFailed(const std::string& reason);
    // `firstScan`: when the first scan is due.
    void Connected(const QDateTime& firstScan);
    // A scan starts; said only while no scan has ended yet.
    void ScanBegins();
    // A scan read the tracker and told `told` new recommendations.
    void ScanEnded(const QDateTime& at, int told);
    // A scan found no tracker user of that name, as the tracker compares names.
    void UserNotFound(const std::string& mantisUser);
    // A scan could not read the tracker; the next one tries again after
    // `retryIn` (a minute, or longer where a slow tracker spaces the scans).
    void TrackerFailed(const std::string& reason,
                       std::chrono::milliseconds retryIn = std::chrono::minutes(1));
    // A text of the lists' source's own (how far a long read has come), shown
    // until the next state.
    void SetProgress(const QString& text);
    // How often the scans now look, where the source spaces them (a slow
    // tracker); said after the last scan's result. Empty: the usual minute.
    void SetPace(const QString& pace);

    State Current() const { return state_; }
    QString Text() const { return text_; }

signals:
    void Changed(const QString& text);

private:
    void Set(State state, const QString& text);

    State state_ = State::Starting;
    QString text_;
    QString pace_;
    QString scanned_; // the last scan's result, without the pace
};
