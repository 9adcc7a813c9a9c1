/*
 * Brings the game-server link to a requested level: level 0 needs only a connection, the others a
 * signed-in account. OnWork steps from the level check through authentication info and legal terms
 * to the connection and its result; level 0 skips the middle part. Refused terms can branch into a
 * deletion of private data, run as a separate operation, and FallBack turns a failed level 2 into
 * level 0. Steps record errors that OnWork turns into StateError, and OnStop closes the boxes,
 * signs out a player without accepted terms and then reports to the finished callback.
 */
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"

#include "Process/PlatformLib/Net/GameServer.h"
#include "Process/QanGameServer/AccountSettings.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/QGSConnection.h"
#include "Process/QanGameServer/QGSGetAuthInfoProcess.h"
#include "Process/QanGameServer/QGSTransactionWrapperProcess.h"
#include "Events/Vocabulary/SessionEvents.h"
#include "TOV_GUI/GUIDefaultMsgBoxInstance.h"
#include "TOV_GUI/Screens/ZIR2/SpecialMsgBoxPopupScreen.h"
#include "base/format.h"
#include "base/log.h"
#include "game_config.h"
#include "shell_utils.h"
#include "user_profile.h"
#include "voz_handler.h"

#include <cstring>

// Records an entry whose text only tells where it was raised, setting the
// process error.
#define SIGNIN_RECORD(source, code, retry, isMessage)                                                                 \
    AddError((source), (code), (retry), QGSDiagnosticText((source), (code), __PRETTY_FUNCTION__, __FILE__, __LINE__), \
             (isMessage))

// Counts processes between OnStart and the end of their stop, unlike the list of existing ones,
// which runs from constructor to destructor.
int cTOVConnectToQGSProcess::m_AliveInstanceNum = 0;

namespace {

Qv::Log log_signin(Qv::log, Qv::PureString("signin"), Qv::LogNotice);

using QGS::Connection;

// A default box of one or two buttons, opened at once.
PlatformLib::PPtr<cGUIDefaultMsgBoxInstance> OpenDefaultBox(Qv::s8 priority, const char* textKey,
                                                            std::initializer_list<const char*> labels)
{
    PlatformLib::PPtr<cGUIDefaultMsgBoxInstance> box(new cGUIDefaultMsgBoxInstance());
    box->m_Priority = priority;
    const BufferedUcs2 text = TLXStringTableText(textKey);
    box->m_Text.set(text.units(), text.length());
    // Ids follow the order of the labels from 0. For the deletion question, proceed gets 0 and
    // cancel 1, and StateWaitDeleteConfirm relies on that.
    int id = 0;
    for (const char* label : labels)
        box->AddButton(Qv::PureString(label), id++, 0);
    box->Open();
    return box;
}

// Holds plain pointers without owning them. The array is made on first use and never destroyed, so
// a process destroyed during program exit can still remove itself.
Qv::DynamicArray<cTOVConnectToQGSProcess*>& Existing()
{
    static auto* existing = new Qv::DynamicArray<cTOVConnectToQGSProcess*>();
    return *existing;
}

} // namespace

const Qv::DynamicArray<cTOVConnectToQGSProcess*>& cTOVConnectToQGSProcess::GetExisting()
{
    return Existing();
}

cTOVConnectToQGSProcess::cTOVConnectToQGSProcess(const sConfig& config)
    : cQGSOnlineOperationBaseProcess(Qv::PureString("cTOVConnectToQGSProcess"), config),
      m_FinishedCallback(config.FinishedCallback),
      m_ConnectionLevel(config.ConnectionLevel),
      m_NoRevokedTermsPrompt(config.NoRevokedTermsPrompt)
{
    Existing().add(this);
}

cTOVConnectToQGSProcess::~cTOVConnectToQGSProcess()
{
    Qv::DynamicArray<cTOVConnectToQGSProcess*>& existing = Existing();
    for (Qv::s32 i = 0; i < existing.getCount(); ++i) {
        if (existing[i] == this) {
            existing.removeAt(i);
            break;
        }
    }
    // The delegate points to this object and must not outlive it, even if OnStop never ran.
    m_ConnectionErrorHandler.Unregister();
    // A process that never completed its stop must not leave the count raised.
    Uncount();
}

