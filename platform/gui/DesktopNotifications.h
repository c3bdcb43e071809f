#pragma once

#include "platform/gui/SessionBus.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QDBusPendingCallWatcher>

// A client of the desktop's notification server (org.freedesktop.Notifications
// on the session bus), through the program's one session-bus piece, which
// also talks to the tray host. Every call is asynchronous and bounded;
// nothing here takes the focus or waits for the user.
//
// A server started on demand by the bus has no owner until it is first
// called, so whether one exists is found out by calling GetCapabilities, not
// by looking for its name.
class DesktopNotifications : public QObject
{
    Q_OBJECT

public:
    // Each call to the server gives up after this long.
    static constexpr int CallTimeoutMs = SessionBus::CallTimeoutMs;

    struct Notification
    {
        QString summary; // plain text
        QString body;    // as the server shall show it (escaped by the caller where needed)
        std::vector<std::pair<QString, QString>> actions; // key, label
        QVariantMap hints;
        QString appIcon;
    };

    // The session bus is reached at the first call, not before: a program
    // that never notifies never connects.
    explicit DesktopNotifications(QObject* parent = nullptr);

    // What is known of the server. Nothing here waits for it: a question is
    // answered later, by Answered.
    enum class State
    {
        Unknown, // nothing asked since the last Forget
        Asking,  // the question is on its way
        Present,
        Absent
    };
    State Known() const { return state_; }

    // Asks the server for its capabilities, unless an answer or a question is
    // already there. Returns at once; Answered follows.
    void Probe();
    // Forgets the last answer: the next Probe asks again (a server may have
    // come or gone). A question on its way stays: its answer is the newer one.
    void Forget();
    QStringList Capabilities() const { return capabilities_; }
    bool Has(const QString& capability) const { return capabilities_.contains(capability); }

    // Sends a notification; returns its token, by which ActionInvoked names
    // it. Taken(token) follows when the server takes it, Failed(token) when
    // it does not or does not answer.
    uint64_t Notify(const Notification& notification);

signals:
    // The probe's answer: Known() is Present or Absent now.
    void Answered();
    void ActionInvoked(uint64_t token, const QString& actionKey);
    void Taken(uint64_t token);
    void Failed(uint64_t token);
    // The server's name lost its owner (ended, crashed or replaced): what it
    // took may never have been seen. Known() is Unknown again.
    void ServerGone();

private slots:
    void OnActionInvoked(uint id, const QString& actionKey);

private:
    void ProbeAnswered(QDBusPendingCallWatcher* call);
    void DropStaleEarlyActions();
    void Remember(uint id, uint64_t token);
    QDBusConnection& Bus();

    std::optional<QDBusConnection> bus_;
    State state_ = State::Unknown;
    std::unique_ptr<QDBusPendingCallWatcher> probe_;
    QStringList capabilities_;
    uint64_t nextToken_ = 1;
    // The current server's ids of the notifications sent, and the tokens they
    // stand for; and the same by token, in the order they were sent.
    std::map<uint, uint64_t> tokens_;
    std::map<uint64_t, uint> ids_;
    // Actions on ids not (yet) known: the bus may hand over the server's
    // ActionInvoked before the answer to the Notify it belongs to. Kept until
    // an answer names the id or the longest a call may take has passed;
    // most are other programs' notifications, hence the bound.
    struct EarlyAction
    {
        uint id;
        QString key;
        std::chrono::steady_clock::time_point heard;
    };
    static constexpr std::size_t EarlyActionsKept = 16;
    std::deque<EarlyAction> early_;
};
