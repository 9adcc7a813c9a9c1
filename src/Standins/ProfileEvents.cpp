/*
 * Records an interstitial request before firing its end event, so listeners already see the new
 * count and placement.
 */
#include "Standins/ProfileEvents.h"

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
