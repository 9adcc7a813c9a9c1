/*
 * Carries one game-server transaction from sign-in to result as a state machine stepped by OnWork.
 * The base part creates the transaction, waits for it as a subprocess and turns its outcome into
 * the next state or an error entry. The connect-only part first brings the link to signed in, and
 * the deletion part supplies the transaction and drops the link after success. The steps share the
 * error list: a step records an entry, OnWork then moves to StateError, and the error box there
 * leads back to m_RetryState or ends the process.
 */
#include "Process/QanGameServer/QGSTransactionWrapperProcess.h"

#include "Process/PlatformLib/Net/GameServer.h"
#include "Process/QanGameServer/AccountSettings.h"
#include "Process/QanGameServer/QGSConnection.h"
#include "game_config.h"
#include "user_profile.h"

// Records an entry whose text only tells where it was raised, setting the
// process error.
#define WRAPPER_RECORD(source, code, retry)                                                                           \
    AddError((source), (code), (retry), QGSDiagnosticText((source), (code), __PRETTY_FUNCTION__, __FILE__, __LINE__), \
             false)

namespace {

using QGS::Connection;

} // namespace

// ------------------------------------------------------------------ the base

cQGSTransactionWrapperBaseProcess::cQGSTransactionWrapperBaseProcess(const Qv::PureString& name,
                                                                     const sConfig& config)
    : cQGSOnlineOperationBaseProcess(name, config)
{
}

cQGSTransactionWrapperBaseProcess::~cQGSTransactionWrapperBaseProcess() = default;

// Stores next right away, not on completion: the wait for the transaction is what holds back the
// step that reads the result. When an error is recorded instead, m_State stays as it was and the
// caller's error check takes over.
void cQGSTransactionWrapperBaseProcess::StartGSTransaction(int next)
{
    // Only a failed transaction or a retry clears the pointer, so a second start is refused both
    // while one runs and after one has succeeded.
    if (m_Transaction) {
        WRAPPER_RECORD(ETLXErrorSource::Operation, sTLXErrorObject::CodeUnexpectedState, false);
        return;
    }
    DisableSilentMode();
    m_Transaction = CreateTransaction(m_Token);
    // The base CreateTransaction returns none, so a subclass that does not override it ends here,
    // with no retry offered.
    if (!m_Transaction) {
        WRAPPER_RECORD(ETLXErrorSource::Operation, sTLXErrorObject::CodeMissing, false);
        return;
    }
    PopWaitMsgBox(true);
    WaitForProcess(PlatformLib::ProcessReference(m_Transaction.Get()), PlatformLib::eSubProcessFinishTask::None,
                   PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                   PlatformLib::eProcessState::Finished);
    m_State = static_cast<Qv::s8>(next);
}

void cQGSTransactionWrapperBaseProcess::OnGSTransactionCompleted(int next)
{
    if (!m_Transaction) {
        WRAPPER_RECORD(ETLXErrorSource::Operation, sTLXErrorObject::CodeMissing, true);
        return;
    }
    // m_State is left alone on failure; the entry recorded by OnError is what moves OnWork to
    // StateError. The code must be read before the pointer is dropped, and the pointer must be
    // dropped or the next StartGSTransaction would refuse to run.
    if (m_Transaction->HasError()) {
        OnError(m_Transaction->GetErrorCode(), m_Transaction->IsCanceled(), next);
        m_Transaction = nullptr;
        return;
    }
    // On success the transaction stays referenced, so a ProcessResult override can still read from
    // it.
    m_State = static_cast<Qv::s8>(next);
}

PlatformLib::PPtr<PlatformLib::Process> cQGSTransactionWrapperBaseProcess::CreateTransaction(unsigned long long)
{
    return PlatformLib::PPtr<PlatformLib::Process>();
}

bool cQGSTransactionWrapperBaseProcess::ProcessResult()
{
    return true;
}

// The token decides what a retry means: after a timeout with token 7 the next CreateTransaction
// gets 7 again, while after a refusal by the server it gets a newly drawn one. Retry is passed as
// allowed only if neither the transaction nor this process was cancelled.
void cQGSTransactionWrapperBaseProcess::OnError(int code, bool canceled, int)
{
    const bool linkFailure = code == PlatformLib::eGameServerErrorCode_NotConnected ||
                             code == PlatformLib::eGameServerErrorCode_Timeout ||
                             code == PlatformLib::eGameServerErrorCode_NoInternetConnection;
    // A failure of the link repeats the same request on retry; any other
    // failure must not be answered as the same request again.
    if (!linkFailure)
        m_Token = GetNextTransactionToken();
    WRAPPER_RECORD(ETLXErrorSource::GameServer, code, !canceled && !IsCanceled());
}

