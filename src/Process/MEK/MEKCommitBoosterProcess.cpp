/*
 * Credits store-sold tokens with two step machines that advance through OnWork. The commit process
 * signs in, reads a profile flag if it serves the wizard pack, sends the add under one transaction
 * token, and consumes the store product only once the server has accepted the add or reported it
 * as already made. The wizard pack process offers missing downloads, upgrades three tables, starts
 * the removal of advertisements and then creates the commit process for slot 1.
 * SetStoreTransaction has to run before the commit's first frame, because it can replace both the
 * token and the product to consume.
 */
#include "Process/MEK/MEKCommitBoosterProcess.h"

#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/QP/QPBuyBoosterProcessInternal.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"
#include "Process/Store/MEKRemoveAllAdsProcess.h"
#include "Process/Store/MEKUpgradeTableToVIPProcess.h"
#include "Process/TOVOnlineOperationError.h"
#include "Process/ZoruzozDownloadTableProcess.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "base/format.h"
#include "base/log.h"
#include "net.h"
#include "table_info.h"
#include "table_info_holder.h"

extern Qv::Log log_boosters;

namespace {

// The base class gets these step numbers so that its shared sign-in, error box and consume code
// can move m_Step to this class's values. OnWork handles StepSignInResult, StepErrorBox and
// StepConsumeResult but does not assign them itself.
const cMEKBoosterCreditProcess::sSteps kCommitSteps{cMEKCommitBoosterProcess::StepSignIn,
                                                      cMEKCommitBoosterProcess::StepSignInResult,
                                                      cMEKCommitBoosterProcess::StepErrorBox,
                                                      cMEKCommitBoosterProcess::StepConsumeResult, "commit"};

// Makes the owner wait for the child to reach Finished. The steps that follow a Wait in the wizard
// pack process are written for an OnWork that comes back after that point.
void WaitFor(PlatformLib::Process& owner, PlatformLib::Process* child)
{
    owner.WaitForProcess(PlatformLib::ProcessReference(child), PlatformLib::eSubProcessFinishTask::None,
                         PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                         PlatformLib::eProcessState::Finished);
}

} // namespace

// ---------------------------------------------------------------------------
// The booster commit

cMEKCommitBoosterProcess::cMEKCommitBoosterProcess(int boosterIndex, bool wizard)
    : cMEKBoosterCreditProcess(Qv::PureString("cMEKCommitBoosterProcess"), kCommitSteps, StepSignIn),
      m_BoosterIndex(boosterIndex),
      m_Wizard(wizard)
{
    // Whatever the slot, its tokens are buy-in tokens.
    m_CountKey.format(Qv::PureString("BOOSTER_%n"), Qv::PureString("buyin"));
    cMEKBoosterHandler* handler = cMEKBoosterHandler::Get();
    m_Code = handler->GetBoosterCode(boosterIndex);
    const sMEKBoosterSKU sku = handler->GetSKU(m_Code, -1);
    // The size test comes before the cast to 16 bits, so a zero or negative pack size cannot turn
    // into a large count. Without a usable pack the error is set here; OnStart then opens no wait
    // box and StepSignIn ends the process before anything is sent.
    if (sku.m_PackSize > 0 && !sku.IsEmpty()) {
        m_ProductId = sku.GetProductId();
        m_PackSize = static_cast<Qv::u16>(sku.m_PackSize);
        m_ConsumeProductId = m_ProductId;
    } else {
        SetError(ErrorNoPack);
    }
    // Drawn before the first request, so that a retry after a lost reply
    // is the same credit.
    m_TransactionToken = gQANGameServer.GetNextTransactionToken();
}

cMEKCommitBoosterProcess::~cMEKCommitBoosterProcess() { m_ProfileRequest = nullptr; }

void cMEKCommitBoosterProcess::SetStoreTransaction(const PhoneStore::Transaction& transaction)
{
    m_StoreTransactionId = transaction.transactionId;
    m_ConsumeProductId = PhoneStore::AsPure(transaction.productId);
    // Find gives 0 when no token is kept for this transaction, and the token drawn in the
    // constructor then stays. A kept token wins, so that a credit begun earlier is repeated under
    // its old token and not made a second time.
    const Qv::u64 kept = MEKBoosterGrantTokens::Find(m_StoreTransactionId);
    if (kept != 0)
        m_TransactionToken = kept;
}

