/*
 * Hands out one shared ad manager, falling back to a plain one that has no ads and ends each show
 * request at once with a false result, unless the interstitial hold is set.
 */
#include "ad_system.h"

namespace {

cAdSystemManager* s_Installed = nullptr;

} // namespace

cAdSystemManager& cAdSystemManager::Get()
{
    static cAdSystemManager none;
    return s_Installed ? *s_Installed : none;
}

void cAdSystemManager::Install(cAdSystemManager* manager) { s_Installed = manager; }

cAdSystemManager::~cAdSystemManager()
{
    // The check keeps the end of a manager that is not installed from removing the one that is.
    if (s_Installed == this)
        s_Installed = nullptr;
}

bool cAdSystemManager::IsInstersitialAdAvailable(int, bool) { return false; }

bool cAdSystemManager::IsRewardedAdAvailable(int, bool) { return false; }

void cAdSystemManager::ShowInterstitialAd(int placement)
{
    ++m_InterstitialRequests;
    m_LastPlacement = placement;
    if (!m_HoldInterstitialForTest)
        m_AdFinishedEvent.Trigger(false);
}

void cAdSystemManager::ShowRewardedAd(int placement)
{
    m_LastPlacement = placement;
    m_AdFinishedEvent.Trigger(false);
}