// Called once per step while in StateError. The first call opens the box or, if no message is
// required, finishes with the errors kept; later calls poll the box until it has closed.
bool cQGSTransactionWrapperBaseProcess::ProcessErrorState()
{
    DisableSilentMode();
    if (m_ErrorMsgBox) {
        if (!m_ErrorMsgBox->IsCloseEventValid())
            return false;
        const cGUIDefaultMsgBoxInstance* instance = m_ErrorMsgBox->GetInstance();
        // Returning false keeps the process alive, so the next step runs from the retry state.
        // Closing the box in another way counts as giving up.
        if (m_RetryAllowed && instance && instance->m_Result == ResultRetry) {
            OnRetry();
            return false;
        }
        return OnRetryCancel();
    }
    if (!IsErrorMsgRequired())
        return true;
    PopErrorMsgBox(!m_Config.NoRetry && m_RetryAllowed);
    return false;
}

// Each reset is needed: a remaining error would send the next step straight back to StateError,
// the old box would be taken for the answer to the next error, and the old transaction would block
// a new start. m_Token keeps what OnError decided.
void cQGSTransactionWrapperBaseProcess::OnRetry()
{
    ClearError();
    m_ErrorMsgBox = nullptr;
    m_Transaction = nullptr;
    m_State = m_RetryState;
}

bool cQGSTransactionWrapperBaseProcess::OnRetryCancel()
{
    m_Aborted = true;
    return true;
}

// Prefers the text for the newest game-server entry, even if entries from other sources came
// later. Without such an entry, or without a text for its code, the list's own message is used.
BufferedUcs2 cQGSTransactionWrapperBaseProcess::GetErrorMsg() const
{
    const int newest = m_Errors.FindLastErrorFrom(ETLXErrorSource::GameServer);
    if (newest >= 0) {
        BufferedUcs2 text =
            sTLXErrorObject::GetErrorMsgFor(ETLXErrorSource::GameServer, m_Errors.m_Entries[newest].Code, true);
        if (!text.isNull())
            return text;
    }
    return m_Errors.GetErrorMsg();
}

// ------------------------------------------------------- the connect-only one

cQGSConnectOnlyTransactionWrapperProcess::cQGSConnectOnlyTransactionWrapperProcess(const Qv::PureString& name,
                                                                                   const sConfig& config)
    : cQGSTransactionWrapperBaseProcess(name, config),
      m_DisconnectOnStop(config.DisconnectOnStop),
      m_AuthInfo(config.AuthInfo)
{
    // Retry begins at the connection, not at the transaction, so a link lost in the meantime is
    // made again first.
    m_State = StateConnect;
    m_RetryState = StateConnect;
}

cQGSConnectOnlyTransactionWrapperProcess::~cQGSConnectOnlyTransactionWrapperProcess()
{
    // The registered delegate points to this object, so it must be gone before the object is.
    m_ConnectionErrorHandler.Unregister();
}

bool cQGSConnectOnlyTransactionWrapperProcess::OnStart(double dt)
{
    // Without valid authentication info no connection is tried: the process records an error
    // without retry and stops itself.
    if (m_AuthInfo.IsValid()) {
        cQGSOnlineOperationBaseProcess::OnStart(dt);
        m_State = StateConnect;
        return true;
    }
    WRAPPER_RECORD(ETLXErrorSource::Operation, sTLXErrorObject::CodeNoAuthInfo, false);
    Stop();
    return false;
}

bool cQGSConnectOnlyTransactionWrapperProcess::OnWork(double)
{
    PlatformLib::GameServerConnection* connection = Connection();
    switch (m_State) {
    case StateConnect:
        // The server answers these requests for the identity's signed-in
        // owner only (an identity's text is no proof: a device id may be seen
        // by others), so the link signs in with the configuration's
        // authentication info first.
        if (connection->GetConnectionState() == PlatformLib::eGameServerConnectionState_SignedIn) {
            // A link that is already signed in is used as it is. m_ConnectionStarted is not set
            // here, so OnStop does not close a link that this process did not open.
            m_State = StateStart;
        } else {
            // Registered before Connect, so that an error raised during that call is also
            // received.
            m_ConnectionErrorHandler.Register(
                connection->GetErrorEvent(),
                Qv::Delegate<void(int)>::create<&cQGSConnectOnlyTransactionWrapperProcess::OnConnectionError>(this));
            connection->Connect(SignInParams());
            m_ConnectionStarted = true;
            m_State = StateWaitConnection;
        }
        break;
    case StateWaitConnection: {
        const PlatformLib::eGameServerConnectionState state = connection->GetConnectionState();
        if (state == PlatformLib::eGameServerConnectionState_Connecting ||
            state == PlatformLib::eGameServerConnectionState_SigningIn)
            break;
        m_ConnectionErrorHandler.Unregister();
        // OnConnectionError may already have recorded an entry with a more precise text; the
        // general one is added only when there is none.
        if (state == PlatformLib::eGameServerConnectionState_SignedIn)
            m_State = StateStart;
        else if (!HasError())
            WRAPPER_RECORD(ETLXErrorSource::Operation, sTLXErrorObject::CodeNotConnected, true);
        break;
    }
    case StateStart:
        m_ConnectionErrorHandler.Unregister();
        // The link can drop after the state was chosen, so it is checked again right before the
        // request is sent.
        if (connection->GetConnectionState() != PlatformLib::eGameServerConnectionState_SignedIn)
            WRAPPER_RECORD(ETLXErrorSource::Operation, sTLXErrorObject::CodeNotConnected, true);
        else
            StartGSTransaction(StateCompleted);
        break;
    case StateCompleted:
        OnGSTransactionCompleted(StateResult);
        break;
    // This state and StateResult return directly and so bypass the error check below; their return
    // value decides whether the process ends.
    case StateError:
        return ProcessErrorState();
    case StateResult:
        return ProcessResult();
    default:
        m_ConnectionErrorHandler.Unregister();
        WRAPPER_RECORD(ETLXErrorSource::Operation, sTLXErrorObject::CodeUnexpectedState, true);
        break;
    }
    // Overrides the state chosen by the step, so the steps above only need to record an error and
    // never select StateError themselves.
    if (HasError())
        m_State = StateError;
    return false;
}

