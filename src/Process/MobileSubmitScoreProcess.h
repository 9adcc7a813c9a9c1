#pragma once
// The submission of the pending scores to our game server and the platform
// game centre. It works on a snapshot of the profile's score list taken in
// its first update and delivers one entry at a time: the entry is merged
// into the friends' boards, then a game-centre report (an entry marked 16,
// while a game-centre player is signed in) and a game-server set-score
// (marked 1) run side by side; when both have
// ended, the marks of every service that took the entry are cleared in the
// profile's list (an entry without marks leaves it; a higher score that
// arrived meanwhile stays as it is) and the profile is saved by its
// throttle. A failed service keeps its mark for the next submission; there
// is no time-out and no retry within one submission. Main thread only.
#include "Process/SubmitScoreProcess.h"
#include "base/dynamicarray.h"
#include "score_list.h"

class cMobileSubmitScoreProcess : public cSubmitScoreProcess {
public:
    // Service marks of a pending entry.
    enum : unsigned int { ServiceGameServer = 1u, ServiceUnused = 2u, ServiceGameCenter = 16u };
    enum eStep : int { StepSnapshot = 0, StepStartEntry = 1, StepWaitEntry = 2 };

    cMobileSubmitScoreProcess() = default;

    // What cSubmitScoreProcess::Create makes once the scores library started.
    static PlatformLib::PPtr<PlatformLib::Process> Make();

    bool OnWork(double dt) override;
    bool OnStop(double dt) override;

    int GetStep() const { return m_Step; }
    int GetIndex() const { return m_Index; }
    const Qv::DynamicArray<sScoreListEntry>& GetSnapshot() const { return m_Snapshot; }
    // The service processes of the entry being delivered and their marks.
    const Qv::DynamicArray<PlatformLib::RCOReference<PlatformLib::Process>>& GetSubProcesses() const
    {
        return m_SubProcesses;
    }
    const Qv::DynamicArray<unsigned int>& GetSubServices() const { return m_SubServices; }

private:
    // Starts the services of the entry at the index; false when the
    // snapshot is exhausted.
    bool StartEntry();
    // True once every service of the entry has ended; then its marks are
    // cleared.
    bool FinishEntry();

    int m_Step = StepSnapshot;
    int m_LeaderboardId = 0;
    long long m_Score = 0;
    Qv::u64 m_Owner = 0;
    int m_Index = 0;
    unsigned int m_Handled = 0;
    Qv::DynamicArray<sScoreListEntry> m_Snapshot;
    Qv::DynamicArray<PlatformLib::RCOReference<PlatformLib::Process>> m_SubProcesses;
    Qv::DynamicArray<unsigned int> m_SubServices;
};
