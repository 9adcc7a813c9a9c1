#include "Process/MobileSubmitScoreProcess.h"

#include "Process/AppleGameCenterProcesses.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/QGSSubmitScoreProcess.h"
#include "_linux/LocalGameCenter.h"
#include "user_profile.h"

PlatformLib::PPtr<PlatformLib::Process> cMobileSubmitScoreProcess::Make()
{
    return PlatformLib::PPtr<PlatformLib::Process>(new cMobileSubmitScoreProcess());
}

bool cMobileSubmitScoreProcess::OnWork(double)
{
    switch (m_Step) {
    case StepSnapshot: {
        const Qv::DynamicArray<sScoreListEntry>& entries = userProfile.m_ScoreList.GetEntries();
        if (entries.getCount() == 0)
            return true;
        m_Snapshot.removeAll();
        for (Qv::s32 i = 0; i < entries.getCount(); ++i)
            m_Snapshot.add(entries[i]);
        m_Index = 0;
        m_Step = StepStartEntry;
        return !StartEntry();
    }
    case StepStartEntry:
        return !StartEntry();
    case StepWaitEntry:
        // The next entry starts in the next update.
        if (FinishEntry())
            m_Step = StepStartEntry;
        return false;
    default:
        // No other step is ever set: end rather than wait for good.
        return true;
    }
}

bool cMobileSubmitScoreProcess::StartEntry()
{
    m_Step = StepStartEntry;
    if (m_Index >= m_Snapshot.getCount())
        return false;
    m_SubProcesses.removeAll();
    m_SubServices.removeAll();
    m_Handled = 0;
    const sScoreListEntry& entry = m_Snapshot[m_Index];
    // The friends' boards show the score before any service has it.
    cZoruzozLocalScoreHolder().SetLocalScore(entry.table, entry.score, RCOReference<DataBuffer>());
    m_LeaderboardId = entry.table;
    m_Score = entry.score;
    m_Owner = entry.owner;
    // Without a game-centre player a report can only fail: the mark stays,
    // as a failed report would leave it, without a report and its warning.
    if ((entry.pending & ServiceGameCenter) && LocalGameCenter::Get().IsAuthenticated()) {
        m_SubProcesses.add(PlatformLib::RCOReference<PlatformLib::Process>(new cAppleSubmitScoreProcess(entry)));
        m_SubServices.add(ServiceGameCenter);
    }
    // No service of this product uses the mark: every delivered entry
    // clears it, so an entry whose services all failed still passes through
    // the list's removal (which keeps what failed).
    m_Handled |= ServiceUnused;
    // A score waits for the user who made it: under another signed-in user
    // it would land on that user's row.
    const bool othersScore = entry.owner != 0 && entry.owner != Qv::u64(gQANGameServer.GetUserID());
    if ((entry.pending & ServiceGameServer) && !othersScore) {
        if (gQANGameServer.IsManagedScoreboard(entry.table)) {
            m_SubProcesses.add(PlatformLib::RCOReference<PlatformLib::Process>(new cQGSSubmitScoreProcess(entry)));
            m_SubServices.add(ServiceGameServer);
        } else {
            m_Handled |= ServiceGameServer;
        }
    }
    m_Step = StepWaitEntry;
    return true;
}

bool cMobileSubmitScoreProcess::FinishEntry()
{
    for (Qv::s32 i = 0; i < m_SubProcesses.getCount(); ++i)
        if (m_SubProcesses[i]->GetState() != PlatformLib::eProcessState::Finished)
            return false;
    for (Qv::s32 i = 0; i < m_SubProcesses.getCount(); ++i)
        if (!m_SubProcesses[i]->HasError())
            m_Handled |= m_SubServices[i];
    userProfile.m_ScoreList.RemoveEntrySafe(m_LeaderboardId, m_Score, m_Handled, m_Owner);
    userProfile.write();
    ++m_Index;
    return true;
}

bool cMobileSubmitScoreProcess::OnStop(double) { return true; }
