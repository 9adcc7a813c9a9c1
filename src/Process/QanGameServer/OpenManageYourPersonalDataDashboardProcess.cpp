/*
 * Opens the web page where players manage their personal data, after they have picked an identity
 * and a token has been fetched for it. OnWork drives the states: the picker, an optional sign-in
 * step, the identity check, the token request and the opening of the page. The picker's callbacks
 * and OnWork share m_State, m_AuthInfo and m_SignInErrorKey, and the callbacks move the state on
 * from outside OnWork. An error recorded in a state leads to StateError, except after a failed
 * sign-in step, which brings the picker back.
 */
#include "Process/QanGameServer/OpenManageYourPersonalDataDashboardProcess.h"

#include "Process/PlatformLib/Net/GameServerAccountTransactions.h"
#include "Process/PlatformLib/System.h"
#include "Process/ThirdpartySignInProcess.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "remote_data_services.h"
#include "applet.h"
#include "base/log.h"
#include "net.h"
#include "shell_utils.h"
#include "voz_handler.h"

#include <string>

// Records an entry whose text only tells where it was raised, setting the
// process error.
#define DASHBOARD_RECORD(code, retry)                                                                           \
    AddError(ETLXErrorSource::Operation, (code), (retry),                                                       \
             QGSDiagnosticText(ETLXErrorSource::Operation, (code), __PRETTY_FUNCTION__, __FILE__, __LINE__), false)

namespace {

Qv::Log log_dashboard(Qv::log, Qv::PureString("dashboard"), Qv::LogNotice);

// The sign-in steps' error source in the error list.
constexpr auto kSignInStepSource = static_cast<ETLXErrorSource::Type>(7);

} // namespace

// ------------------------------------------------------------ the address

