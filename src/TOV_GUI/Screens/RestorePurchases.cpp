#include "TOV_GUI/Screens/RestorePurchases.h"

#include "Standins/StandinCalls.h"

namespace {
cKORRestorePurchasesProcess::Factory s_RestoreFactory = nullptr;
}

void cKORRestorePurchasesProcess::SetFactory(Factory factory)
{
    s_RestoreFactory = factory;
}

cKORRestorePurchasesProcess::cKORRestorePurchasesProcess()
    : PlatformLib::Process(Qv::PureString("cKORRestorePurchasesProcess"), true)
{
    Standins::recordCall(Qv::PureString("cKORRestorePurchasesProcess"));
    if (s_RestoreFactory)
        m_Restore = s_RestoreFactory();
}

bool cKORRestorePurchasesProcess::OnWork(double)
{
    if (!m_Restore)
        return true;
    if (!m_Waited && !m_Restore->IsEnded()) {
        m_Waited = true;
        WaitForProcess(PlatformLib::ProcessReference(m_Restore.Get()), PlatformLib::eSubProcessFinishTask::None,
                       PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                       PlatformLib::eProcessState::Finished);
        return false;
    }
    if (m_Restore->HasError())
        SetError(m_Restore->GetErrorCode());
    return true;
}

bool cKORRestorePurchasesProcess::OnCancel(double)
{
    if (m_Restore && !m_Restore->IsEnded())
        m_Restore->Cancel();
    return true;
}
