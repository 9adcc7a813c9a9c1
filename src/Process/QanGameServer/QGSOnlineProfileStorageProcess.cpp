/*
 * Runs one download or upload against per-user storage as a state machine that OnWork moves along
 * by at most one state per call. The normal path is connect, start, evaluate; when there is no
 * connection, a sign-in and its check come in between. The shared class owns the path, the error
 * entries and the stop reports, while the two subclasses supply the transaction and, for a read,
 * take its bytes. Failures meet in the error state, from which Retry goes back to the connect
 * step.
 */
#include "Process/QanGameServer/QGSOnlineProfileStorageProcess.h"

#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/QanGameServer/QANGameServer.h"

// Records an entry whose text only tells where it was raised (no message for
// the player), setting the process error.
#define STORAGE_RECORD(source, code)                                                                        \
    AddError((source), (code), true, QGSDiagnosticText((source), (code), __PRETTY_FUNCTION__, __FILE__, __LINE__), \
             false)

// ------------------------------------------------------------ the shared steps

cQGSOnlineStorageOperationProcess::cQGSOnlineStorageOperationProcess(const Qv::PureString& name,
                                                                     const sConfig& config, int storageIndex,
                                                                     int failureCode)
    : cQGSOnlineOperationBaseProcess(name, config), m_StorageIndex(storageIndex), m_FailureCode(failureCode)
{
}

bool cQGSOnlineStorageOperationProcess::OnStart(double dt)
{
    // Reset here and not only in the member initialiser, so a process started again does not
    // resume in the state where its last run ended.
    m_State = StateConnect;
    return cQGSOnlineOperationBaseProcess::OnStart(dt);
}

bool cQGSOnlineStorageOperationProcess::OnWork(double)
{
    switch (m_State) {
    case StateConnect:
        PopWaitMsgBox(true);
        if (CheckGSConnection()) {
            m_State = StateStart;
        } else {
            m_State = DoConnect(m_ConnectProcess) ? StateConnected : StateError;
        }
        break;
    case StateConnected:
        if (TakeoverSimpleProcessState(m_ConnectProcess, ETLXErrorSource::GameServer)) {
            // A sign-in that ended without an error is not taken as proof: the connection is asked
            // for again, because the start state reads the user ID from the signed-in facade.
            if (CheckGSConnection())
                m_State = StateStart;
            else
                STORAGE_RECORD(ETLXErrorSource::Operation, sTLXErrorObject::CodeNotConnected);
        } else {
            OnQGSConnectError();
        }
        break;
    case StateStart: {
        PopWaitMsgBox(true);
        Qv::u64 userID = m_Config.UserID;
        // The ID 0 can only be resolved here, after the connection check. The result is written
        // back to the configuration, so a later pass that finds it non-zero skips the lookup.
        if (userID == 0) {
            userID = gQANGameServer.GetUserID();
            m_Config.UserID = userID;
        }
        const PlatformLib::PPtr<PlatformLib::Process> transaction = StartTransaction(userID);
        // With no transaction there is nothing to wait for; the next step still goes to Evaluate,
        // which records CodeMissing.
        if (transaction)
            WaitForProcess(PlatformLib::ProcessReference(transaction.Get()), PlatformLib::eSubProcessFinishTask::None,
                           PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                           PlatformLib::eProcessState::Finished);
        // Set while the transaction is still running: the wait holds back the next step until it
        // is Finished, so StateEvaluate never sees a half-done transfer.
        m_State = StateEvaluate;
        break;
    }
    case StateEvaluate:
        Evaluate();
        if (!HasError())
            return true;
        break;
    case StateError:
        // Returns directly, past the check at the end, so a state stored by Retry is left as it
        // is. Retry starts from the connect step because the connection may have been lost since
        // the first attempt.
        return ProcessErrorState(StateConnect, m_State);
    default:
        STORAGE_RECORD(ETLXErrorSource::Operation, sTLXErrorObject::CodeUnexpectedState);
        break;
    }
    // The common way into the error state: the branches above only record an error and break, and
    // the next step then handles it.
    if (HasError() && m_State != StateError)
        m_State = StateError;
    return false;
}