// Called from both OnStop and the destructor; m_Counted makes the second call do nothing, so one
// start lowers the count once.
void cTOVConnectToQGSProcess::Uncount()
{
    if (!m_Counted)
        return;
    m_Counted = false;
    if (m_AliveInstanceNum >= 1)
        --m_AliveInstanceNum;
}

bool cTOVConnectToQGSProcess::OnStart(double)
{
    // Stays registered until the stop; OnConnectionError itself filters by state.
    m_ConnectionErrorHandler.Register(
        Connection()->GetErrorEvent(),
        Qv::Delegate<void(int)>::create<&cTOVConnectToQGSProcess::OnConnectionError>(this));
    // Starting the same process twice must not raise the count twice, since Uncount lowers it only
    // once.
    if (!m_Counted) {
        m_Counted = true;
        ++m_AliveInstanceNum;
    }
    return true;
}

// Being signed in satisfies every level; a bare connection satisfies level 0 only.
bool cTOVConnectToQGSProcess::CheckQGSConnectionLevel() const
{
    return gQANGameServer.IsSignedIn() || (m_ConnectionLevel == 0 && gQANGameServer.IsConnected());
}

// True means the connection may start without asking. A player who has not accepted also gets
// true: ProcessConnectionResult asks after the sign-in instead. With an accepted version of 3 and
// a configured version of 4 the result is false, and the player must confirm again first.
bool cTOVConnectToQGSProcess::CheckLegalStuffBeforeSignin() const
{
    if (!userProfile.isPPAccepted())
        return true;
    return userProfile.getAcceptedPPVersion() >= gVOZHandler.m_Config.PPVersion;
}

// Gives up signing in and settles for a plain connection, but only from level 2. Since the level
// is then 0, a second call returns false, so this cannot loop. Callers must handle false
// themselves, usually by recording an error.
bool cTOVConnectToQGSProcess::FallBack()
{
    if (m_ConnectionLevel != 2)
        return false;
    ClearError();
    m_State = StateCheckLevel;
    m_ConnectionLevel = 0;
    return true;
}

bool cTOVConnectToQGSProcess::OnWork(double)
{
    switch (m_State) {
    case StateCheckLevel:
        // Finishes before a wait box is opened when the link is already good enough.
        if (CheckQGSConnectionLevel())
            return true;
        PopWaitMsgBox(m_Config.CancelableWait);
        // A plain connection sends no identity, so level 0 skips both the authentication info and
        // the terms.
        m_State = m_ConnectionLevel == 0 ? StateStartConnection : StateGetAuthInfo;
        break;
    case StateGetAuthInfo:
        m_AuthInfoProcess = cQGSGetAuthInfoProcess::Create(m_Silent, -1);
        WaitForProcess(PlatformLib::ProcessReference(m_AuthInfoProcess.Get()),
                       PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::None,
                       PlatformLib::eSubProcessFinishTask::Cancel, PlatformLib::eProcessState::Finished);
        m_State = StateAuthInfoResult;
        break;
    case StateAuthInfoResult:
        ProcessGetAuthInfoResult();
        break;
    case StateCheckLegalTerms:
        m_State = CheckLegalStuffBeforeSignin() ? StateStartConnection : StateAskLegalTerms;
        break;
    case StateAskLegalTerms:
        // The question needs a visible box. If silent mode cannot be left, the process falls back
        // or ends as cancelled.
        if (DisableSilentMode()) {
            // Forgets an earlier acceptance, so that the one-shot flag in StartConnection depends
            // on the answer to this box.
            m_TermsAcceptedNow = false;
            PopWaitMsgBox(m_Config.CancelableWait);
            PopNewLegalTermsMsgBox();
            m_State = StateWaitLegalTerms;
        } else if (!FallBack()) {
            SIGNIN_RECORD(ETLXErrorSource::Operation, sTLXErrorObject::CodeCanceled, false, false);
        }
        break;
    case StateWaitLegalTerms:
        if (!m_LegalTermsMsgBox)
            SIGNIN_RECORD(ETLXErrorSource::Operation, sTLXErrorObject::CodeMissing, false, false);
        else if (m_LegalTermsMsgBox->IsCloseEventValid())
            ProcessNewLegalTermsMsgBoxResult(m_LegalTermsMsgBox->m_Result);
        break;
    case StateStartConnection: {
        PlatformLib::GameServerConnection* connection = Connection();
        // Stays in this state, step after step, until a new attempt can begin. The comparison
        // depends on the order of the connection states: those after Connecting pass, while the
        // earlier ones need an idle link.
        if (connection->GetConnectionState() > PlatformLib::eGameServerConnectionState_Connecting ||
            connection->GetInternalState() == PlatformLib::eGameServerInternalState_Idle)
            StartConnection();
        break;
    }
    case StateWaitConnection: {
        const PlatformLib::eGameServerConnectionState state = Connection()->GetConnectionState();
        if (state == PlatformLib::eGameServerConnectionState_Connecting ||
            state == PlatformLib::eGameServerConnectionState_SigningIn)
            break;
        ProcessConnectionResult();
        break;
    }
    case StateWaitDeleteConfirm:
        // Without a clear yes, the player is returned to the terms question, so declining the
        // deletion does not end the sign-in. The result is read before the reference is dropped.
        if (!m_DeleteConfirmMsgBox) {
            m_State = StateAskLegalTerms;
        } else if (m_DeleteConfirmMsgBox->IsCloseEventValid()) {
            m_State = m_DeleteConfirmMsgBox->m_Result == 0 ? StateDeleteData : StateAskLegalTerms;
            m_DeleteConfirmMsgBox = nullptr;
        }
        break;
    case StateDeleteData:
        CreateDeletePrivateDataOperation();
        break;
    case StateWaitDeletion:
        if (!m_DeleteDataOperation)
            m_State = StateAskLegalTerms;
        else if (m_DeleteDataOperation->GetState() == PlatformLib::eProcessState::Finished)
            ProcessDeletePrivateDataOperationResult();
        break;
    case StateError:
        return ProcessErrorState(StateCheckLevel, m_State);
    case StateDone:
        return true;
    default:
        SIGNIN_RECORD(ETLXErrorSource::Operation, sTLXErrorObject::CodeUnexpectedState, true, false);
        break;
    }
    // Moves to StateError whatever state the step chose. A step that fell back is not caught,
    // because FallBack has cleared the errors.
    if (HasError() && m_State != StateError)
        m_State = StateError;
    return false;
}

