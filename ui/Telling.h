#pragma once

#include "engine/ScanListener.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class DesktopNotifications;
class QTimer;
class RecommendationNotifier;
class TRecommendation;
class TTrayIcon;

// What telling asks of the window that owns it.
class TellingWindow
{
public:
    virtual ~TellingWindow() = default;

    // The list, shown and brought forward as View does, with the rows of
    // these pairs (own id, other id) selected.
    virtual void ShowListWith(const std::vector<std::pair<int32_t, int32_t>>& pairs) = 0;
    // The recommended bug's summary, read with its handler: the list has it
    // without asking the tracker again.
    virtual void KnowSummary(int32_t bugId, const std::string& summary) = 0;
};

// How the recommendations of a tick reach the user: through the notice
// window, one at a time and in the order logged, or through the desktop's
// notification server when that is chosen, with the notice as the fallback
// for whatever the server did not take; and the tray icon's animation
// meanwhile. A flood folds either way: the first pairs of a tick are told
// each on its own, the rest by one "N more similar bugs" that leads to them
// in the list.
class Telling : public QObject
{
public:
    // How long the tray icon keeps moving after a pair told by a desktop
    // notification: about as long as a server shows one.
    static constexpr int NotificationAnimationMs = 5000;
    // Notices a tick shows each for its own pair; the rest are folded.
    static constexpr int NoticesPerTick = 3;

    Telling(TTrayIcon& tray, TellingWindow& owner, QObject* parent = nullptr);

    // A tick starts telling, and has ended: pairs folded meanwhile are told
    // by one more notice, whose OK opens the list with them selected.
    void TickBegins();
    void TickEnds();
    // Tells one logged pair; a notice shown for it is modal, and this
    // returns when it has been closed.
    void Tell(const NoticeTexts& notice);
    // Shows the notice for a pair told by a desktop notification (its "Show",
    // or one the server did not take), without waiting for it to be closed.
    // While a notice is open, the pair waits its turn: each is shown, in the
    // order given, when the one before has been closed.
    void ShowNoticeWindow(const NoticeTexts& notice);

    void StartAnimation();
    void StopAnimation();

private:
    void ShowNextNotice();
    void WatchNotice();
    void FillNotice(const NoticeTexts& notice);
    void TellFolded();
    // Shows the notices waiting (an open one first, made modal), each
    // modally in its turn, then runs `last`; nothing more once Exit has been
    // chosen.
    void AfterWaitingNotices(const std::function<void()>& last);
    // A pair no notification server took: told by the notice, folded as a
    // tick's pairs are while its tick runs.
    void TellUntaken(const NoticeTexts& notice);
    bool inTick_ = false;

    TTrayIcon& tray_;
    TellingWindow& owner_;
    // New pairs told through the desktop's notification server, when chosen.
    DesktopNotifications* notifications_ = nullptr;
    RecommendationNotifier* notifier_ = nullptr;
    bool toldByNotification_ = false;
    QTimer* animationRest_ = nullptr;
    // Pairs waiting for the notice window, and whether a tick shows it modally now.
    std::deque<NoticeTexts> waitingNotices_;
    bool modalNotice_ = false;
    // Notices this tick has shown for a pair, and the pairs folded after them.
    int noticesThisTick_ = 0;
    std::vector<std::pair<int32_t, int32_t>> folded_;
    QPointer<TRecommendation> watchedNotice_;
};