// Turns the finished transaction into either a result or error entries. OnWork reads the outcome
// from HasError alone, so each failing path must record an entry before returning.
void cQGSOnlineStorageOperationProcess::Evaluate()
{
    const PlatformLib::Process* transaction = CurrentTransaction();
    if (!transaction) {
        STORAGE_RECORD(ETLXErrorSource::Operation, sTLXErrorObject::CodeMissing);
        return;
    }
    // This process's own error is tested too, since the wait hands the transaction's error on to
    // it.
    if (HasError() || transaction->HasError()) {
        // Two entries go in, the server's code first and the operation's own code second. After a
        // failed read the process error is therefore -30, while the server's code stays in the
        // list, where ReportStop looks for a time-out.
        STORAGE_RECORD(ETLXErrorSource::GameServer, transaction->GetErrorCode());
        STORAGE_RECORD(ETLXErrorSource::Operation, m_FailureCode);
        m_State = StateError;
        return;
    }
    TakeResult();
}

// Closes the wait box before an error box may open, and reports last, once the error list is
// final. The error box comes without Retry because a stopping process has no further step in which
// to run one.
bool cQGSOnlineStorageOperationProcess::OnStop(double)
{
    CloseWaitMsgBox(true);
    if (!m_ErrorMsgShown && HasError())
        PopErrorMsgBox(false);
    ReportStop();
    return true;
}

bool cQGSOnlineStorageOperationProcess::OnCancel(double dt)
{
    return OnStop(dt);
}

void cQGSOnlineStorageOperationProcess::ReportStop()
{
    if (HasError()) {
        // Only a time-out entry from the game server counts as timed out; other errors leave both
        // counters alone.
        if (m_Errors.FindError(ETLXErrorSource::GameServer, PlatformLib::eGameServerErrorCode_Timeout)) {
            ++m_TimedOutReports;
            OnNetworkOperationTimedOut();
        }
        return;
    }
    ++m_CompletedReports;
    OnNetworkOperationCompleted();
}

BufferedUcs2 cQGSOnlineStorageOperationProcess::GetErrorMsg() const
{
    return cQGSOnlineOperationBaseProcess::GetErrorMsg();
}

// ---------------------------------------------------------------- the download

cQGSDownloadOnlineProfileProcess::cQGSDownloadOnlineProfileProcess(const sConfig& config)
    : cQGSOnlineStorageOperationProcess(Qv::PureString("cQGSDownloadOnlineProfileProcess"), config,
                                        config.StorageIndex, CodeReadFailed)
{
}

cQGSDownloadOnlineProfileProcess::~cQGSDownloadOnlineProfileProcess() = default;

PlatformLib::PPtr<PlatformLib::Process> cQGSDownloadOnlineProfileProcess::StartTransaction(Qv::u64 userID)
{
    // Kept in a member because Evaluate reads the outcome through CurrentTransaction in a later
    // step. A retry puts a fresh transaction in place of the failed one.
    m_Transaction = new PlatformLib::GameServerReadUserStorage(userID, m_StorageIndex);
    return PlatformLib::PPtr<PlatformLib::Process>(m_Transaction.Get());
}

void cQGSDownloadOnlineProfileProcess::TakeResult()
{
    // Reached only after an error-free transaction, so a failed read leaves m_Data as it was.
    m_Data = m_Transaction->GetData();
}

// ------------------------------------------------------------------ the upload

cQGSUploadOnlineProfileProcess::cQGSUploadOnlineProfileProcess(const sConfig& config)
    : cQGSOnlineStorageOperationProcess(Qv::PureString("cQGSUploadOnlineProfileProcess"), config,
                                        config.StorageIndex, CodeWriteFailed),
      m_Data(config.Data)
{
}

cQGSUploadOnlineProfileProcess::~cQGSUploadOnlineProfileProcess() = default;

PlatformLib::PPtr<PlatformLib::Process> cQGSUploadOnlineProfileProcess::StartTransaction(Qv::u64 userID)
{
    if (!m_Data) {
        // Cleared so that Evaluate finds no transaction at all, rather than the outcome of an
        // earlier one.
        m_Transaction = nullptr;
        return PlatformLib::PPtr<PlatformLib::Process>();
    }
    // m_Data stays with the process after the transaction gets its reference, so a retry can send
    // the same bytes again.
    m_Transaction = new PlatformLib::GameServerUpdateUserStorage(
        userID, m_StorageIndex, PlatformLib::RCOReference<PlatformLib::DataBuffer>(m_Data.Get()));
    return PlatformLib::PPtr<PlatformLib::Process>(m_Transaction.Get());
}
