/*
 * Deletes table packages with small state machines in which each OnWork call handles one step. The
 * two outer processes choose a table, start the deletion step through
 * cDeleteTableInternalProcess::Create, wait until it has finished, and then rescan the packages
 * and validate the table list. DownloadedPackageOf guards the removal twice: when the table is
 * chosen and again just before the file goes. The deletion step reports no result, so the steps
 * after it run whether or not the file could be removed.
 */
#include "Process/Store/DeleteTableProcesses.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "Process/Store/MEKUpgradeTableToVIPProcess.h"
#include "Process/Store/TableRescan.h"
#include "_linux/PhoneStore.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "base/filesystem.h"
#include "base/log.h"
#include "base/stdstring.h"
#include "platform_glue.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "table_path.h"

extern Qv::Log log_store;

namespace {

// Holds the waiter until the child reaches Finished. Callers set m_Step as well as starting the
// wait, so the waiter's next OnWork runs the step that follows the child.
void WaitForStepEnd(PlatformLib::Process& waiter, PlatformLib::Process* child)
{
    waiter.WaitForProcess(PlatformLib::ProcessReference(child), PlatformLib::eSubProcessFinishTask::None,
                          PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                          PlatformLib::eProcessState::Finished);
}

} // namespace

bool StoreTables::DownloadedPackageOf(const cTableInfoBase& entry, Qv::String& path)
{
    // Emptied before any test, so a false result never leaves an old path with the caller.
    path.clear();
    if (!entry.hasLocalData)
        return false;
    const Qv::String package = tablePackageFileOf(entry.GetDataPath());
    if (package.isEmpty())
        return false;
    // Normalised as text only, without touching the disk: "/lib/x/../A.qvp" becomes "/lib/A.qvp",
    // so detours in the path do not upset the comparison below.
    const std::filesystem::path file = std::filesystem::path(Qv::stdString(package)).lexically_normal();
    const std::string name = file.filename().string();
    Qv::String expected;
    // The bare file name is joined to the library folder and must give the same path again. With
    // the library at "/lib", "/lib/A.qvp" matches, while "/lib/sub/A.qvp" is rebuilt as
    // "/lib/A.qvp" and refused.
    if (!joinPackageFilePath(getLibraryPath(), PhoneStore::AsPure(name), expected) || Qv::stdString(expected) != file.string())
        return false;
    path = expected;
    return true;
}

// --- the deletion the player confirms

cStoreDeleteTableProcess::cStoreDeleteTableProcess(int tableContextId) : cDeleteTableProcess(tableContextId) {}

cStoreDeleteTableProcess::~cStoreDeleteTableProcess()
{
    // Covers a process that is destroyed before StepEnd, which would otherwise leave its boxes on
    // screen.
    CloseBoxes();
}

cDeleteTableProcess* cStoreDeleteTableProcess::Make(int tableContextId)
{
    return new cStoreDeleteTableProcess(tableContextId);
}

// Runs from StepEnd and again from the destructor; resetting each pointer makes the second call do
// nothing.
void cStoreDeleteTableProcess::CloseBoxes()
{
    if (m_ConfirmBox) {
        m_ConfirmBox->Invalidate(false);
        m_ConfirmBox = PlatformLib::PPtr<cGUIMsgBoxProcess>();
    }
    if (m_WaitBox) {
        m_WaitBox->Invalidate(false);
        m_WaitBox = PlatformLib::PPtr<cGUIWaitMsgBoxProcess>();
    }
}

bool cStoreDeleteTableProcess::OnWork(double)
{
    switch (m_Step) {
    case StepCheck: {
        Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableContextId);
        if (!entry || !entry->IsStartable() || entry->IsFreeTable())
            return true;
        // From here entry is the active skin. The tests are repeated because the skin can be
        // absent, not startable or free even when its base table passed.
        if (entry->IsBaseTable()) {
            entry = entry->GetActiveSkin();
            if (!entry || !entry->IsStartable() || entry->IsFreeTable())
                return true;
        }
        // A table that came with the application is no download: nothing to
        // ask about.
        Qv::String package;
        if (!StoreTables::DownloadedPackageOf(*entry, package))
            return true;
        // For a base table this is the skin's id, while m_TableContextId still names the base, so
        // the deletion has to use this one.
        m_ChosenContextId = entry->contextId;
        m_FileName = entry->GetFileName(false);
        m_FileName += Qv::PureString(".qvp");
        m_ConfirmBox = PlatformLib::PPtr<cGUIMsgBoxProcess>(
            new cGUIMsgBoxProcess(Qv::PureString("AYS_DELETE_TABLE"), 0, 1, 0));
        // The second argument is the result that StepAnswer reads: 0 deletes, 1 declines.
        m_ConfirmBox->AddFunction(Qv::PureString("DELETE_TABLE"), 0);
        m_ConfirmBox->AddFunction(Qv::PureString("GUI_NO"), 1);
        m_Step = StepAnswer;
        return false;
    }
    case StepAnswer: {
        const cGUIDefaultMsgBoxInstance* instance = m_ConfirmBox ? m_ConfirmBox->GetInstance() : nullptr;
        // An open box without an answer keeps the process in this step, and the next OnWork asks
        // again.
        if (!instance || !m_ConfirmBox->IsCloseEventValid()) {
            // A box that went without a choice is no confirmation.
            if (!m_ConfirmBox || m_ConfirmBox->IsEnded())
                m_Step = StepEnd;
            return false;
        }
        // Anything but 0 ends without deleting, so only the "DELETE_TABLE" choice goes further.
        if (instance->m_Result != 0) {
            m_Step = StepEnd;
            return false;
        }
        m_WaitBox = PlatformLib::PPtr<cGUIWaitMsgBoxProcess>(
            new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), 1.0f, 0, 10, 0));
        // The cancel button gets an empty function, so pressing it calls nothing in this process
        // and the deletion still runs.
        m_WaitBox->SetCancelable(Qv::PureString("MBCANCEL"), cGUIWaitMsgBoxProcess::Function());
        m_Step = StepDeleted;
        WaitForStepEnd(*this, cDeleteTableInternalProcess::Create(m_ChosenContextId, m_FileName));
        return false;
    }
    case StepDeleted:
        // The rescan comes first so that the validation works on the package list as it is after
        // the removal. The wait box stays up through both, as it is closed only in the next step.
        StoreTables::Rescan();
        gTableInfoHolder.ValidateTables();
        m_Step = StepEnd;
        return false;
    default:
        CloseBoxes();
        return true;
    }
}

