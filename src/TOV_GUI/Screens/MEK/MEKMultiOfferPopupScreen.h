#pragma once
// The multi-offer popup ("MultiOfferScreen" on the popup layer): up to four
// offers for one booster, side by side in landscape and stacked in portrait.
// Its instance carries everything that must survive a pre-emption by a more
// urgent box on the same channel, so the popup carries on where it was.
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBuyBoosterProcess.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "Process/Store/GetPriceOfSKUProcess.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"

class cMEKMultiOfferMBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    static constexpr const char* ScreenName = "MultiOfferScreen";
    static constexpr int ActivationValue = 128;
    static constexpr Qv::s8 BoxPriority = 10;

    cMEKMultiOfferMBoxInstance(const cKOROnlineConfig::sOfferList& offers, int timer, bool quiet);

    Qv::u8 m_Quiet;
    cKOROnlineConfig::sOfferList m_OfferList;
    PlatformLib::PPtr<cQPGetPriceOfSKUProcess> m_PriceLookup;
    PlatformLib::PPtr<cMEKBuyBoosterProcess> m_Purchase;
    Qv::s32 m_SelectedOffer = -1;
    Qv::s32 m_State = 0;
    float m_AnimPosition = -1.0f;
    float m_RemainingTime;
    Qv::u8 m_TimerOn;
};