// On success copies the identity and default name that StartConnection sends later. A failure is
// handled in stages: for level 2, a silent attempt is repeated with silent mode off, and if that
// fails too the level drops to 0. Level 1 has no such way out and gets the sign-in error with
// retry.
void cTOVConnectToQGSProcess::ProcessGetAuthInfoResult()
{
    if (TakeoverSubProcessState(PlatformLib::PPtr<cQGSOnlineOperationSubProcess>(m_AuthInfoProcess.Get()))) {
        m_AuthInfo = m_AuthInfoProcess->m_AuthInfo;
        m_DefaultUserName = m_AuthInfoProcess->m_DefaultUserName;
        m_State = StateCheckLegalTerms;
        return;
    }
    if (!m_AuthInfoProcess)
        return;
    // Clears the errors first, since one left in the list would send OnWork to StateError instead
    // of to the repeated attempt.
    ClearError();
    if (m_AuthInfoProcess->m_Silent && DisableSilentMode()) {
        m_State = StateGetAuthInfo;
        return;
    }
    if (!FallBack())
        AddError(ETLXErrorSource::Operation, -40, true, TLXStringTableText("NEED_ACCOUNT_SIGN_IN"), true);
}

void cTOVConnectToQGSProcess::PopNewLegalTermsMsgBox()
{
    PlatformLib::PPtr<cSpecialMsgBoxInstance> box(new cSpecialMsgBoxInstance());
    box->m_Priority = 1;
    // A stored acceptance means that only the policy version is outdated; without one the text
    // asks to reactivate revoked terms.
    const BufferedUcs2 text = TLXStringTableText(userProfile.isPPAccepted() ? "LOC_PRIVACY_POLICY_RECONFIRM_DESC"
                                                                            : "LOC_GDPR_REACTIVATE_REVOKED_PP");
    box->m_Text.set(text.units(), text.length());
    box->AddNormalButton(TermsAccept, Qv::PureString("LOC_PRIVACY_POLICY_RECONFIRM"));
    box->AddNormalButton(TermsRefuse, Qv::PureString("LOC_PRIVACY_POLICY_REFUSE"));
    box->AddListButton(TermsLink, Qv::PureString("PRIVACY_POLICY"),
                       Qv::Delegate<bool(cSpecialMsgBoxInstance*)>::create<&cTOVConnectToQGSProcess::OnPPClick>(this));
    // Must be set before the box opens, because OnPPClick ignores a click from a box other than
    // this one.
    m_LegalTermsMsgBox = PlatformLib::PPtr<cGUIMsgBoxInstance>(box.Get());
    box->Open();
}

