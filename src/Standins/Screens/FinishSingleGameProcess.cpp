#include "Standins/Screens/FinishSingleGameProcess.h"

#include "Standins/Achievements.h"
#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> cZoruzozFinishSingleGameProcess::Create(int contextId,
                                                                                          Qv::s64 score,
                                                                                          int legalState, bool offline)
{
    Qv::EmbeddedString<128> text;
    text.format("cZoruzozFinishSingleGameProcess::Create %n %n %n %n", Qv::fs32(contextId), Qv::fs64(score),
                Qv::fs32(legalState), Qv::fbool(offline));
    Standins::recordCall(text);
    PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> process(
        new cZoruzozFinishSingleGameProcess(contextId, score, legalState, offline, true));
    process->Start();
    return process;
}

cZoruzozFinishSingleGameProcess::cZoruzozFinishSingleGameProcess(int contextId, Qv::s64 score, int legalState,
                                                                 bool offline, bool registerNow)
    : PlatformLib::Process(Qv::PureString("cZoruzozFinishSingleGameProcess"), registerNow),
      m_ContextId(contextId), m_LegalState(legalState), m_Offline(offline)
{
    // An invalid game keeps the table's best as it was.
    m_Counter.Init(contextId, score, legalState == 0 ? 0 : 1);
    // Without the friends' super scores there is no wizard score to show.
    const Qv::SharedPointer<FriendsLBNode> friends = FriendsLBInfoHolder::GetLBData(1, -1.0f);
    if (!friends || !friends->m_Data || friends->m_Data->m_Count == 0)
        m_Counter.m_FriendsDone = false;
}

bool cZoruzozFinishSingleGameProcess::OnWork(double)
{
    // The wizard score counts the friends' super scores: only once they
    // arrived (never offline).
    const Qv::SharedPointer<FriendsLBNode> friends = FriendsLBInfoHolder::GetLBData(1, -1.0f);
    if (friends && friends->m_Data && friends->m_Data->m_Count > 0)
        m_Counter.ValidateWizardScore();
    m_Counter.m_Done = true;
    return true;
}
