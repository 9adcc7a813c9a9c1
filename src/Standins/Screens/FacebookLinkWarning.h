#pragma once
// The message-box instance of the social-account link warning pop-up
// ("FacebookLinkWarningPopupScreen"): it warns that purchases are not tied to
// a social-network account; its button closes it with result 6 and its
// check box sets or clears the profile's flag that hides the warning.
//
// Until the pop-up screen lands no layer shows it: opened on a channel it
// closes at once with result 6, and the check box takes the scripted choice
// (none by default). Each creation records
// "cMEKFacebookLinkWarningMBoxInstance" (Standins::recordCall).
#include "TOV_GUI/GUIMsgBoxHandler.h"

class cMEKFacebookLinkWarningMBoxInstance : public cGUIMsgBoxInstance {
public:
    cMEKFacebookLinkWarningMBoxInstance();
    ~cMEKFacebookLinkWarningMBoxInstance() override;

    // Tests: the check box's state the next warnings leave (-1: untouched,
    // 0 cleared, 1 set: do not show again).
    static void ScriptDoNotShowAgain(int choice);
};