// Opens the policy without answering the question: m_State is unchanged, so the process still
// waits for accept or refuse.
bool cTOVConnectToQGSProcess::OnPPClick(cSpecialMsgBoxInstance* box)
{
    if (!box || static_cast<cGUIMsgBoxInstance*>(box) != m_LegalTermsMsgBox.Get())
        return false;
    const Qv::String& link = gVOZHandler.m_Config.EULA.PrivacyPolicyLink;
    // The link comes from downloaded data: it must fit the buffer with its
    // terminating zero, and only web addresses open.
    if (link.length() >= MaxLinkBytes) {
        log_signin.log_(Qv::LogWarning, "the privacy-policy link is too long (%n bytes); it is not opened",
                        Qv::fs32(link.length()));
        return false;
    }
    char address[MaxLinkBytes];
    // Treats a length below zero as empty, because memcpy would read it as a huge size.
    const Qv::s32 length = link.length() > 0 ? link.length() : 0;
    if (length > 0)
        std::memcpy(address, link.chars(), static_cast<size_t>(length));
    address[length] = '\0';
    openLink(Qv::PureString(address, length));
    return false;
}

// A result other than TermsAccept counts as a refusal, including a box closed without a choice.
void cTOVConnectToQGSProcess::ProcessNewLegalTermsMsgBoxResult(int result)
{
    if (result == TermsAccept) {
        cPPAcceptedEvent().Trigger();
        // Stored before connecting, since both ProcessConnectionResult and OnStop read it to
        // decide whether the sign-in may stand.
        userProfile.setPPAccepted(true);
        m_State = StateStartConnection;
        m_TermsAcceptedNow = true;
        return;
    }
    cPPRefusedEvent().Trigger();
    // The deletion is offered only after the server has reported the account as disabled, which
    // sets this flag in ProcessLegalTermsSignInError.
    if (m_OfferDataDeletion) {
        PopDeletePrivateDataConfirmMsgBox();
        m_State = StateWaitDeleteConfirm;
    } else if (!FallBack()) {
        // Marks the end as the player's choice, so OnStop does not add the sign-in failure
        // message.
        m_Aborted = true;
        SIGNIN_RECORD(ETLXErrorSource::Operation, sTLXErrorObject::CodeCanceled, false, false);
    }
}

void cTOVConnectToQGSProcess::PopDeletePrivateDataConfirmMsgBox()
{
    m_DeleteConfirmMsgBox = OpenDefaultBox(1, "LOC_GDPR_ERASURE_AREYOUSURE_DESC", {"LOC_GUI_PROCEED", "GUI_CANCEL"});
}

// Withdraws the stored acceptance, then creates the operation with the identity obtained earlier
// in this process. The operation may show its own errors and offer its own retry; OnWork only
// polls for its end.
void cTOVConnectToQGSProcess::CreateDeletePrivateDataOperation()
{
    userProfile.setPPAccepted(false);
    cQGSConnectOnlyTransactionWrapperProcess::sConfig config;
    config.NoWaitMsgBox = true;
    config.NoErrorMsgBox = false;
    config.CancelableWait = true;
    config.NoRetry = false;
    config.UserID = ~Qv::u64(0);
    config.Silent = false;
    config.ErrorBreaksSilence = true;
    config.AuthInfo = m_AuthInfo;
    // Needed because NoWaitMsgBox is set: without this flag the operation would leave the link it
    // opened signed in after a failure.
    config.DisconnectOnStop = true;
    m_DeleteDataOperation = PlatformLib::PPtr<cQGSOnlineOperationBaseProcess>(
        new cQGSDeletePrivateDataWrapperProcess(config));
    m_State = StateWaitDeletion;
}

