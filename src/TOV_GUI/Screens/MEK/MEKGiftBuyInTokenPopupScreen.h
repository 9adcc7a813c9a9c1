#pragma once
// The token gift popup ("GiftBoosterScreen" on the popup layer): a fixed
// gift text, the buy-in token's picture and the number of tokens of its
// cMEKGiftBuyInTokenMBoxInstance, closed with 0 on Collect. Back behaves as
// on the award popup (see MEKAwardBuyInTokenPopupScreen.h).
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/MEK/MEKAwardBuyInTokenPopupScreen.h"
#include "base/embeddedstring.h"

class cMEKGiftBuyInTokenMBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    static constexpr const char* ScreenName = "GiftBoosterScreen";
    static constexpr int ActivationValue = 128;
    static constexpr Qv::s8 BoxPriority = 0;

    // A gift of count tokens; the popup shows the buy-in token whatever
    // the code.
    explicit cMEKGiftBuyInTokenMBoxInstance(int count, const Qv::PureString& code = Qv::PureString("buyin"));

    Qv::s32 m_TokenCount;
    Qv::EmbeddedString<cMEKAwardBuyInTokenMBoxInstance::CodeCapacity> m_Code;
};

class cMEKGiftBuyInTokenPopupScreen : public cMEKTokenPopupScreenBase {
    RTI_DECLARE_CLASS(cMEKGiftBuyInTokenPopupScreen)
public:
    void StartActivation() override;
};
