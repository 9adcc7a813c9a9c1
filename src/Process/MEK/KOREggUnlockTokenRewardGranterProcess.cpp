/*
 * Runs one token claim as a small state machine: connect to the game server if needed, build and
 * send the transaction, check its parts, then finish. A step that records an error leads to
 * StepError, where the base class handles the failure. The constructor fixes the reward size and
 * the transaction token, so they stay the same for each attempt of this process. OnStop, OnCancel
 * and OnFinished all lead to Report, which tells the handler the outcome once.
 */
#include "Process/MEK/KOREggUnlockTokenRewardGranterProcess.h"

#include "Process/MEK/KOREggUnlockProgressHandler.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/QanGameServer/QANGameServer.h"

// Records an entry whose text only tells where it was raised (no message for
// the player), setting the process error.
#define GRANTER_RECORD(code)                                                                                           \
    do {                                                                                                               \
        QGS_ADD_DIAGNOSTIC(ETLXErrorSource::Operation, (code));                                                        \
        SetError(code);                                                                                                \
    } while (false)

namespace {

cQGSOnlineOperationBaseProcess::sConfig GranterConfig(Qv::u64 userId)
{
    // The wait box, the error box and retries stay on, and the wait can be cancelled; a cancel
    // goes through OnCancel and so still reports to the handler.
    cQGSOnlineOperationBaseProcess::sConfig config;
    config.NoWaitMsgBox = false;
    config.CancelableWait = true;
    config.NoErrorMsgBox = false;
    config.NoRetry = false;
    config.Silent = false;
    config.UserID = userId;
    return config;
}

} // namespace

cKOREggUnlockTokenRewardGranterProcess::cKOREggUnlockTokenRewardGranterProcess(
    Qv::u64 userId, const PlatformLib::PPtr<PlatformLib::DataBuffer>& record, Qv::u64 recordHash, int tableId)
    : cQGSOnlineOperationBaseProcess(Qv::PureString("cKOREggUnlockTokenRewardGranterProcess"), GranterConfig(userId)),
      m_Record(record),
      m_RecordHash(recordHash),
      m_TableId(tableId),
      m_RewardSize(cKOROnlineConfig::Get()->GetEggUnlockTokenRewardSize()),
      m_TransactionToken(gQANGameServer.GetNextTransactionToken())
{
}

cKOREggUnlockTokenRewardGranterProcess::~cKOREggUnlockTokenRewardGranterProcess() = default;

bool cKOREggUnlockTokenRewardGranterProcess::OnWork(double)
{
    switch (m_Step) {
    case StepStart:
        PopWaitMsgBox(true);
        if (CheckGSConnection())
            m_Step = StepTransaction;
        else
            m_Step = DoConnect(m_ConnectProcess) ? StepConnected : StepError;
        break;
    case StepConnected:
        if (TakeoverSimpleProcessState(m_ConnectProcess, ETLXErrorSource::GameServer)) {
            if (CheckGSConnection())
                m_Step = StepTransaction;
            else
                GRANTER_RECORD(sTLXErrorObject::CodeNotConnected);
        } else {
            OnQGSConnectError();
        }
        m_ConnectProcess = nullptr;
        break;
    case StepTransaction:
        if (!CreateTransaction()) {
            // CreateTransaction fails in two ways: with its own error recorded, or silently when
            // there is no transaction manager. Only the silent case needs an entry here.
            if (!HasError())
                GRANTER_RECORD(sTLXErrorObject::CodeNotConnected);
        } else if (m_Transaction) {
            PopWaitMsgBox(true);
            WaitForProcess(PlatformLib::ProcessReference(m_Transaction.Get()), PlatformLib::eSubProcessFinishTask::None,
                           PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                           PlatformLib::eProcessState::Finished);
            m_Step = HasError() ? StepError : StepEvaluate;
        } else {
            GRANTER_RECORD(sTLXErrorObject::CodeMissing);
        }
        break;
    case StepEvaluate: {
        // Both the transaction itself and its parts are asked for errors, since one failed part is
        // enough to make the claim fail; the loop ends at the first.
        bool failed = m_Transaction->HasError();
        for (int i = 0; i < m_Transaction->GetTransactionCount() && !failed; ++i)
            failed = m_Transaction->GetTransaction(i)->HasError();
        if (failed)
            TakeoverComplexTransactionError(PlatformLib::PPtr<PlatformLib::Process>(m_Transaction.Get()));
        else if (m_ProfileRequest && m_ProfileRequest->GetState() == PlatformLib::eProcessState::Finished)
            cMEKBoosterHandler::Get()->UpdateBoosters(
                PlatformLib::RCOReference<PlatformLib::GameServerProfileRequest>(m_ProfileRequest.Get()));
        // Dropped before leaving the step, so that another attempt builds a new transaction; that
        // one carries the same m_TransactionToken.
        m_Transaction = nullptr;
        m_ProfileRequest = nullptr;
        m_Step = HasError() ? StepError : StepDone;
        break;
    }
    case StepError:
        return ProcessErrorState(StepStart, m_Step);
    case StepDone:
        return true;
    default:
        GRANTER_RECORD(sTLXErrorObject::CodeUnexpectedState);
        m_Step = StepError;
        break;
    }
    // Some branches above only record an error and leave m_Step alone, such as a missing
    // connection in StepConnected; without this they would run the same step again.
    if (HasError() && m_Step != StepError)
        m_Step = StepError;
    return false;
}