void cTOVConnectToQGSProcess::ProcessDeletePrivateDataOperationResult()
{
    if (m_DeleteDataOperation->HasError()) {
        // The box is not kept or waited for; the terms question follows in the next step, from
        // which the deletion can be chosen again.
        OpenDefaultBox(0, "LOC_GDPR_DELETE_ERROR_DESC", {"LOC_GDPR_DELETE_ERROR_CONTINUE"});
        m_State = StateAskLegalTerms;
    } else {
        // After the deletion there is no account to sign in with, so level 2 continues as a plain
        // connection and other levels end as aborted. The player is restricted in both cases.
        if (!FallBack()) {
            m_Aborted = true;
            SIGNIN_RECORD(ETLXErrorSource::Operation, sTLXErrorObject::CodeCanceled, false, false);
        }
        gQANGameServer.SetRestrictedUser(true);
    }
}

void cTOVConnectToQGSProcess::StartConnection()
{
    const Qv::String address = AccountSettings::GetGameServerAddress();
    // Signing in goes through the GameServer object, which must be given its parameters before
    // Connect. Level 0 connects directly and passes no user data.
    if (m_ConnectionLevel != 0) {
        PlatformLib::GameServerConnectionParams params;
        params.m_MetricVersion = MetricVersion;
        params.m_ServerAddress = address;
        params.m_TitleID = gGameConfig.TitleID;
        params.m_TitleVersion.format(Qv::PureString("%n"), Qv::fs32(gGameConfig.AppVersion));
        params.m_UserName = Qv::PureString(m_DefaultUserName.chars(), m_DefaultUserName.length());
        params.m_ClientFlag = true;
        // Set only if the terms were accepted in this run, which lets an account disabled by
        // refused terms sign in once more.
        params.m_OneShotFlag = m_TermsAcceptedNow;
        params.m_AuthType = static_cast<PlatformLib::eGameServerAuthenticationType>(m_AuthInfo.Type);
        params.m_AuthID = Qv::PureString(m_AuthInfo.User.chars(), m_AuthInfo.User.length());
        params.m_AuthPassword = Qv::PureString(m_AuthInfo.Password.chars(), m_AuthInfo.Password.length());
        params.m_AuthInfo = Qv::PureString(m_AuthInfo.Data.chars(), m_AuthInfo.Data.length());
        params.m_UserID = userProfile.m_GameServer.GetUserID();
        params.m_UserKey = userProfile.m_GameServer.GetUserKey();
        PlatformLib::GameServer* server = PlatformLib::GameServer::Get();
        server->Setup(params);
        server->Connect();
    } else {
        Connection()->Connect(address, gGameConfig.TitleID, MetricVersion, PlatformLib::CT_SSL);
    }
    m_State = StateWaitConnection;
    // Drops the code of an earlier attempt, so ProcessConnectionResult does not blame this one for
    // it.
    m_ConnectionError = 0;
}

// Looks at the reached state first and at the error code second, so an error reported on the way
// does not matter once the goal is reached.
void cTOVConnectToQGSProcess::ProcessConnectionResult()
{
    bool reached = false;
    if (m_ConnectionLevel == 1 || m_ConnectionLevel == 2) {
        if (gQANGameServer.IsSignedIn()) {
            // Players let through by CheckLegalStuffBeforeSignin without an acceptance are asked
            // here, while already signed in.
            m_State = userProfile.isPPAccepted() ? StateDone : StateAskLegalTerms;
            return;
        }
    } else if (m_ConnectionLevel == 0) {
        reached = gQANGameServer.IsConnected();
    } else {
        SIGNIN_RECORD(ETLXErrorSource::Operation, sTLXErrorObject::CodeNoAuthInfo, true, true);
        return;
    }
    if (reached) {
        m_State = StateDone;
    } else if (m_ConnectionError != 0) {
        // A reported code selects its own handling; 0 means the link ended without one and gets
        // the general error.
        ProcessConnectionError(m_ConnectionError);
    } else {
        AddError(ETLXErrorSource::Operation, sTLXErrorObject::CodeNotConnected, true,
                 TLXStringTableText("QGS_SIGNIN_ERROR"), true);
    }
}

