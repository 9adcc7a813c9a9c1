#pragma once
// Awards buy-in tokens (the booster "buyin") without a purchase: after a
// single game that beat the table's best score it shows the award pop-up
// and credits one default pack when the player collects it; for a deep-link
// reward it credits the given number at once, and a deep-link reward's
// claim marker (an inventory item) travels in the same request, so the
// server applies both or neither. The add on "BOOSTER_buyin"
// (within 0 and the booster's maximum) carries a transaction token drawn at
// construction and kept across retries, so the server credits one award
// once. While any award exists the result screen holds back its animation
// (m_Running). Main thread only.
#include "Process/PlatformLib/Net/GameServerComplexTransaction.h"
#include "Process/PlatformLib/Net/GameServerInventoryTransaction.h"
#include "Process/PlatformLib/Net/GameServerProfileRequest.h"
#include "Process/PlatformLib/Process.h"
#include "base/qvtypes.h"

#include <functional>

class cGUIWaitMsgBoxProcess;
class cGUIMsgBoxProcess;
class cGUIMsgBoxInstance;
class cTOVConnectToQGSProcess;

class cMEKAwardBuyInTokenProcess : public PlatformLib::Process {
public:
    static constexpr const char* TokenKey = "BOOSTER_buyin";
    enum : int {
        StepAwardPopup = 0,
        StepAwardAnswer = 1,
        StepSignIn = 2,
        StepSignInResult = 3,
        StepGrant = 4,
        StepGrantWait = 5,
        StepGrantResult = 6,
        StepErrorAnswer = 7,
    };
    // No award box when its answer is read.
    static constexpr int ErrorNoAwardBox = -1;
    // No error box when its answer is read.
    static constexpr int ErrorNoErrorBox = -3;
    // The sign-in failed, or the player gave up after an error.
    static constexpr int ErrorGaveUp = -4;
    // The server holds the claim already (another device of the account
    // was first): nothing was credited, and there is nothing to retry.
    static constexpr int ErrorClaimedAlready = -5;
    // The server's answer to a claim marker it already holds.
    static constexpr int ServerClaimExists = 36;

    // The high-score award: the pop-up first, then one default pack.
    cMEKAwardBuyInTokenProcess();
    // A credit of amount tokens without the pop-up.
    explicit cMEKAwardBuyInTokenProcess(int amount);
    // A credit of amount tokens without the pop-up that records the claim
    // item in the same request: the add and the item apply together or not
    // at all, so a claim is never recorded without its credit nor the
    // credit granted twice.
    cMEKAwardBuyInTokenProcess(int amount, const PlatformLib::GameServerInventoryItem& claim);
    ~cMEKAwardBuyInTokenProcess() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;
    bool OnStop(double dt) override;
    // Runs the finish callback, once.
    void OnFinished() override;

    // Called once when the process has finished, whatever the outcome, so
    // that its holder can let it go (the object, and with it its share of
    // m_Running, lives as long as someone holds it).
    void SetFinishCallback(std::function<void()> callback) { m_FinishCallback = std::move(callback); }

    void OpenWaitMsgBox();
    void CloseWaitMsgBox(bool immediate);
    // The retry box of a failed server step (the code is not shown).
    void OnGSError(int code);
    // A failed grant: an authentication code draws a new token first.
    void OnGSAuthError(int code);

    int GetStep() const { return m_Step; }
    int GetAmount() const { return m_Amount; }
    Qv::u64 GetTransactionToken() const { return m_TransactionToken; }
    cGUIMsgBoxInstance* GetAwardBox() const { return m_AwardBox.Get(); }
    cGUIWaitMsgBoxProcess* GetWaitBox() const { return m_WaitBox.Get(); }
    bool HasClaim() const { return m_HasClaim; }

    // The award processes in existence (made and not yet destroyed).
    static int m_Running;

private:
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> m_WaitBox;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_ErrorBox;
    PlatformLib::PPtr<PlatformLib::GameServerProfileRequest> m_ProfileRequest;
    // Carries the token with the request.
    PlatformLib::PPtr<PlatformLib::GameServerComplexTransaction> m_Transaction;
    PlatformLib::PPtr<cTOVConnectToQGSProcess> m_ConnectProcess;
    Qv::u64 m_TransactionToken;
    int m_Step;
    int m_Amount;
    PlatformLib::PPtr<cGUIMsgBoxInstance> m_AwardBox;
    // The claim item sent with the add, when there is one.
    bool m_HasClaim = false;
    PlatformLib::GameServerInventoryItem m_Claim;
    PlatformLib::PPtr<PlatformLib::GameServerInventoryTransaction> m_ClaimTransaction;
    std::function<void()> m_FinishCallback;
};
