/*
 * Runs the restore as a step machine: a call of Step handles the current m_Step and returns false
 * to be called again or true when the restore is over. A step that starts another process sets the
 * following step first and then waits, so the next call reads the outcome. m_ScanIndex keeps the
 * place in gTableInfoHolder between calls, which lets scanning, asking and downloading take turns
 * over one walk. OnStop and OnCancel both lead to End, which closes what is still open and
 * triggers the closing event.
 */
#include "Process/MobileStore/MobileRestoreTablesProcess.h"

#include "Events/Vocabulary/SessionEvents.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"
#include "Process/Store/MobileBuyTableProcess.h"
#include "Process/ZoruzozDownloadTableProcess.h"
#include "TOV_GUI/Screens/ZIR2/Collection/TableRestore.h"
#include "net.h"
#include "table_info_holder.h"

namespace {

using PlatformLib::eProcessState;
using PlatformLib::eSubProcessFinishTask;
using PlatformLib::PPtr;

constexpr Qv::s8 RestoreTablesBoxPriority = 1;

// A sign-in is needed; a sign-in refused over the legal terms is not asked
// again.
PPtr<PlatformLib::Process> RestoreTablesConnect()
{
    cTOVConnectToQGSProcess::sConfig config;
    config.NoWaitMsgBox = false;
    config.CancelableWait = true;
    config.NoErrorMsgBox = false;
    config.NoRetry = false;
    config.UserID = ~Qv::u64(0);
    config.Silent = false;
    config.ErrorBreaksSilence = true;
    config.ConnectionLevel = 2;
    config.NoRevokedTermsPrompt = true;
    return PPtr<PlatformLib::Process>(new cTOVConnectToQGSProcess(config));
}

} // namespace

cMobileRestoreTablesStoreProcess::cMobileRestoreTablesStoreProcess()
    : cStoreRestoreProcessBase(Qv::PureString("cMobileRestoreTablesProcess"))
{
}

cMobileRestoreTablesStoreProcess::~cMobileRestoreTablesStoreProcess() = default;

PPtr<PlatformLib::Process> cMobileRestoreTablesStoreProcess::Create()
{
    return PPtr<PlatformLib::Process>(new cMobileRestoreTablesStoreProcess());
}

void cMobileRestoreTablesStoreProcess::Install()
{
    cMobileRestoreTablesProcess::SetFactory(&cMobileRestoreTablesStoreProcess::Create);
}

void cMobileRestoreTablesStoreProcess::Uninstall()
{
    // Clears the factory again, so Create is no longer reached through
    // cMobileRestoreTablesProcess.
    cMobileRestoreTablesProcess::SetFactory(nullptr);
}