// Code 208 is handled like a timeout. Unlisted codes show the same text but do not count as a
// network timeout, and a disabled account leads to the terms question instead of an error.
void cTOVConnectToQGSProcess::ProcessConnectionError(int code)
{
    switch (code) {
    case PlatformLib::eGameServerErrorCode_NotConnected:
    case PlatformLib::eGameServerErrorCode_Timeout:
    case 208:
        OnNetworkOperationTimedOut();
        AddError(ETLXErrorSource::GameServer, code, true, TLXStringTableText("QGS_SIGNIN_ERROR"), true);
        break;
    case PlatformLib::eGameServerErrorCode_NoInternetConnection:
        OnNetworkOperationTimedOut();
        AddError(ETLXErrorSource::GameServer, code, true, TLXStringTableText("GO_ONLINE"), true);
        break;
    case PlatformLib::eGameServerErrorCode_UM_Disabled:
        ProcessLegalTermsSignInError();
        break;
    default:
        AddError(ETLXErrorSource::GameServer, code, true, TLXStringTableText("QGS_SIGNIN_ERROR"), true);
        break;
    }
}

void cTOVConnectToQGSProcess::ProcessLegalTermsSignInError()
{
    ClearError();
    Connection()->Signout();
    m_TermsAcceptedNow = false;
    m_OfferDataDeletion = true;
    gQANGameServer.SetRestrictedUser(true);
    // A stored acceptance contradicts the server, so the player is asked even if
    // m_NoRevokedTermsPrompt is set. Otherwise that flag or an unbreakable silent mode prevents
    // the question. Clearing the acceptance also makes the box show the reactivation text.
    if (userProfile.isPPAccepted() || (!m_NoRevokedTermsPrompt && DisableSilentMode())) {
        userProfile.setPPAccepted(false);
        m_State = StateAskLegalTerms;
    } else if (!FallBack()) {
        m_Aborted = true;
        SIGNIN_RECORD(ETLXErrorSource::Operation, sTLXErrorObject::CodeCanceled, false, false);
    }
}

// Only keeps the code; the waiting step evaluates it once the link has settled. Errors outside
// that state are ignored, and of several the last one counts.
void cTOVConnectToQGSProcess::OnConnectionError(int code)
{
    if (m_State == StateWaitConnection)
        m_ConnectionError = code;
}

// Cancelling runs the full stop, including the terms check and the finished callback.
bool cTOVConnectToQGSProcess::OnCancel(double dt)
{
    return OnStop(dt);
}

bool cTOVConnectToQGSProcess::OnStop(double dt)
{
    m_ConnectionErrorHandler.Unregister();
    CloseWaitMsgBox(true);
    // Shown before the general entry is added below, so the box is built from the errors that the
    // steps recorded. No retry is offered, as the process is ending.
    if (HasError() && IsErrorMsgRequired())
        PopErrorMsgBox(false);
    if (m_DeleteConfirmMsgBox) {
        m_DeleteConfirmMsgBox->Close();
        m_DeleteConfirmMsgBox = nullptr;
    }
    if (m_LegalTermsMsgBox) {
        m_LegalTermsMsgBox->Close();
        m_LegalTermsMsgBox = nullptr;
    }
    // Adds a closing entry for callers unless the player chose to end; it passes on whether a
    // retry is allowed.
    if (HasError() && !m_Aborted)
        AddError(ETLXErrorSource::Operation, sTLXErrorObject::CodeSignInFailedOnline, m_RetryAllowed,
                 TLXStringTableText("QGS_SIGNIN_ERROR"), true);
    // A player is never left signed in without accepted terms.
    PlatformLib::GameServerConnection* connection = Connection();
    // Applies to whatever sign-in the link has now, even one that this process did not make.
    if (connection->GetConnectionState() == PlatformLib::eGameServerConnectionState_SignedIn) {
        if (userProfile.isPPAccepted()) {
            gQANGameServer.SetRestrictedUser(false);
        } else {
            connection->Signout();
            gQANGameServer.SetRestrictedUser(true);
            log_signin.log_(Qv::LogInfo, "signed out again: the privacy policy is not accepted; the player is restricted");
        }
    }
    // Until the base has finished its stop, the count stays raised and the callback is not called.
    if (!cQGSOnlineOperationBaseProcess::OnStop(dt))
        return false;
    Uncount();
    if (m_FinishedCallback) {
        // Copied and cleared before the call, so it runs at most once even if the callback leads
        // back here. A level 2 request that fell back and then connected reports true, as FallBack
        // removed its errors.
        const Qv::Delegate<void(bool)> callback = m_FinishedCallback;
        m_FinishedCallback.clear();
        callback(!HasError());
    }
    return true;
}
