/*
 * Works in two passes: the first step parks this process behind m_Flow, and the step after the
 * wait takes over the error code and ends.
 */
#include "TOV_GUI/Screens/StoreFlowProcess.h"

cStoreFlowProcess::cStoreFlowProcess(const Qv::PureString& name, bool registerNow)
    : PlatformLib::Process(name, registerNow)
{
}

bool cStoreFlowProcess::OnWork(double)
{
    if (!m_Flow)
        return OnWorkWithoutStore();
    // A flow that has ended already is not waited for; m_Waited keeps a later step from asking for
    // the wait again.
    if (!m_Waited && !m_Flow->IsEnded()) {
        m_Waited = true;
        WaitForProcess(PlatformLib::ProcessReference(m_Flow.Get()), PlatformLib::eSubProcessFinishTask::None,
                       PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                       PlatformLib::eProcessState::Finished);
        return false;
    }
    if (m_Flow->HasError())
        SetError(m_Flow->GetErrorCode());
    return true;
}

bool cStoreFlowProcess::OnCancel(double)
{
    if (m_Flow && !m_Flow->IsEnded())
        m_Flow->Cancel();
    return true;
}
