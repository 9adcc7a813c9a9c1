#pragma once
// Brings the game-server connection to the level an online operation needs:
// connected only, or connected and signed in as the player. On the way it
// obtains the player's authentication info, makes sure the player has
// accepted the current privacy policy (the legal terms) and, when the
// server reports the account disabled because the terms were refused,
// offers to accept them again or to have the private data deleted. An
// online operation: whoever starts it takes over its outcome and errors.
// Main thread only.
#include "Process/PlatformLib/Event.h"
#include "Process/QanGameServer/QGSAuthInfo.h"
#include "Process/QanGameServer/QGSOnlineOperationBaseProcess.h"
#include "base/delegate.h"
#include "base/dynamicarray.h"
#include "buffered_string.h"

class cGUIMsgBoxInstance;
class cSpecialMsgBoxInstance;
class cQGSGetAuthInfoProcess;

class cTOVConnectToQGSProcess : public cQGSOnlineOperationBaseProcess {
public:
    struct sConfig : cQGSOnlineOperationBaseProcess::sConfig {
        // 0 connect only, 1 sign in, 2 sign in when possible (otherwise go
        // on as a connect-only operation where the player would be asked).
        int ConnectionLevel = 1;
        // Called once when the process stops: true without an error.
        Qv::Delegate<void(bool)> FinishedCallback;
        // When the server reports the account disabled and the player never
        // accepted the terms, do not leave silence to ask.
        bool NoRevokedTermsPrompt = false;

        // The silent sign-in of the current user that the game's own
        // operations start: no wait box of its own but a cancellable wait,
        // its error box, retries, and the level asked for.
        static sConfig SilentSignIn(int level, bool noRevokedTermsPrompt = false)
        {
            sConfig config;
            config.NoWaitMsgBox = true;
            config.NoErrorMsgBox = false;
            config.CancelableWait = true;
            config.NoRetry = false;
            config.UserID = ~Qv::u64(0);
            config.Silent = true;
            config.ErrorBreaksSilence = true;
            config.ConnectionLevel = level;
            config.NoRevokedTermsPrompt = noRevokedTermsPrompt;
            return config;
        }
    };

    // Steps of OnWork.
    enum : Qv::s8 {
        StateCheckLevel = 0,
        StateGetAuthInfo = 1,
        StateAuthInfoResult = 2,
        StateCheckLegalTerms = 3,
        StateAskLegalTerms = 4,
        StateWaitLegalTerms = 5,
        StateStartConnection = 6,
        StateWaitConnection = 7,
        StateUnused = 8,
        StateWaitDeleteConfirm = 9,
        StateDeleteData = 10,
        StateWaitDeletion = 11,
        StateError = 12,
        StateDone = 13,
    };
    // The metric version the connection is made with.
    static constexpr int MetricVersion = 3589;
    // Privacy-policy links must fit this buffer with their terminating zero.
    static constexpr int MaxLinkBytes = 2048;
    // Legal-terms box results.
    static constexpr int TermsAccept = 0;
    static constexpr int TermsRefuse = 1;
    static constexpr int TermsLink = 3;

    explicit cTOVConnectToQGSProcess(const sConfig& config);
    ~cTOVConnectToQGSProcess() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;
    bool OnStop(double dt) override;

    void OnConnectionError(int code);
    // The legal-terms box's link button: opens the privacy policy; the box stays.
    bool OnPPClick(cSpecialMsgBoxInstance* box);
    bool CheckQGSConnectionLevel() const;
    // False only when the player accepted an older version of the terms.
    bool CheckLegalStuffBeforeSignin() const;

    // Sign-in processes started and not yet stopped or destroyed.
    static int m_AliveInstanceNum;
    // The sign-in processes that exist now, oldest first (made and not yet
    // destroyed, whether started or not).
    static const Qv::DynamicArray<cTOVConnectToQGSProcess*>& GetExisting();

    Qv::s8 m_State = StateCheckLevel;
    Qv::Delegate<void(bool)> m_FinishedCallback;
    int m_ConnectionLevel = 1;
    PlatformLib::PPtr<cQGSGetAuthInfoProcess> m_AuthInfoProcess;
    PlatformLib::PPtr<cGUIMsgBoxInstance> m_LegalTermsMsgBox;
    PlatformLib::PPtr<cGUIDefaultMsgBoxInstance> m_DeleteConfirmMsgBox;
    PlatformLib::PPtr<cQGSOnlineOperationBaseProcess> m_DeleteDataOperation;
    sQGSAuthInfo m_AuthInfo;
    BufferedString m_DefaultUserName;
    bool m_TermsAcceptedNow = false;
    bool m_OfferDataDeletion = false;
    bool m_NoRevokedTermsPrompt = false;
    int m_ConnectionError = 0;
    PlatformLib::EventHandler<void(int)> m_ConnectionErrorHandler;
    bool m_Counted = false;

private:
    // Where the player would have to be asked: a level-2 process goes on as
    // a connect-only one without error (true); otherwise false and the
    // caller records its error.
    bool FallBack();
    void ProcessGetAuthInfoResult();
    void PopNewLegalTermsMsgBox();
    void ProcessNewLegalTermsMsgBoxResult(int result);
    void PopDeletePrivateDataConfirmMsgBox();
    void CreateDeletePrivateDataOperation();
    void ProcessDeletePrivateDataOperationResult();
    void StartConnection();
    void ProcessConnectionResult();
    void ProcessConnectionError(int code);
    void ProcessLegalTermsSignInError();
    void Uncount();
};
