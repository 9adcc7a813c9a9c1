#pragma once
// The booster purchase popup ("PurchaseBoosterScreen" on the popup layer):
// one booster's default pack for its store price. The popup starts the
// purchase itself; a quiet instance closes at once and lets it run on.
#include "Process/MEK/MEKBuyBoosterProcess.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"

class cMEKBuyBoosterMBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    static constexpr const char* ScreenName = "PurchaseBoosterScreen";
    static constexpr int ActivationValue = 128;
    static constexpr Qv::s8 BoxPriority = 10;

    cMEKBuyBoosterMBoxInstance(int boosterIndex, bool quiet);

    void SetBuyBoosterProcess(const PlatformLib::PPtr<cMEKBuyBoosterProcess>& process) { m_Purchase = process; }

    Qv::u8 m_Quiet;
    Qv::s32 m_BoosterIndex;
    PlatformLib::PPtr<cMEKBuyBoosterProcess> m_Purchase;
};