// --- the deletion step

cDeleteTableInternalProcess::cDeleteTableInternalProcess(const Qv::PureString& packageFileName)
    : PlatformLib::Process(Qv::PureString("cDeleteTableInternalProcess"), true), m_FileName(packageFileName)
{
}

cDeleteTableInternalProcess* cDeleteTableInternalProcess::Create(int tableContextId,
                                                                 const Qv::PureString& packageFileName)
{
    return new ciOSDeleteTableProcess(tableContextId, packageFileName);
}

ciOSDeleteTableProcess::ciOSDeleteTableProcess(int tableContextId, const Qv::PureString& packageFileName)
    : cDeleteTableInternalProcess(packageFileName), m_TableContextId(tableContextId)
{
}

bool ciOSDeleteTableProcess::OnWork(double)
{
    // Looked up again by id, because the table list may have changed since the table was chosen.
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableContextId);
    if (!entry)
        return true;
    Qv::String path;
    // The path is worked out afresh from the entry; m_FileName plays no part in deciding which
    // file is removed.
    if (!StoreTables::DownloadedPackageOf(*entry, path)) {
        log_store.log_(Qv::LogWarning, "table %n: its package \"%n\" is not a download of the Library folder; left in place",
                       Qv::fs32(m_TableContextId), entry->GetDataPath());
        return true;
    }
    // No cached stream may keep the package open while it goes.
    if (Qv::fileSystem)
        Qv::fileSystem->closeCached();
    std::error_code error;
    // remove also returns false when the file is already gone, but then error stays clear and
    // nothing is logged.
    if (!std::filesystem::remove(std::filesystem::path(Qv::stdString(path)), error) && error) {
        const std::string reason = Qv::stdString(path) + ": " + error.message();
        log_store.log_(Qv::LogWarning, "table %n: cannot remove its package %n", Qv::fs32(m_TableContextId),
                       PhoneStore::AsPure(reason));
    }
    return true;
}

// --- the start-up removal of a downloaded copy

cDeleteCinderTableProcess::cDeleteCinderTableProcess(int tableContextId)
    : PlatformLib::Process(Qv::PureString("cDeleteCinderTableProcess"), true), m_TableContextId(tableContextId)
{
}

bool cDeleteCinderTableProcess::OnWork(double)
{
    // The step numbers do not follow the running order: a downloaded copy goes 0, 2, 1, 3, and any
    // other known table goes 0, 1, 3.
    switch (m_Step) {
    case StepCheck: {
        const Qv::SharedPointer<cTableInfoBase> entry =
            gTableInfoHolder.FindTableInfoPtrByContextID(m_TableContextId);
        if (!entry)
            return true;
        Qv::String path;
        // Only a downloaded copy goes and earns the upgrade; a table that
        // came with the application is no copy.
        if (!entry->IsStartable() || !StoreTables::DownloadedPackageOf(*entry, path)) {
            m_Step = StepFlag;
            return false;
        }
        m_FileName = entry->GetFileName(true);
        m_VIPWanted = true;
        // The upgrade waits for the deletion step to finish, so the two never run side by side.
        m_Step = StepUpgrade;
        WaitForStepEnd(*this, cDeleteTableInternalProcess::Create(m_TableContextId, m_FileName));
        return false;
    }
    case StepUpgrade:
        if (m_VIPWanted) {
            Qv::DynamicArray<int> tables;
            tables.add(m_TableContextId);
            const PlatformLib::PPtr<cMEKUpgradeTableToVIPProcessBase> upgrade =
                cMEKUpgradeTableToVIPProcessBase::CreateVIPTableProcess(tables);
            WaitForStepEnd(*this, upgrade.Get());
        }
        m_Step = StepFlag;
        return false;
    case StepFlag:
        // Set before the rescan below, so that this scan already reads the application's own
        // folder. On the path with a downloaded copy, the deletion step has finished by now.
        gReadCinderTableInfo = true;
        m_Step = StepEnd;
        StoreTables::Rescan();
        gTableInfoHolder.ValidateTables();
        return false;
    default:
        return true;
    }
}
