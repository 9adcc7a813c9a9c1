#pragma once
// What the booster purchase and the booster commit share: both add a pack
// to the player's count in the game-server profile and only then consume
// the store purchase. Both wait behind a cancellable "PLEASEWAIT" box, sign
// in to the game server first, answer a failed request with the retry box
// "QGS_SIGNIN_ERROR" (retry from the start, or only the consume when that
// was what failed), draw a new transaction token when the server refused
// the old one, and consume the store purchase with the kept token
// forgotten once it is consumed.
//
// The two keep their own step numbers; this base is told which of them are
// the retry box and the consume. Main thread only.
#include <string>

#include "Process/MEK/MEKBoosterGrantTokens.h"
#include "Process/PlatformLib/Process.h"
#include "base/embeddedstring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

class cGUIWaitMsgBoxProcess;
class cGUIMsgBoxProcess;
class cQPBuyBoosterProcessInternal;
class cTOVConnectToQGSProcess;

class cMEKBoosterCreditProcess : public PlatformLib::Process {
public:
    static constexpr int ErrorNoPack = -1;
    static constexpr int ErrorUnexpected = -2;
    static constexpr int ErrorNoBox = -3;
    static constexpr int ErrorSignIn = -4;
    // The server reports the grant's token as already applied.
    static constexpr int CodeAlreadyCredited = 130;

    // The steps of the derived process that this base moves to, and the
    // word its log lines use for the credit ("credit", "commit").
    struct sSteps {
        Qv::s8 m_SignIn;
        Qv::s8 m_SignInResult;
        Qv::s8 m_ErrorBox;
        Qv::s8 m_ConsumeResult;
        const char* m_What;
    };

    void OpenWaitMsgBox();
    void CloseWaitMsgBox(bool now);
    // Logs the failure and opens the retry box (the step becomes the box's).
    void OnGSError(int code);
    // As OnGSError; a refused token is replaced first.
    void OnGSAuthError(int code);

    Qv::s8 GetStep() const { return m_Step; }
    Qv::u64 GetTransactionToken() const { return m_TransactionToken; }
    Qv::u16 GetPackSize() const { return m_PackSize; }
    const Qv::String& GetProductId() const { return m_ProductId; }
    cGUIWaitMsgBoxProcess* GetWaitBox() const { return m_WaitBox.Get(); }

protected:
    // How a shared step ended for OnWork: go on (and end on an error), wait
    // for the next frame, or finish.
    enum class eStepEnd { Continue, Wait, Finish };

    cMEKBoosterCreditProcess(const Qv::PureString& name, const sSteps& steps, Qv::s8 firstStep);
    ~cMEKBoosterCreditProcess() override;

    void Wait(PlatformLib::Process* child);
    // True when the player cancelled the wait box: the process is then
    // cancelled.
    bool CancelledByWaitBox();
    // Starts the game-server sign-in at the connection level (quiet while a
    // quiet reconnect is due) and waits for it in the sign-in result step.
    void StartSignIn(int connectionLevel);
    // Consumes the store purchase of the product; false when the consume
    // runs (the consume step waits for it), true when the store has none.
    bool StartConsume(const Qv::PureString& productId);
    // The consume step: the product's purchase consumed ends the credit.
    eStepEnd WorkConsumeResult();
    // The retry box step: cancel ends in the sign-in error; retry consumes
    // the product again when only the consume had failed, else starts over
    // at the sign-in.
    void WorkErrorBox(const Qv::PureString& productId);
    // The boxes closed (at once when cancelled), as a stop or cancel does.
    void CloseBoxes(bool cancelled);
    // The grant let go, and an unexpected error told to the player.
    void EndCredit();

    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> m_WaitBox;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_ErrorBox;
    PlatformLib::PPtr<cQPBuyBoosterProcessInternal> m_StoreProcess;
    PlatformLib::PPtr<cTOVConnectToQGSProcess> m_ConnectProcess;
    sMEKBoosterGrant m_Grant;
    bool m_QuietReconnect = false;
    Qv::s8 m_Step;
    bool m_RetryFromStart = false;
    bool m_WaitBoxCancelled = false;
    Qv::u16 m_PackSize = 0;
    Qv::u64 m_TransactionToken = 0;
    Qv::String m_ProductId;
    Qv::EmbeddedString<64> m_CountKey;
    Qv::String m_Code;
    // The store transaction to finish, when known.
    std::string m_StoreTransactionId;

private:
    void OnWaitBoxCancel(cGUIWaitMsgBoxProcess* box);

    sSteps m_Steps;
};
