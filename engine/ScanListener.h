#pragma once

#include <string>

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
    virtual void RefreshList() = 0;
    // True once the program is ending (Exit chosen while a notice was open):
    // the scan then stops instead of logging pairs nobody will be shown.
    virtual bool Ending() const { return false; }
    // A tick starts telling, and has ended (normally or by a failure; not
    // when it is stopped because the program ends).
    virtual void TickBegins() {}
    virtual void TickEnds() {}
};
