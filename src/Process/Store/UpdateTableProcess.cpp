/*
 * Runs a table update as a small state machine: start the download, wait for it, then check its
 * result and rescan. The step is kept in m_Step between OnWork calls, and returning true ends the
 * process.
 */
#include "Process/Store/UpdateTableProcess.h"

#include "Process/Store/TableRescan.h"

cStoreUpdateTableProcess::cStoreUpdateTableProcess(int tableContextId) : cKORUpdateTableProcess(tableContextId) {}

cKORUpdateTableProcess* cStoreUpdateTableProcess::Make(int tableContextId)
{
    return new cStoreUpdateTableProcess(tableContextId);
}

bool cStoreUpdateTableProcess::OnWork(double)
{
    switch (m_Step) {
    case StepDownload: {
        cZoruzozDownloadTableProcess::sParams params;
        params.m_tableContextID = m_TableContextId;
        params.m_showTableName = true;
        params.m_showProgress = true;
        // The download skips its own refresh because StepCheck calls Rescan once afterwards.
        params.m_noCatalogueRefresh = true;
        m_Download = PlatformLib::PPtr<cZoruzozDownloadTableProcess>(cZoruzozDownloadTableProcess::Create(params));
        WaitForProcess(PlatformLib::ProcessReference(m_Download.Get()), PlatformLib::eSubProcessFinishTask::None,
                       PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                       PlatformLib::eProcessState::Finished);
        m_Step = StepCheck;
        return false;
    }
    case StepCheck: {
        // Read before m_Download is released below; a missing download counts as failed too.
        const bool failed = HasError() || !m_Download || m_Download->HasError();
        // An error already set on this process is kept and not overwritten by the download's.
        if (m_Download && m_Download->HasError() && !HasError())
            SetError(m_Download->GetErrorCode());
        m_Download = PlatformLib::PPtr<cZoruzozDownloadTableProcess>();
        if (failed)
            return true;
        StoreTables::Rescan();
        m_Step = StepEnd;
        return false;
    }
    // StepEnd lands here, one update after the rescan.
    default:
        return true;
    }
}
