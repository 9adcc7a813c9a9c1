#pragma once
// The message-box instance of the social-account link warning popup
// ("FacebookLinkWarningPopupScreen"): it warns a player whose game account
// is not linked to the social network before a booster purchase. It asks
// the popup layer for the screen on channel 0 with the activation value
// 128 and the box priority 5 (served before the booster and offer popups).
// Its result byte follows the message-box convention: -1 (255) while
// shown, 7 while pre-empted, 6 once the popup has closed.
//
// The popup that fills it is the product's
// cMEKFacebookLinkWarningPopupScreen, bound by the GUI configuration; it
// keeps the profile's skip-warning setting. A program without that binding
// (the libraries' own tests) ends the box at once with 6, which lets the
// purchase go on. Each creation records "cMEKFacebookLinkWarningMBoxInstance"
// (PlatformLib::ReportCall). Main thread only.
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"

class cMEKFacebookLinkWarningMBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    static constexpr const char* ScreenName = "FacebookLinkWarningPopupScreen";
    static constexpr int ActivationValue = 128;
    // Lower values are served first.
    static constexpr Qv::s8 BoxPriority = 5;

    cMEKFacebookLinkWarningMBoxInstance();
    ~cMEKFacebookLinkWarningMBoxInstance() override;
};
