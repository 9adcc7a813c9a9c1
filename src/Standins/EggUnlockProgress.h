#pragma once
// Stand-in of the game object's unlock-progress handler until the meta
// game exists: what reward a table's completed progress earns (the next
// locked table's context id 1 to 3, -50 for buy-in tokens once every table
// is unlocked, 0 for none) and the claim of it. A token claim answers the
// grant process that the test or the caller put in m_NextClaim; a table
// claim takes effect at once and answers null. Calls are counted.
// It also answers the progress of each table that a test gave it.
#include <vector>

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

    // --- the progress of a table (per context id): completion bits (bit 0
    // the cumulative step, bit 1 the one-game step, bit 2 the one-ball
    // step), the targets and the cumulative score gathered. A table without
    // progress answers 0 for each.
    struct sTableProgress {
        int m_Bits = 0;
        long long m_RequiredCumulative = 0;
        long long m_Cumulative = 0;
        long long m_RequiredOneGame = 0;
        long long m_RequiredOneBall = 0;
    };
    int GetTableEggUnlockProgress(int tableId) const;
    long long GetRequiredComulativeScore(int tableId) const;
    long long GetComulativEggProgress(int tableId) const;
    long long GetRequiredOneGameScore(int tableId) const;
    long long GetRequiredOneBallScore(int tableId) const;
    // Tests: the table's progress (replaces an earlier one); all forgotten.
    void SetProgressForTest(int tableId, const sTableProgress& progress);
    void ClearProgressForTest();

private:
    const sTableProgress* FindProgress(int tableId) const;
    struct sEntry {
        int m_Table;
        sTableProgress m_Progress;
    };
    std::vector<sEntry> m_Progress;
};

// The game object's handler.
cKOREggUnlockProgressHandler& EggUnlockProgressHandler();