bool cKOREggUnlockTokenRewardGranterProcess::CreateTransaction()
{
    if (!m_Record || m_RewardSize == 0) {
        // Nothing to send: unlock progress is switched off, or no record.
        GRANTER_RECORD(-5);
        return false;
    }
    const PlatformLib::PPtr<PlatformLib::GameServerTransactionManager> manager = gQANGameServer.GetTransactionManager();
    if (!manager)
        return false;
    // Written back into the configuration so that Report names the same user as the storage
    // update.
    if (m_Config.UserID == 0)
        m_Config.UserID = gQANGameServer.GetUserID();
    m_Transaction = new PlatformLib::GameServerComplexTransaction(*manager, Qv::PureString(TransactionName));
    m_Transaction->SetTransactionToken(m_TransactionToken);
    m_Transaction->AddTransaction(PlatformLib::GameServerTransactionReference(new PlatformLib::GameServerUpdateUserStorage(
                                      m_Config.UserID, 0, PlatformLib::RCOReference<PlatformLib::DataBuffer>(m_Record.Get()))),
                                  PlatformLib::eGSComplexTransactionErrorHandling_Default);
    const int max = cKOROnlineConfig::Get()->GetMaxBuyInTokens();
    m_ProfileRequest = new PlatformLib::GameServerProfileRequest(Qv::PureString(""));
    // The reward is added to the present balance and clamped: with a maximum of 10, a balance of 8
    // and a reward of 5 the result is 10, and the surplus is lost.
    m_ProfileRequest->CreateIntOperation(Qv::PureString(TokenKey), PlatformLib::eUserProfileOperation_Add, m_RewardSize, 0,
                                         max, PlatformLib::eUserProfileOverflowHandling_Clamp, false);
    m_Transaction->AddTransaction(PlatformLib::GameServerTransactionReference(m_ProfileRequest.Get()),
                                  PlatformLib::eGSComplexTransactionErrorHandling_Default);
    return true;
}

bool cKOREggUnlockTokenRewardGranterProcess::OnStop(double)
{
    CloseWaitMsgBox(true);
    // An error the player has already been shown does not open a second box.
    if (HasError() && !m_ErrorMsgShown)
        PopErrorMsgBox(false);
    if (HasError()) {
        if (m_Errors.FindError(ETLXErrorSource::GameServer, PlatformLib::eGameServerErrorCode_Timeout))
            OnNetworkOperationTimedOut();
    } else {
        OnNetworkOperationCompleted();
    }
    Report();
    return true;
}

bool cKOREggUnlockTokenRewardGranterProcess::OnCancel(double dt) { return OnStop(dt); }

void cKOREggUnlockTokenRewardGranterProcess::OnFinished()
{
    // The base class finishes first. After a normal stop Report has already run, and the call here
    // does nothing.
    cQGSOnlineOperationBaseProcess::OnFinished();
    Report();
}

void cKOREggUnlockTokenRewardGranterProcess::Report()
{
    if (m_Reported)
        return;
    // Set before the handler is called, so a call back into this process cannot report twice.
    m_Reported = true;
    // A cancel ends the grant as a failure unless it had already succeeded.
    const bool success = !HasError() && m_Step == StepDone;
    // Looked up only now because the process keeps no pointer to the handler, which may be gone by
    // the time the claim ends.
    if (cKOREggUnlockProgressHandlerImpl* handler = cKOREggUnlockProgressHandlerImpl::Current())
        handler->OnRewardClaimFinished(m_Config.UserID, success, m_TableId, m_RecordHash);
}
