#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class DesktopNotifications;

// One new recommendation as the notice shows it.
struct NoticeTexts
{
    std::string handlerName;
    std::string handlerEmail;
    std::string ownBugId;
    std::string recommendedBugId;
    std::string percentText;
};

// Tells new recommendations through desktop notifications: the first three
// pairs of a tick each in one of their own, the rest folded into one
// "N more similar bugs" sent when the tick ends. Each notification offers to
// open the bug's page (with a tracker address) and to show the notice; the
// fold offers the list. Where the server cannot show actions, none are sent.
class RecommendationNotifier : public QObject
{
public:
    static constexpr int PairsPerTick = 3;
    // The launcher's name, which the server uses for the icon and the program's name.
    static constexpr const char* DesktopEntry = "tagwise";

    RecommendationNotifier(DesktopNotifications& client, QObject* parent = nullptr);

    // What the actions do, and the notice for a pair the server did not take.
    std::function<void(const NoticeTexts&)> showNotice;
    std::function<void()> showList;
    std::function<void(const QString& url)> openLink;

    // A tick starts: the count starts again, and the server is asked anew
    // whether it is there (answered while the tick loads).
    void TickBegins();
    // Sends the fold when pairs were held back.
    void TickEnds();
    // True when the pair went to the server; false when no server answers,
    // and the caller shows the notice instead.
    bool Tell(const NoticeTexts& pair, const std::string& trackerAddress);

    int Folded() const { return folded_; }

private:
    void ActionInvoked(uint64_t token, const QString& actionKey);
    void Failed(uint64_t token);

    DesktopNotifications& client_;
    int toldThisTick_ = 0;
    int folded_ = 0;
    struct Sent
    {
        NoticeTexts pair;
        QString bugUrl;
        bool fold = false;
    };
    std::map<uint64_t, Sent> sent_;
};