PlatformLib::GameServerConnectionParams cQGSConnectOnlyTransactionWrapperProcess::SignInParams() const
{
    PlatformLib::GameServerConnectionParams params;
    params.m_ConnectionType = PlatformLib::CT_SSL;
    params.m_MetricVersion = MetricVersion;
    params.m_ServerAddress = AccountSettings::GetGameServerAddress();
    params.m_TitleID = gGameConfig.TitleID;
    params.m_TitleVersion.format(Qv::PureString("%n"), Qv::fs32(gGameConfig.AppVersion));
    params.m_UserName = userProfile.m_GameServer.GetDeviceAccountName();
    params.m_ClientFlag = true;
    // The player asked for this request: an account disabled by refused
    // terms signs in for it once (its deletion follows).
    params.m_OneShotFlag = true;
    params.m_AuthType = static_cast<PlatformLib::eGameServerAuthenticationType>(m_AuthInfo.Type);
    params.m_AuthID = Qv::PureString(m_AuthInfo.User.chars(), m_AuthInfo.User.length());
    // An explicit password wins. With an empty one, only type 9 takes the device password; for
    // other types m_AuthPassword keeps its default.
    if (m_AuthInfo.Password.length() > 0)
        params.m_AuthPassword = Qv::PureString(m_AuthInfo.Password.chars(), m_AuthInfo.Password.length());
    else if (m_AuthInfo.Type == 9)
        params.m_AuthPassword = AccountSettings::GetDevicePassword();
    params.m_AuthInfo = Qv::PureString(m_AuthInfo.Data.chars(), m_AuthInfo.Data.length());
    params.m_UserID = userProfile.m_GameServer.GetUserID();
    params.m_UserKey = userProfile.m_GameServer.GetUserKey();
    return params;
}

// Runs from the connection's error event and only adds an entry; the next OnWork step reacts to
// it. Code 208 shares the text of a timeout, and a code not tested here keeps the first key.
void cQGSConnectOnlyTransactionWrapperProcess::OnConnectionError(int code)
{
    const char* key = "LOC_GDPR_TOKEN_UNAVAILABLE_DESC";
    if (code == PlatformLib::eGameServerErrorCode_NotConnected || code == PlatformLib::eGameServerErrorCode_Timeout ||
        code == 208)
        key = "LOC_MAINTANCE_MSG";
    else if (code == PlatformLib::eGameServerErrorCode_NoInternetConnection)
        key = "LOC_ERROR_NO_CONNECTION_MSG";
    AddError(ETLXErrorSource::GameServer, code, true, TLXStringTableText(key), true);
}

bool cQGSConnectOnlyTransactionWrapperProcess::OnStop(double dt)
{
    m_ConnectionErrorHandler.Unregister();
    // Closes only a link this process started. With NoWaitMsgBox set and DisconnectOnStop unset
    // that link stays open for later use; setting DisconnectOnStop closes it anyway.
    if (m_ConnectionStarted && (!m_Config.NoWaitMsgBox || m_DisconnectOnStop))
        Connection()->Disconnect(false);
    return cQGSTransactionWrapperBaseProcess::OnStop(dt);
}

// ------------------------------------------------------ private-data deletion

cQGSDeletePrivateDataWrapperProcess::cQGSDeletePrivateDataWrapperProcess(
    const cQGSConnectOnlyTransactionWrapperProcess::sConfig& config)
    : cQGSConnectOnlyTransactionWrapperProcess(Qv::PureString("cTOVGSDeletePrivateDataWrapperProcess"), config)
{
}

cQGSDeletePrivateDataWrapperProcess::~cQGSDeletePrivateDataWrapperProcess() = default;

PlatformLib::PPtr<PlatformLib::Process> cQGSDeletePrivateDataWrapperProcess::CreateTransaction(unsigned long long)
{
    // The token is not used, so a retry sends the same deletion request whether or not OnError
    // drew a new one.
    PlatformLib::RCOReference<PlatformLib::Process> transaction = Connection()->DeletePrivateData(
        m_AuthInfo.User, static_cast<PlatformLib::eGameServerAuthenticationType>(m_AuthInfo.Type));
    return PlatformLib::PPtr<PlatformLib::Process>(transaction.Get());
}

bool cQGSDeletePrivateDataWrapperProcess::ProcessResult()
{
    // Disconnects even when the link was signed in before this process began, a case OnStop leaves
    // alone.
    Connection()->Disconnect(false);
    return true;
}