bool cMobileRestoreTablesStoreProcess::Step()
{
    switch (m_Step) {
    case eConnect:
        // A failed download leads back here, so losing the internet midway ends the restore with
        // ErrorNoInternet instead of failing on table after table.
        if (!net.IsInternet()) {
            SetError(ErrorNoInternet);
            return true;
        }
        if (gQANGameServer.IsSignedIn()) {
            m_Step = eSignedIn;
            return false;
        }
        OpenWaitBox();
        // An installed connect factory takes precedence; the local configuration is the fallback.
        m_Connect = cMobileBuyTableProcess::HasConnectFactory() ? cMobileBuyTableProcess::MakeSignIn()
                                                                : RestoreTablesConnect();
        m_Step = eConnectResult;
        if (m_Connect)
            Wait(m_Connect.Get());
        return false;
    case eConnectResult:
        if (m_Connect && m_Connect->HasError()) {
            // The connection has shown its own box.
            ClearError();
            // Keeps End from putting a second box on top of the one already shown; ErrorConnect
            // still reaches the failed event as its code.
            m_ErrorBox = false;
            SetError(ErrorConnect);
        } else {
            m_Step = eSignedIn;
        }
        m_Connect = nullptr;
        return false;
    case eSignedIn:
        m_Step = eScan;
        return false;
    case eScan:
        // Only what the player owns comes back: a table merely on sale stays
        // for the store.
        for (; m_ScanIndex < gTableInfoHolder.entries.getCount(); ++m_ScanIndex) {
            const Qv::SharedPointer<cTableInfoBase>& table = gTableInfoHolder.entries[m_ScanIndex];
            if (table.get() && table->owned && !table->IsStartable() && table->state > 2) {
                // The id is stored because the download starts in a later step, when the reference
                // taken here is gone.
                m_Current = table->contextId;
                m_Step = eAsk;
                return false;
            }
        }
        if (!HasError() && !IsCanceled()) {
            auto* box = new cGUIMsgBoxProcess(Qv::PureString("DOWNLOAD_RESTORE_NOTABLE"), 0,
                                              RestoreTablesBoxPriority, 0);
            box->AddFunction(Qv::PureString("CONTINUE"), 0);
        }
        return true;
    case eAsk:
        CloseWaitBox();
        if (m_AskFirst) {
            // Cleared before the answer is known: a yes returns to eAsk, which then goes straight
            // to the download of the same m_Current.
            m_AskFirst = false;
            m_QuestionBox = PPtr<cGUIMsgBoxProcess>(
                new cGUIMsgBoxProcess(Qv::PureString("DOWNLOAD_SIZE_WARNING"), 0, RestoreTablesBoxPriority, 0));
            m_QuestionBox->AddFunction(Qv::PureString("GUI_YES"), 0);
            m_QuestionBox->AddFunction(Qv::PureString("GUI_NO"), 1);
            m_Step = eAnswer;
            Wait(m_QuestionBox.Get());
            return false;
        }
        {
            cZoruzozDownloadTableProcess::sParams params;
            params.m_tableContextID = m_Current;
            params.m_showTableName = true;
            params.m_showProgress = true;
            // The size question was already put once for the whole restore, so the single download
            // does not repeat it.
            params.m_confirmSize = false;
            m_Download = PPtr<PlatformLib::Process>(cZoruzozDownloadTableProcess::Create(params));
            m_Step = eDownloaded;
            if (m_Download)
                Wait(m_Download.Get());
        }
        return false;
    case eAnswer: {
        const cGUIDefaultMsgBoxInstance* instance = m_QuestionBox ? m_QuestionBox->GetInstance() : nullptr;
        // The result is the number given to AddFunction, 0 for yes and 1 for no. A box without an
        // instance counts as no.
        const bool yes = instance && instance->m_Result == 0;
        m_QuestionBox = nullptr;
        if (yes) {
            m_Step = eAsk;
            return false;
        }
        // A no ends the whole restore, not just this table.
        cZoruzozTableDownloadSkippedEvent(2).Trigger();
        return true;
    }
    case eDownloaded:
        // Moves on for success and failure alike, so a failing table cannot be tried forever: if
        // entry 2 fails, the next scan starts at 3.
        ++m_ScanIndex;
        // A download that could not be created is treated like one that failed.
        if (!m_Download || m_Download->HasError()) {
            // Passed over; the connection is checked again first.
            ClearError();
            m_Step = eConnect;
        } else {
            ++m_Restored;
            m_Step = eScan;
        }
        m_Download = nullptr;
        return false;
    default:
        return true;
    }
}

void cMobileRestoreTablesStoreProcess::End()
{
    // Stop and cancel may both arrive; the second call must not trigger another event or box.
    if (m_Ended)
        return;
    m_Ended = true;
    CloseWaitBox();
    // On a cancel the question may still be open, and nobody would read its answer.
    if (m_QuestionBox && !m_QuestionBox->IsEnded())
        m_QuestionBox->Invalidate(true);
    m_QuestionBox = nullptr;
    if (!IsCanceled() && !HasError())
        cZoruzozRestoreTransactionsFinishedEvent(m_Restored).Trigger();
    else
        cZoruzozRestoreTransactionsFailedEvent(m_Restored, HasError() ? GetErrorCode() : 0, m_Step, IsCanceled())
            .Trigger();
    // A cancelled restore and a failed connection end without a box here; the event above has been
    // triggered by then in either case.
    if (!HasError() || IsCanceled() || !m_ErrorBox || GetErrorCode() == ErrorCancelled)
        return;
    const char* key = GetErrorCode() == ErrorNoInternet ? "GO_ONLINE" : "PURCHASE_UNEXPECTED_ERROR";
    auto* box = new cGUIMsgBoxProcess(Qv::PureString(key), 2, RestoreTablesBoxPriority, 0);
    box->AddFunction(Qv::PureString("MBOK"), 0);
}

bool cMobileRestoreTablesStoreProcess::OnStop(double)
{
    End();
    return true;
}

bool cMobileRestoreTablesStoreProcess::OnCancel(double)
{
    End();
    return true;
}
