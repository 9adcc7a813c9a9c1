#pragma once
// Stand-in of the game object's unlock-progress handler until the meta
// game exists: what reward a table's completed progress earns (the next
// locked table's context id 1 to 3, -50 for buy-in tokens once every table
// is unlocked, 0 for none) and the claim of it. A token claim answers the
// grant process that the test or the caller put in m_NextClaim; a table
// claim takes effect at once and answers null. Calls are counted.
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"

class cKOREggUnlockProgressHandler {
public:
    static constexpr int TokenReward = -50;

    // The process of a token grant, or null (nothing to wait for).
    PlatformLib::PPtr<PlatformLib::Process> ClaimReward(int tableId, int reward);
    int GetAvailableReward(int tableId) const;

    // The answers.
    int m_AvailableReward = 0;
    PlatformLib::PPtr<PlatformLib::Process> m_NextClaim;
    // What was asked.
    int m_ClaimCount = 0;
    int m_LastClaimTable = -1;
    int m_LastClaimReward = 0;
};

// The game object's handler.
cKOREggUnlockProgressHandler& EggUnlockProgressHandler();
