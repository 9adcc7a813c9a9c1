#pragma once
// The token award's message-box instance: it asks the popup layer for the
// screen "AwardBoosterScreen" (activation value 128, priority 0, so it goes
// before the other popups) on channel 0 and carries the award to it: the
// token count, the booster's code (at most 32 characters, longer ones are
// cut) and whether it is a deep-link reward. The popup closes with 0 when
// the player collects the tokens.
//
// The product's screens install the popup at start-up (InstallPopup). A
// program without them, such as the meta-game's own tests, shows the award
// as a standard message box instead: the text of the screen's name, and
// "MBOK" (0) to collect it. Each instance records
// "cMEKAwardBuyInTokenMBoxInstance <code> <count>" (PlatformLib::ReportCall).
// Main thread only.
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "base/embeddedstring.h"

class cMEKAwardBuyInTokenMBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    static constexpr const char* ScreenName = "AwardBoosterScreen";
    static constexpr int ActivationValue = 128;
    static constexpr Qv::s8 BoxPriority = 0;
    static constexpr int CodeCapacity = 32;

    // An award of count tokens of the booster with the code.
    cMEKAwardBuyInTokenMBoxInstance(const Qv::PureString& code, int count);
    ~cMEKAwardBuyInTokenMBoxInstance() override;

    // A deep-link reward shows its own title.
    void SetDeepLinkReward(bool deepLink) { m_DeepLinkReward = deepLink ? 1 : 0; }
    bool IsDeepLinkReward() const { return m_DeepLinkReward != 0; }
    const Qv::PureString GetCode() const { return m_Code.view(); }
    int GetAmount() const { return m_TokenCount; }

    // The product's popup shows the instances made from now on (false:
    // the standard message box again).
    static void InstallPopup(bool installed);
    static bool IsPopupInstalled();

    Qv::s32 m_TokenCount;
    Qv::EmbeddedString<CodeCapacity> m_Code;
    Qv::u8 m_DeepLinkReward = 0;
};
