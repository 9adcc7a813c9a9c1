#pragma once
// Stand-in of the handler base of the menu screens, until the real one
// lands: what the screen layers' handlers ask of a screen. "OnlineStateRequired"
// (bool, false): the screen is only for a player who is online. The default
// home and back actions and the reaction to a resolution change do nothing
// here; screens override them.
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Screens/ZIR2/OrientedScreen.h"

class cDelayedActivationScreen : public cOrientedScreenHandler {
    RTI_DECLARE_CLASS(cDelayedActivationScreen)
public:
    cDelayedActivationScreen() = default;

    virtual void OnDefaultHome() {}
    virtual void OnDefaultBack() {}
    virtual void OnResolutionChanged() {}
    bool IsOnlineStateRequired() const { return m_OnlineStateRequired; }

    bool m_OnlineStateRequired = false;
};
