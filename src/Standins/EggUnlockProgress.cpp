#include "Standins/EggUnlockProgress.h"

PlatformLib::PPtr<PlatformLib::Process> cKOREggUnlockProgressHandler::ClaimReward(int tableId, int reward)
{
    ++m_ClaimCount;
    m_LastClaimTable = tableId;
    m_LastClaimReward = reward;
    // A claim already running, no reward or a table reward: nothing to wait for.
    if (reward != TokenReward)
        return PlatformLib::PPtr<PlatformLib::Process>();
    PlatformLib::PPtr<PlatformLib::Process> claim = m_NextClaim;
    m_NextClaim = PlatformLib::PPtr<PlatformLib::Process>();
    return claim;
}

int cKOREggUnlockProgressHandler::GetAvailableReward(int) const { return m_AvailableReward; }

cKOREggUnlockProgressHandler& EggUnlockProgressHandler()
{
    static cKOREggUnlockProgressHandler handler;
    return handler;
}
