#include "Standins/ProfileEvents.h"

namespace {

int s_profileChanged = 0;

} // namespace

void cProfileChangedLiteEvent::Trigger()
{
    ++s_profileChanged;
}

int cProfileChangedLiteEvent::GetTriggerCount()
{
    return s_profileChanged;
}

cAdSystemManager& cAdSystemManager::Get()
{
    static cAdSystemManager manager;
    return manager;
}

void cAdSystemManager::ShowInterstitialAd(int placement)
{
    ++m_InterstitialRequests;
    m_LastPlacement = placement;
    if (!m_HoldInterstitialForTest)
        m_AdFinishedEvent.Trigger(false);
}