bool cMEKCommitBoosterProcess::OnStart(double)
{
    if (!HasError())
        OpenWaitMsgBox();
    return true;
}

// Consumes the slot's own pack unless SetStoreTransaction has put the sold product in its place.
bool cMEKCommitBoosterProcess::StartConsume() { return cMEKBoosterCreditProcess::StartConsume(m_ConsumeProductId); }

void cMEKCommitBoosterProcess::StartGrant()
{
    // Kept before the request goes out. If the app stopped after the server had applied the add
    // but before the token was stored, the next run would draw a new token and credit the purchase
    // again.
    MEKBoosterGrantTokens::Remember(m_StoreTransactionId, m_TransactionToken);
    // Set before Create, so that a failed Create leaves StepGrantWait without a request, which it
    // reports through OnGSError.
    m_Step = StepGrantWait;
    if (!m_Grant.Create(m_TransactionToken))
        return;
    // The count key's own bound, not the pack booster's.
    const int max = cKOROnlineConfig::Get()->GetMaxBuyInTokens();
    // Adds the pack within the bounds 0 to max and asks for clamping. For example, with a bound of
    // 1000, a count of 980 and a pack of 50, the count is to stop at 1000 instead of the request
    // being refused.
    m_Grant.request->CreateIntOperation(m_CountKey.view(), PlatformLib::eUserProfileOperation_Add, m_PackSize, 0, max,
                                        PlatformLib::eUserProfileOverflowHandling_Clamp, false);
    // The flag travels in the same request as the add, so the two share one token and one reply.
    // StepWizardFlag looks for this value 1 on a later attempt.
    if (m_Wizard)
        m_Grant.request->CreateIntOperation(Qv::PureString(WizardFlagKey), PlatformLib::eUserProfileOperation_Set, 1, 0,
                                            0, PlatformLib::eUserProfileOverflowHandling_None, false);
    m_Grant.Send();
}

