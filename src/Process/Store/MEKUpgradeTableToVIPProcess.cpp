/*
 * Makes a list of tables owned, one per frame, and then refreshes the catalogue. OnWork hands each
 * frame to DoJob, which keeps its place in a step number and a list index. The factory must set
 * that step to 0, because a fresh object holds -1, which DoJob treats as impossible.
 */
#include "Process/Store/MEKUpgradeTableToVIPProcess.h"

#include <algorithm>

#include "Process/Store/TableRescan.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/log.h"
#include "table_info_holder.h"

extern Qv::Log log_store;

cMEKUpgradeTableToVIPProcessBase::cMEKUpgradeTableToVIPProcessBase()
    : PlatformLib::Process(Qv::PureString("cMEKUpgradeToVIPProcess"), true)
{
}

PlatformLib::PPtr<cMEKUpgradeTableToVIPProcessBase> cMEKUpgradeTableToVIPProcessBase::CreateVIPTableProcess(
    const Qv::DynamicArray<int>& tables)
{
    PlatformLib::PPtr<cMEKUpgradeTableToVIPProcessBase> process(new cMEKUpgradeTableToVIPProcess());
    process->m_Step = 0;
    process->m_NextIndex = 0;
    // Keeps the first of each id: 3, 5, 3 becomes 3, 5, which takes four frames.
    for (int table : tables)
        if (std::find(process->m_Tables.begin(), process->m_Tables.end(), table) == process->m_Tables.end())
            process->m_Tables.add(table);
    return process;
}

bool cMEKUpgradeTableToVIPProcessBase::DoJob()
{
    switch (m_Step) {
    case 0:
        if (m_NextIndex < m_Tables.getCount()) {
            const Qv::SharedPointer<cTableInfoBase> entry =
                gTableInfoHolder.FindTableInfoPtrByContextID(m_Tables[m_NextIndex]);
            if (entry) {
                entry->owned = true;
                if (Qv::fileSystem)
                    Qv::fileSystem->closeCached();
            }
            // Advances for an unknown id too; otherwise the upgrade would stay on it forever.
            ++m_NextIndex;
            return false;
        }
        m_Step = 1;
        return false;
    case 1:
        // The rescan comes before the event, so that listeners read the refreshed catalogue.
        StoreTables::Rescan();
        gTableInfoHolder.tablesChanged.Trigger();
        return true;
    default:
        log_store.log_(Qv::LogError, "store: the VIP upgrade's step %n cannot occur; it ends", Qv::fs32(m_Step));
        return true;
    }
}

bool cMEKUpgradeTableToVIPProcess::OnWork(double)
{
    return DoJob();
}
