#pragma once
// The game object's table-unlock progress handler as the lower libraries
// call it (the unlock-progress pane, the reward layer, the table rotation,
// the unlock meta game). The meta-game's handler installs itself behind it
// at start-up; until then, and in the lower libraries' own tests, it answers
// from the values below: no progress, no reward, and a token claim answers
// the process put in m_NextClaim. Main thread only.
#include <vector>

#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"

class cKOREggUnlockProgressHandler {
public:
    static constexpr int TokenReward = -50;

    // The installed handler, else the one answering from its values.
    static cKOREggUnlockProgressHandler* Get();
    // Null: the values' answers again.
    static void Install(cKOREggUnlockProgressHandler* handler);

    cKOREggUnlockProgressHandler() = default;
    virtual ~cKOREggUnlockProgressHandler();

    // The process that carries the claim (a save or a token grant), or null.
    virtual PlatformLib::PPtr<PlatformLib::Process> ClaimReward(int tableId, int reward);
    // 0: none; else the context id of the table it unlocks, or TokenReward.
    virtual int GetAvailableReward(int tableId) const;
    // The table's state bits: 0x01, 0x02, 0x04 the three steps, 0x40 a
    // reward waits, 0x80 unlocked.
    virtual int GetTableEggUnlockProgress(int tableId) const;
    virtual long long GetRequiredComulativeScore(int tableId) const;
    virtual long long GetComulativEggProgress(int tableId) const;
    virtual long long GetRequiredOneGameScore(int tableId) const;
    virtual long long GetRequiredOneBallScore(int tableId) const;
    // A visible sync with the game server (the carousel's table selection);
    // the process or null.
    virtual PlatformLib::PPtr<PlatformLib::Process> ValidateProgress();
    // Whether the progress has been checked with the game server this run
    // (the carousel validates first otherwise).
    virtual bool IsProgressValidated() const { return m_ProgressValidated; }
    // What a single game on a table brings: its final score, each lost
    // ball's score.
    virtual void OnSingleGameEnd(int tableId, long long score);
    virtual void OnBallout(int tableId, long long ballScore);

    // The values answered while no handler is installed.
    int m_AvailableReward = 0;
    bool m_ProgressValidated = true;
    PlatformLib::PPtr<PlatformLib::Process> m_NextClaim;
    // What was asked.
    int m_ClaimCount = 0;
    int m_LastClaimTable = -1;
    int m_LastClaimReward = 0;

    // A table's progress (per context id) as the values answer it: the state
    // bits, the targets and the cumulative score gathered. A table without
    // one answers 0 for each.
    struct sTableProgress {
        int m_Bits = 0;
        long long m_RequiredCumulative = 0;
        long long m_Cumulative = 0;
        long long m_RequiredOneGame = 0;
        long long m_RequiredOneBall = 0;
    };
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

// The installed handler, else the one answering from its values.
cKOREggUnlockProgressHandler& EggUnlockProgressHandler();