bool cMEKCommitBoosterProcess::OnWork(double)
{
    // Checked ahead of the step, so no further request starts once the player has cancelled in the
    // wait box.
    if (CancelledByWaitBox())
        return false;
    switch (m_Step) {
    case StepSignIn:
        if (HasError())
            break;
        // Both conditions are needed to skip the sign-in: a session without a connection goes
        // through StartSignIn as well.
        if (gQANGameServer.IsSignedIn() && net.IsInternet()) {
            m_Step = StepWizardCheck;
        } else {
            StartSignIn(2);
        }
        break;
    case StepSignInResult:
        if (!m_ConnectProcess) {
            OnGSError(0);
            return false;
        }
        if (!m_ConnectProcess->HasError()) {
            m_ConnectProcess = nullptr;
            m_Step = StepWizardCheck;
        } else if (m_QuietReconnect) {
            // The flag is cleared so that this silent second attempt happens once. ClearError has
            // to come before the return to StepSignIn, since a remaining error would end the
            // process at the bottom of OnWork.
            m_QuietReconnect = false;
            m_ConnectProcess = nullptr;
            ClearError();
            m_Step = StepSignIn;
        } else {
            m_ConnectProcess = nullptr;
            SetError(ErrorSignIn);
        }
        break;
    case StepWizardCheck:
        if (!m_Wizard) {
            m_Step = StepGrant;
            break;
        }
        m_ProfileRequest =
            PlatformLib::PPtr<PlatformLib::GameServerProfileRequest>(new PlatformLib::GameServerProfileRequest(Qv::PureString("")));
        // A read operation carries no value of its own, hence the zeros. The request is held in a
        // member so that OnStop can cancel it while it is still running.
        m_ProfileRequest->CreateIntOperation(Qv::PureString(WizardFlagKey), PlatformLib::eUserProfileOperation_Read, 0, 0,
                                             0, PlatformLib::eUserProfileOverflowHandling_None, false);
        m_Step = StepWizardFlag;
        Wait(m_ProfileRequest.Get());
        break;
    case StepWizardFlag: {
        // The local reference keeps the reply readable while the member is emptied at once, so
        // OnStop finds no finished read to deal with.
        PlatformLib::PPtr<PlatformLib::GameServerProfileRequest> read = m_ProfileRequest;
        m_ProfileRequest = nullptr;
        if (!read || read->HasError() || HasError()) {
            OnGSError(read ? read->GetErrorCode() : 0);
            return false;
        }
        // The cast relies on the flag having been requested through CreateIntOperation under the
        // same key. The item may be null, so it is tested before use.
        const auto* item =
            static_cast<const PlatformLib::ProfileRequestItemInt*>(read->GetProperty(Qv::PureString(WizardFlagKey), false));
        // A reply without the value counts as not yet credited.
        if (item && item->GetNewValue() == 1) {
            log_boosters.log_(Qv::LogInfo, "boosters: the wizard pack was credited before");
            // No grant follows on this path, so the token kept for the transaction is dropped
            // before the process ends.
            MEKBoosterGrantTokens::Forget(m_StoreTransactionId);
            return true;
        }
        m_Step = StepGrant;
        break;
    }
    case StepGrant:
        StartGrant();
        break;
    case StepGrantWait:
        if (!m_Grant.request) {
            OnGSError(0);
            break;
        }
        // Polled once per OnWork call; the step stays the same until the request is done.
        if (!m_Grant.IsDone())
            return false;
        m_Step = StepGrantResult;
        break;
    case StepGrantResult: {
        if (!m_Grant.request) {
            OnGSError(0);
            break;
        }
        // The code is read and the booster counts are updated before Drop, because both need the
        // request. Only code 0 updates the counts. CodeAlreadyCredited means that an earlier try
        // with this token got through, so it goes on to the consume just like a success.
        const int code = m_Grant.ErrorCode();
        if (code == 0)
            cMEKBoosterHandler::Get()->UpdateBoosters(
                PlatformLib::RCOReference<PlatformLib::GameServerProfileRequest>(m_Grant.request.Get()));
        m_Grant.Drop();
        if (code == 0 || code == CodeAlreadyCredited)
            return StartConsume();
        OnGSAuthError(code);
        break;
    }
    case StepConsumeResult: {
        const eStepEnd end = WorkConsumeResult();
        if (end == eStepEnd::Wait)
            return false;
        if (end == eStepEnd::Finish)
            return true;
        break;
    }
    case StepErrorBox:
        WorkErrorBox(m_ConsumeProductId);
        break;
    default:
        log_boosters.log_(Qv::LogError, "boosters: commit step %n cannot occur", Qv::fs32(m_Step));
        SetError(ErrorUnexpected);
        break;
    }
    // An error set by one of the steps above ends the process here; without one the next frame
    // continues with the current m_Step.
    return HasError();
}

// Shared by the normal end and the cancel. The flag read may still be running after a cancel, so
// it is cancelled before its reference is released.
bool cMEKCommitBoosterProcess::OnStop(double)
{
    CloseBoxes(IsCanceled());
    if (m_ProfileRequest && !m_ProfileRequest->IsEnded())
        m_ProfileRequest->Cancel();
    m_ProfileRequest = nullptr;
    EndCredit();
    return true;
}

bool cMEKCommitBoosterProcess::OnCancel(double dt) { return OnStop(dt); }

// ---------------------------------------------------------------------------
// The wizard pack

cMEKCommitWizardPackProcess::cMEKCommitWizardPackProcess()
    : PlatformLib::Process(Qv::PureString("cMEKCommitWizardPackProcess"), true)
{
}

cMEKCommitWizardPackProcess::~cMEKCommitWizardPackProcess()
{
    m_QuestionBox = nullptr;
    m_Download = nullptr;
}

void cMEKCommitWizardPackProcess::Wait(PlatformLib::Process* child)
{
    m_Child = PlatformLib::ProcessReference(child);
    WaitFor(*this, child);
}

// Takes a position in m_Tables (0 to 2), not a table's context id. When no upgrade process is
// created there is nothing to wait for, and the caller moves on to the next table.
void cMEKCommitWizardPackProcess::Upgrade(int tableIndex)
{
    Qv::DynamicArray<int> tables;
    tables.add(m_Tables[tableIndex]);
    PlatformLib::PPtr<cMEKUpgradeTableToVIPProcessBase> upgrade = cMEKUpgradeTableToVIPProcessBase::CreateVIPTableProcess(tables);
    if (upgrade)
        Wait(upgrade.Get());
}

