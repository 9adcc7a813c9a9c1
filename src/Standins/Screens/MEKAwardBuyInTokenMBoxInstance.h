#pragma once
// Stand-in of the award pop-up "AwardBoosterScreen" until the product's
// screens bring their own: a standard message box on the standard layer
// with the one button "MBOK" (type 0), so collecting the award answers 0
// and closing it without a choice answers 6, as the real pop-up does. It
// records what it shows. Main thread only.
#include "TOV_GUI/GUIDefaultMsgBoxInstance.h"
#include "base/embeddedstring.h"

class cMEKAwardBuyInTokenMBoxInstance : public cGUIDefaultMsgBoxInstance {
public:
    static constexpr const char* ScreenName = "AwardBoosterScreen";

    // An award of amount boosters of the code.
    cMEKAwardBuyInTokenMBoxInstance(const Qv::PureString& code, int amount);
    ~cMEKAwardBuyInTokenMBoxInstance() override;

    // A deep-link reward shows its own title.
    void SetDeepLinkReward(bool deepLink) { m_DeepLinkReward = deepLink; }
    bool IsDeepLinkReward() const { return m_DeepLinkReward; }
    const Qv::PureString GetCode() const { return m_Code.view(); }
    int GetAmount() const { return m_Amount; }

private:
    Qv::EmbeddedString<32> m_Code;
    int m_Amount;
    bool m_DeepLinkReward = false;
};
