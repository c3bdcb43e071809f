#pragma once

#include <string>

// One new recommendation as the user is told of it. The first five texts are
// those of the notice's fields; the rest is for the other ways of telling.
struct NoticeTexts
{
    std::string handlerName;
    std::string handlerEmail;
    std::string ownBugId;
    std::string recommendedBugId;
    std::string percentText;
    // The recommended bug's summary as the tracker holds it; empty when the
    // bug is gone or it could not be read. Never logged.
    std::string summary = {};
    // The similarity and the threshold it was judged by.
    double similarity = 0.0;
    double threshold = 0.0;
    // The recommended bug is the user's too: there is nobody else to be in
    // touch with, and the pair is told in one direction only.
    bool alsoYours = false;
};

// What the scan tells the window while it works. The scan decides what to
// tell and when; the window decides how it looks.
class ScanListener
{
public:
    virtual ~ScanListener() = default;

    // A recommendation is being made: the tray icon starts moving.
    virtual void StartAnimation() = 0;
    // The tray icon stops and shows its resting image again.
    virtual void StopAnimation() = 0;
    // Tells the user about one logged recommendation and returns when the
    // user has closed the notice. Ids come as decimal text, the similarity as
    // its percentage text.
    virtual void ShowNotice(const std::string& handlerName, const std::string& handlerEmail,
                            const std::string& ownBugId, const std::string& recommendedBugId,
                            const std::string& percentText) = 0;
    // The log has grown: the list of recommendations is read again.
    // The same with everything the scan knows of the pair; the scan calls
    // this one. A listener that shows no more than the five texts leaves it.
    virtual void ShowRecommendation(const NoticeTexts& notice)
    {
        ShowNotice(notice.handlerName, notice.handlerEmail, notice.ownBugId,
                   notice.recommendedBugId, notice.percentText);
    }
    virtual void RefreshList() = 0;
    // True once the program is ending (Exit chosen while a notice was open):
    // the scan then stops instead of logging pairs nobody will be shown.
    virtual bool Ending() const { return false; }
    // A tick starts telling, and has ended (normally or by a failure; not
    // when it is stopped because the program ends).
    virtual void TickBegins() {}
    virtual void TickEnds() {}
};