// Steps run upwards from -99 to -91: question, answer, downloads, three upgrades, advertisements,
// commit, refresh. Declining the download skips only step -97; the upgrades and the credit still
// follow.
bool cMEKCommitWizardPackProcess::OnWork(double)
{
    switch (m_Step) {
    case -99: {
        int missing = -1;
        for (int i = 0; i < 3 && missing < 0; ++i) {
            // A table the holder does not know is not counted as missing, so the table looked up
            // again below is one that was found here.
            const Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(m_Tables[i]);
            if (table.get() && !table->IsStartable())
                missing = i;
        }
        if (missing < 0) {
            m_Step = -96;
            return false;
        }
        const Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(m_Tables[missing]);
        // Whole megabytes, rounded down: 5,767,168 bytes (5.5 MiB) are shown as 5.
        const Qv::s32 megabytes = table->GetDownloadSize() / 1048576;
        BufferedUcs2 text;
        const BufferedUcs2 pattern = TLXStringTableText("DOWNLOAD_SIZE_WARNING_MB");
        text.format(pattern.view(), Qv::fs32(megabytes));
        m_QuestionBox = PlatformLib::PPtr<cGUIMsgBoxProcess>(new cGUIMsgBoxProcess(text, 0, 1, 0));
        m_QuestionBox->AddFunction(Qv::PureString("GUI_YES"), 0);
        m_QuestionBox->AddFunction(Qv::PureString("GUI_NO"), 1);
        Wait(m_QuestionBox.Get());
        m_Step = -98;
        return false;
    }
    case -98: {
        if (m_QuestionBox && m_QuestionBox->GetState() != PlatformLib::eProcessState::Finished)
            return false;
        const cGUIDefaultMsgBoxInstance* instance = m_QuestionBox ? m_QuestionBox->GetInstance() : nullptr;
        m_QuestionBox = nullptr;
        // Only the Yes button has result 0. No, or a box without an instance, goes straight to the
        // upgrades.
        m_Step = instance && instance->m_Result == 0 ? -97 : -96;
        return false;
    }
    case -97:
        m_Download = nullptr;
        // The step stays at -97 while downloads remain, and m_DownloadIndex moves on before each
        // one starts. A table is therefore tried once, even if it is still not startable
        // afterwards.
        while (m_DownloadIndex < 3) {
            const int contextId = m_Tables[m_DownloadIndex++];
            const Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
            if (table.get() && !table->IsStartable()) {
                cZoruzozDownloadTableProcess::sParams params;
                params.m_tableContextID = contextId;
                params.m_noWaitBox = true;
                params.m_confirmSize = false;
                params.m_showProgress = true;
                m_Download = PlatformLib::PPtr<cZoruzozDownloadTableProcess>(cZoruzozDownloadTableProcess::Create(params));
                Wait(m_Download.Get());
                return false;
            }
        }
        m_Step = -96;
        return false;
    case -96:
    case -95:
    case -94:
        m_Download = nullptr;
        // The step gives the position in m_Tables: -96 gives 0, -95 gives 1 and -94 gives 2, which
        // are tables 1, 2 and 3. The increment after -94 leads to -93.
        Upgrade(m_Step + 96);
        ++m_Step;
        return false;
    case -93:
        // Creating the process starts it; this step does not wait for it.
        new cMEKRemoveAllAdsProcess();
        m_Step = -92;
        return false;
    case -92: {
        auto* commit = new cMEKCommitBoosterProcess(1, true);
        // Without a transaction id the commit keeps its own drawn token and consumes the slot's
        // pack.
        if (!m_Transaction.transactionId.empty())
            commit->SetStoreTransaction(m_Transaction);
        Wait(commit);
        m_Step = -91;
        return false;
    }
    case -91:
        m_Child = PlatformLib::ProcessReference();
        // The table information is refreshed before the event, so that listeners see the new
        // state.
        refreshFsTableInfo();
        gTableInfoHolder.tablesChanged.Trigger();
        return true;
    default:
        log_boosters.log_(Qv::LogError, "boosters: wizard pack step %n cannot occur", Qv::fs32(m_Step));
        SetError(cMEKCommitBoosterProcess::ErrorUnexpected);
        return true;
    }
}
