#pragma once

#include "engine/ScanListener.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class DesktopNotifications;

// Tells new recommendations through desktop notifications: the first three
// pairs of a tick each in one of their own, the rest folded into one
// "N more similar bugs" sent when the tick ends. Each notification offers to
// open the bug's page (with a tracker address) and to show the notice; the
// fold offers the list, and a click on a pair's notification itself (the
// "default" action) shows its notice. Where the server cannot show actions,
// none are sent.
//
// Nothing here waits for the server. Until it has said whether it is there,
// the tick's pairs are held, in order, and sent (or told through the notice)
// when it answers. A pair whose notification the server refused, never
// answered, or took shortly before it left is told through the notice, each
// in the order they were logged; a fold that is not taken opens the list with
// its pairs selected, as its "Show list" does.
class RecommendationNotifier : public QObject
{
public:
    static constexpr int PairsPerTick = 3;
    // The launcher's name, which the server uses for the icon and the program's name.
    static constexpr const char* DesktopEntry = "tagwise";
    // About as long as servers show a notification: one that leaves sooner
    // after taking it may have taken it unseen.
    static constexpr std::chrono::milliseconds ShowingTime{10000};

    RecommendationNotifier(DesktopNotifications& client, QObject* parent = nullptr);

    using Pairs = std::vector<std::pair<int32_t, int32_t>>;
    // What the actions do, and what tells a pair or a fold that no server took:
    // `showNotice` for a pair (it must not wait for the user), `showList` for a
    // fold, with its pairs (own id, other id) to select.
    std::function<void(const NoticeTexts&)> showNotice;
    // A pair no server took, when set (else `showNotice`): the caller may fold it.
    std::function<void(const NoticeTexts&)> showFailed;
    std::function<void(const Pairs& folded)> showList;
    std::function<void(const QString& url)> openLink;

    // A tick starts: the count starts again, and the server is asked anew
    // whether it is there (answered while the tick loads).
    void TickBegins();
    // Sends the fold when pairs were held back.
    void TickEnds();
    // True when the pair is taken care of here (sent, folded, or held until
    // the server answers); false when the server is known to be missing, and
    // the caller shows the notice instead.
    bool Tell(const NoticeTexts& pair, const std::string& trackerAddress);

private:
    // What a tick tells, in its order; held while the server's answer is awaited.
    struct Step
    {
        enum class Kind
        {
            Begin,
            Pair,
            End
        } kind;
        NoticeTexts pair;
        std::string trackerAddress;
    };
    // Runs the held steps while the server's presence is known.
    void Go();
    void Run(const Step& step, bool present);
    void Send(const NoticeTexts& pair, const std::string& trackerAddress);
    void SendFold();

    // A notification (or fold) until it is known to have been told.
    enum class Fate
    {
        Waiting, // no answer yet
        Taken,   // the server took it; it is told, unless the server leaves soon
        Failed   // to be told through the notice (or the list)
    };
    struct Owed
    {
        uint64_t token = 0; // 0: never sent
        bool fold = false;
        NoticeTexts pair;
        Pairs folded; // a fold's pairs
        Fate fate = Fate::Waiting;
        std::chrono::steady_clock::time_point sent;
    };
    void Decided(uint64_t token, Fate fate);
    void ServerGone();
    // Tells the failed ones through the notice, in order: none before every
    // earlier one is answered.
    void TellFailed();

    void ActionInvoked(uint64_t token, const QString& actionKey);

    DesktopNotifications& client_;
    std::deque<Step> waiting_;
    bool going_ = false;
    int toldThisTick_ = 0;
    Pairs folded_;
    std::deque<Owed> owed_;
    // What the actions of the notifications sent act on.
    struct Sent
    {
        NoticeTexts pair;
        QString bugUrl;
        bool fold = false;
        Pairs folded;
    };
    std::map<uint64_t, Sent> sent_;
};

// A notice's two ids, own bug first; nothing where either is no number.
std::optional<std::pair<int32_t, int32_t>> PairIdsOf(const NoticeTexts& notice);