BufferedString PercentEncoded(const Qv::PureString& text)
{
    static const char digits[] = "0123456789ABCDEF";
    BufferedString out;
    out.set("", 0);
    for (Qv::s32 i = 0; i < text.length(); ++i) {
        // Without the unsigned type a byte above 127 could be negative, and the digit lookup below
        // would index outside the table.
        const auto c = static_cast<unsigned char>(text.chars()[i]);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

BufferedString ManageDataAddress(const Qv::PureString& pattern, const Qv::PureString& languageCode,
                                 const Qv::PureString& token)
{
    BufferedString address;
    if (pattern.length() == 0)
        return address;
    // Kept in a named local because the view passed to format must stay valid during that call.
    // Only the token is encoded; the other arguments go in as they are.
    const BufferedString encodedToken = PercentEncoded(token);
    // Exactly these four: the format language prints nothing for a
    // reference past them.
    address.format(pattern, languageCode, encodedToken.view(), Qv::PureString("production"),
                   Qv::PureString("old"));
    return address;
}

// ------------------------------------------------------- the token request

cQGSGetWebAuthenticationTokenWrapperProcess::cQGSGetWebAuthenticationTokenWrapperProcess(
    const cQGSConnectOnlyTransactionWrapperProcess::sConfig& config)
    : cQGSConnectOnlyTransactionWrapperProcess(Qv::PureString("cQGSGetWebAuthenticationTokenWrapperProcess"), config)
{
}

cQGSGetWebAuthenticationTokenWrapperProcess::~cQGSGetWebAuthenticationTokenWrapperProcess() = default;

// The request names the identity by kind and user. The kind is cast straight across, so the values
// in m_AuthInfo.Type must agree with eGameServerAuthenticationType.
PlatformLib::PPtr<PlatformLib::Process> cQGSGetWebAuthenticationTokenWrapperProcess::CreateTransaction(
    unsigned long long)
{
    return PlatformLib::PPtr<PlatformLib::Process>(new PlatformLib::GameServerGetWebAuthenticationToken(
        static_cast<PlatformLib::eGameServerAuthenticationType>(m_AuthInfo.Type), m_AuthInfo.User.view()));
}

bool cQGSGetWebAuthenticationTokenWrapperProcess::ProcessResult()
{
    // The cast gives null for a missing transaction as well as for one of another type, so both
    // end in the error below, like a transaction that did not finish.
    const auto* transaction = dynamic_cast<const PlatformLib::GameServerGetWebAuthenticationToken*>(m_Transaction.Get());
    if (transaction && transaction->GetState() == PlatformLib::eProcessState::Finished) {
        m_WebToken.set(transaction->GetToken());
        return true;
    }
    DASHBOARD_RECORD(sTLXErrorObject::CodeMissing, true);
    m_State = StateError;
    return false;
}

// A cancel marks the process as aborted, and the three connection codes are handled as a network
// timeout. Whatever the code, the error is then recorded with the same text for the player and
// with retry allowed.
void cQGSGetWebAuthenticationTokenWrapperProcess::OnError(int code, bool canceled, int)
{
    if (canceled)
        m_Aborted = true;
    else if (code == PlatformLib::eGameServerErrorCode_NotConnected || code == PlatformLib::eGameServerErrorCode_Timeout ||
             code == PlatformLib::eGameServerErrorCode_NoInternetConnection)
        OnNetworkOperationTimedOut();
    // Unlike other wrappers the same request is repeated on retry.
    AddError(ETLXErrorSource::GameServer, code, true, TLXStringTableText("LOC_GDPR_TOKEN_UNAVAILABLE_DESC"), true);
}

// ----------------------------------------------------------- the operation

cOpenManageYourPersonalDataDashboardProcess::cOpenManageYourPersonalDataDashboardProcess()
    : cQGSOnlineOperationBaseProcess(Qv::PureString("cOpenManageYourPersonalDataDashboardProcess"))
{
}

cOpenManageYourPersonalDataDashboardProcess::~cOpenManageYourPersonalDataDashboardProcess()
{
    ClosePicker();
}

// The buttons' callbacks are bound to this process, so they are cleared before the box closes; a
// box that outlived the process would otherwise call into a destroyed object. Stop, cancel and the
// destructor all come here, and repeating it does no harm, because without a picker it returns at
// once and Close runs only on an open box.
void cOpenManageYourPersonalDataDashboardProcess::ClosePicker()
{
    auto* picker = dynamic_cast<cSpecialMsgBoxInstance*>(m_AuthPicker.Get());
    if (!picker)
        return;
    for (Qv::s32 i = 0; i < picker->GetListButtonCount(); ++i)
        picker->m_ListButtons[i].m_Callback = cSpecialMsgBoxInstance::sButton::Callback();
    if (picker->m_Open)
        picker->Close();
}

bool cOpenManageYourPersonalDataDashboardProcess::OnStop(double dt)
{
    ClosePicker();
    return cQGSOnlineOperationBaseProcess::OnStop(dt);
}

bool cOpenManageYourPersonalDataDashboardProcess::OnCancel(double dt)
{
    ClosePicker();
    return cQGSOnlineOperationBaseProcess::OnCancel(dt);
}

bool cOpenManageYourPersonalDataDashboardProcess::OnStart(double)
{
    PopWaitMsgBox(true);
    m_State = StatePick;
    // Emptied first so that another start does not list the options twice. The order of adding is
    // the order of the buttons in the picker.
    m_AuthOptions.removeAll();
    m_AuthOptions.add(AuthSocial);
    m_AuthOptions.add(AuthGameService);
    m_AuthOptions.add(AuthDevice);
    return true;
}

// One set of wait options for the token request and both sign-in steps. The caller also sets the
// state in which OnWork will look at the child's result.
void cOpenManageYourPersonalDataDashboardProcess::WaitFor(PlatformLib::Process* child)
{
    WaitForProcess(PlatformLib::ProcessReference(child), PlatformLib::eSubProcessFinishTask::None,
                   PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                   PlatformLib::eProcessState::Finished);
}

// Handles one state per call and returns true when the process is over. Most cases only record an
// error and leave the move to StateError to the check at the end.
bool cOpenManageYourPersonalDataDashboardProcess::OnWork(double)
{
    switch (m_State) {
    case StatePick:
        PopAuthPicker();
        m_State = StatePickerShown;
        break;
    case StatePickerShown:
        if (!m_AuthPicker) {
            // The picker should exist in this state, so a missing one is recorded as an error
            // without retry instead of being waited for.
            DASHBOARD_RECORD(sTLXErrorObject::CodeMissing, false);
        } else if (m_AuthPicker->m_Result != cGUIMsgBoxInstance::ResultNone) {
            // Closed without a choice (a choice leaves this state at once).
            m_Aborted = true;
            DASHBOARD_RECORD(sTLXErrorObject::CodeCanceled, false);
        }
        break;
    case StateIdentityPending:
        if (TakeoverGetAuthInfoProcessResult()) {
            m_State = StateCheckIdentity;
        } else {
            // The sign-in of the picked kind failed: ask again.
            ClearError();
            // The error is cleared first; otherwise the check at the end of this call would
            // replace StatePick with StateError and the picker would not come back.
            m_State = StatePick;
        }
        break;
    case StateCheckIdentity:
        // An invalid identity is explained with the sign-in hint when a key was left by
        // OnAuthPicked or the sign-in step, else with the general error. The std::string built
        // from characters and length supplies the terminating null that c_str promises.
        if (m_AuthInfo.IsValid())
            m_State = StateRequestToken;
        else if (m_SignInErrorKey.length() > 0)
            AddError(ETLXErrorSource::Operation, ErrorSignInKey, false,
                     TLXStringTableText(std::string(m_SignInErrorKey.chars(), size_t(m_SignInErrorKey.length())).c_str()),
                     true);
        else
            DASHBOARD_RECORD(sTLXErrorObject::CodeNoAuthInfo, false);
        break;
    case StateRequestToken: {
        // The defaults besides: error box with Retry, no user.
        cQGSConnectOnlyTransactionWrapperProcess::sConfig config;
        config.NoWaitMsgBox = true;
        config.AuthInfo = m_AuthInfo;
        config.DisconnectOnStop = true;
        // The member keeps the request alive after it has ended, so that StateTokenReceived can
        // still read the token from it.
        m_TokenProcess = new cQGSGetWebAuthenticationTokenWrapperProcess(config);
        m_State = StateTokenReceived;
        WaitFor(m_TokenProcess.Get());
        break;
    }
    case StateTokenReceived:
        if (TakeoverProcessState(m_TokenProcess)) {
            // The token must be read before the reference is dropped, since the process may be
            // destroyed with it.
            m_WebToken = m_TokenProcess->m_WebToken;
            m_TokenProcess = nullptr;
            m_State = StateOpenPage;
        }
        break;
    case StateOpenPage:
        // A request can finish and still bring an empty token; no page is opened then, and the
        // error allows a retry.
        if (m_WebToken.length() == 0) {
            DASHBOARD_RECORD(sTLXErrorObject::CodeNoAuthInfo, true);
        } else {
            OpenPage();
            m_State = StateDone;
        }
        break;
    case StateError:
        // With a valid identity the token request is the state to go back to, so the player does
        // not have to pick again; without one it is the identity check.
        return ProcessErrorState(m_AuthInfo.IsValid() ? StateRequestToken : StateCheckIdentity, m_State);
    case StateDone:
        return true;
    default:
        DASHBOARD_RECORD(sTLXErrorObject::CodeUnexpectedState, true);
        break;
    }
    // Turns an error recorded by a case above into StateError, which the next call handles.
    // StateError and StateDone have returned before this point.
    if (HasError() && m_State != StateError)
        m_State = StateError;
    return false;
}

void cOpenManageYourPersonalDataDashboardProcess::OpenPage()
{
    BufferedString address =
        ManageDataAddress(gVOZHandler.m_Config.ManageDataURL, gApplet.GetLanguageCode(), m_WebToken.view());
    // The privacy handler's parameters are added before the length is checked, so the limit covers
    // the complete address.
    cVuZevidarGDPRHandler::Get()->ProvideInfoForURL(address);
    // The address carries the token: it is never logged, only refused.
    if (address.length() >= MaxAddressBytes) {
        log_dashboard.log_(Qv::LogWarning, "the personal-data page's address is %n bytes long; it is not opened",
                           Qv::fs32(address.length()));
        return;
    }
    openLink(address.view());
}

// Builds a new box each time, also when the picker comes back after a failed sign-in. m_AuthPicker
// then names the new box, by which the pick handlers tell it from an earlier one.
void cOpenManageYourPersonalDataDashboardProcess::PopAuthPicker()
{
    PlatformLib::PPtr<cSpecialMsgBoxInstance> picker(new cSpecialMsgBoxInstance());
    picker->m_Priority = PickerPriority;
    picker->m_Text = TLXStringTableText("LOC_GDPR_AUTHPICKER_DESC");
    picker->AddNormalButton(PickerCancelId, Qv::PureString("MBCANCEL"));
    for (Qv::s32 i = 0; i < m_AuthOptions.getCount(); ++i) {
        cSpecialMsgBoxInstance::sButton* button = picker->AddListButton();
        // An option for which the box gives no button is left out.
        if (button)
            SetupAuthOptionButton(m_AuthOptions[i], *button);
    }
    m_AuthPicker = picker.Get();
    // Opened last, when the text, the cancel button and the options are in place.
    m_AuthPicker->Open();
}

// Binds each known kind to its own handler on this process, which is why ClosePicker has to clear
// the callbacks. An unknown kind gets an empty label and no callback.
void cOpenManageYourPersonalDataDashboardProcess::SetupAuthOptionButton(int type, cSpecialMsgBoxInstance::sButton& button)
{
    using Callback = cSpecialMsgBoxInstance::sButton::Callback;
    switch (type) {
    case AuthSocial:
        button.Setup(-1, Qv::PureString("LOC_AUTH_FACEBOOK"),
                     Callback::create<&cOpenManageYourPersonalDataDashboardProcess::OnFacebookPicked>(this));
        break;
    case AuthGameService:
        button.Setup(-1, Qv::PureString("LOC_AUTH_GAMECENTER"),
                     Callback::create<&cOpenManageYourPersonalDataDashboardProcess::OnGameCenterPicked>(this));
        break;
    case AuthDevice:
        button.Setup(-1, Qv::PureString("LOC_AUTH_DEVICEID"),
                     Callback::create<&cOpenManageYourPersonalDataDashboardProcess::OnDeviceIDPicked>(this));
        break;
    default:
        button.Setup(-1, Qv::PureString(""), Callback());
        break;
    }
}

bool cOpenManageYourPersonalDataDashboardProcess::OnFacebookPicked(cSpecialMsgBoxInstance* box)
{
    // Only the current picker may choose: a press from a box that has since been replaced, or from
    // none, is turned down and leaves the state alone. The other two handlers keep the same rule.
    if (!box || box != m_AuthPicker.Get())
        return false;
    OnAuthPicked(AuthSocial);
    return true;
}

bool cOpenManageYourPersonalDataDashboardProcess::OnGameCenterPicked(cSpecialMsgBoxInstance* box)
{
    if (!box || box != m_AuthPicker.Get())
        return false;
    OnAuthPicked(AuthGameService);
    return true;
}

bool cOpenManageYourPersonalDataDashboardProcess::OnDeviceIDPicked(cSpecialMsgBoxInstance* box)
{
    if (!box || box != m_AuthPicker.Get())
        return false;
    OnAuthPicked(AuthDevice);
    return true;
}

// Remembers the kind for TakeoverGetAuthInfoProcessResult, then takes one of two ways. An identity
// already at hand goes straight to StateCheckIdentity; otherwise a sign-in step is started and
// StateIdentityPending waits for it.
void cOpenManageYourPersonalDataDashboardProcess::OnAuthPicked(int type)
{
    m_AuthType = type;
    switch (type) {
    case AuthSocial: {
        cFacebookHandler* social = cFacebookHandler::Get();
        if (social->GetUserID().length() > 0) {
            m_AuthInfo = social->GetAuthInfo();
            m_State = StateCheckIdentity;
            break;
        }
        // Set before the step starts, so the hint is there if the identity check later finds
        // nothing valid.
        m_SignInErrorKey.set(Qv::PureString("LOC_SIGNIN_FACEBOOK_GDPR"));
        m_SocialLoginProcess = social->Connect(false);
        WaitFor(m_SocialLoginProcess.Get());
        m_State = StateIdentityPending;
        break;
    }
    case AuthGameService:
        if (net.IsPlatformAccountLoggedIn()) {
            m_AuthInfo = net.GetThirdpartyAuthInfo();
            m_State = StateCheckIdentity;
            break;
        }
        // No game-centre player: the sign-in step shows its hint (and fails
        // on this platform), after which the picker comes back.
        m_SignInErrorKey.set(Qv::PureString("LOC_SIGNIN_NATIVE_GDPR"));
        m_ThirdpartySignInProcess = cThirdpartySignInProcess::Create(cThirdpartySignInProcess::Callback(), true, true);
        WaitFor(m_ThirdpartySignInProcess.Get());
        m_State = StateIdentityPending;
        break;
    case AuthDevice:
        // The device's id needs no sign-in step. The picker's constant doubles as the identity's
        // Type here, so its value must fit the cast in CreateTransaction.
        m_AuthInfo.Type = AuthDevice;
        m_AuthInfo.User.set(PlatformLib::System::Get()->GetDeviceID_str());
        m_State = StateCheckIdentity;
        break;
    default:
        break;
    }
}

// Reads the outcome of the sign-in step for the picked kind and fills m_AuthInfo only on success.
// The step's own result is checked first and the signed-in user second, because a step can finish
// without anyone being signed in. On false, OnWork shows the picker again.
bool cOpenManageYourPersonalDataDashboardProcess::TakeoverGetAuthInfoProcessResult()
{
    switch (m_AuthType) {
    case AuthGameService:
        if (!TakeoverSimpleProcessState(m_ThirdpartySignInProcess, kSignInStepSource)) {
            m_SignInErrorKey.set(Qv::PureString("LOC_SIGNIN_NATIVE_GDPR"));
            return false;
        }
        if (!net.IsPlatformAccountLoggedIn()) {
            // The step itself did not fail, so the hint set for it is dropped.
            m_SignInErrorKey.setNull();
            return false;
        }
        m_AuthInfo = net.GetThirdpartyAuthInfo();
        return true;
    case AuthSocial:
        if (!TakeoverSimpleProcessState(m_SocialLoginProcess, kSignInStepSource)) {
            m_SignInErrorKey.set(Qv::PureString("LOC_SIGNIN_FACEBOOK_GDPR"));
            return false;
        }
        if (cFacebookHandler::Get()->GetUserID().length() == 0) {
            m_SignInErrorKey.setNull();
            return false;
        }
        m_AuthInfo = cFacebookHandler::Get()->GetAuthInfo();
        return true;
    // The device kind starts no sign-in step, so there is no result to take over.
    default:
        m_SignInErrorKey.setNull();
        return false;
    }
}
