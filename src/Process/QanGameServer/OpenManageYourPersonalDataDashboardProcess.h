#pragma once
// The personal-data page: the web page on which the player sees and manages
// what the game server keeps about them. The page must know who the player
// is, so the operation first lets the player pick the identity (the social
// network, the platform's game service or the device), obtains it (a
// social login, or the game-service hint, when the player has none yet),
// asks the game server for a web authentication token for it over a
// connection without sign-in, fills the remote data's "ManageDataURL"
// template and opens the page in the browser. An online operation: wait box
// for the whole run, error box with Retry where a retry can help; closing
// the picker ends it quietly.
//
// The address carries the token, a secret: it is never logged, and it opens
// only through openLink (http and https, one argument, no shell).
//
// Main thread only.
#include "Process/QanGameServer/QGSAuthInfo.h"
#include "Process/QanGameServer/QGSTransactionWrapperProcess.h"
#include "TOV_GUI/Screens/ZIR2/SpecialMsgBoxPopupScreen.h"
#include "base/dynamicarray.h"
#include "buffered_string.h"

// Asks the game server for a web authentication token for the identity of
// its configuration's authentication info (its type and user text), on a
// connection without sign-in.
class cQGSGetWebAuthenticationTokenWrapperProcess : public cQGSConnectOnlyTransactionWrapperProcess {
public:
    explicit cQGSGetWebAuthenticationTokenWrapperProcess(const cQGSConnectOnlyTransactionWrapperProcess::sConfig& config);
    ~cQGSGetWebAuthenticationTokenWrapperProcess() override;

    // The token argument is not used.
    PlatformLib::PPtr<PlatformLib::Process> CreateTransaction(unsigned long long token) override;
    // Takes the token from the finished transaction.
    bool ProcessResult() override;
    // A failed request: "LOC_GDPR_TOKEN_UNAVAILABLE_DESC", Retry allowed; a
    // retry repeats the same request.
    void OnError(int code, bool canceled, int next) override;

    // A secret: never logged.
    BufferedString m_WebToken;
};

class cOpenManageYourPersonalDataDashboardProcess : public cQGSOnlineOperationBaseProcess {
public:
    // Steps of OnWork.
    enum : Qv::s8 {
        StatePick = 0,
        StatePickerShown = 1,
        StateIdentityPending = 2,
        StateCheckIdentity = 3,
        StateRequestToken = 4,
        StateTokenReceived = 5,
        StateOpenPage = 6,
        StateError = 7,
        StateDone = 8,
    };
    // The identities offered (authentication types).
    static constexpr int AuthGameService = 1;
    static constexpr int AuthSocial = 2;
    static constexpr int AuthDevice = 9;
    // No identity picked yet.
    static constexpr int AuthNone = 17;
    static constexpr Qv::s8 PickerPriority = 5;
    static constexpr int PickerCancelId = 1;
    // Addresses this long or longer are not opened.
    static constexpr Qv::s32 MaxAddressBytes = 2048;
    // The operation's own codes.
    static constexpr int ErrorSignInKey = -20;

    // Made and started at once.
    cOpenManageYourPersonalDataDashboardProcess();
    ~cOpenManageYourPersonalDataDashboardProcess() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    // Both close a picker still shown (its buttons call this process).
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;

    void PopAuthPicker();
    void SetupAuthOptionButton(int type, cSpecialMsgBoxInstance::sButton& button);
    bool OnFacebookPicked(cSpecialMsgBoxInstance* box);
    bool OnGameCenterPicked(cSpecialMsgBoxInstance* box);
    bool OnDeviceIDPicked(cSpecialMsgBoxInstance* box);
    void OnAuthPicked(int type);
    bool TakeoverGetAuthInfoProcessResult();

    Qv::s8 m_State = StatePick;
    int m_AuthType = AuthNone;
    PlatformLib::PPtr<PlatformLib::Process> m_GetAuthInfoProcess;
    PlatformLib::PPtr<PlatformLib::Process> m_ThirdpartySignInProcess;
    PlatformLib::PPtr<PlatformLib::Process> m_SocialLoginProcess;
    PlatformLib::PPtr<cQGSGetWebAuthenticationTokenWrapperProcess> m_TokenProcess;
    sQGSAuthInfo m_AuthInfo;
    BufferedString m_WebToken;
    BufferedString m_SignInErrorKey;
    Qv::DynamicArray<int> m_AuthOptions;
    PlatformLib::PPtr<cGUIMsgBoxInstance> m_AuthPicker;

private:
    void WaitFor(PlatformLib::Process* child);
    void OpenPage();
    // Closes the picker and forgets its buttons' calls into this process.
    void ClosePicker();
};

// The personal-data page's address: the template in the %n language filled
// with exactly four parameters, in order the language code, the token
// (percent-encoded), "production" and "old"; a reference to any other
// parameter prints nothing. Empty for an empty template.
BufferedString ManageDataAddress(const Qv::PureString& pattern, const Qv::PureString& languageCode,
                                 const Qv::PureString& token);
// Every byte outside the unreserved set of addresses (letters, digits, "-",
// ".", "_", "~") as "%" and two upper-case hexadecimal digits.
BufferedString PercentEncoded(const Qv::PureString& text);
