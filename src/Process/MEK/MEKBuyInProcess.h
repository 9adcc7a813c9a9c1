#pragma once
// The buy-in of an extra ball when the last ball of a single online game is
// lost: signs in when needed, grants pending gift tokens, synchronises the
// booster inventory, shows the continue popup, then spends one buy-in token
// on the game server (one add of -1 on "BOOSTER_buyin" that the server
// refuses below 0) or takes the advertisement path. The spend carries a
// transaction token drawn once per offer and kept across retries, so the
// server takes one token at most. The table's touch input is off while it
// runs. Main thread only.
#include "Process/PlatformLib/Net/GameServerComplexTransaction.h"
#include "Process/PlatformLib/Net/GameServerProfileRequest.h"
#include "Process/PlatformLib/Process.h"
#include "Process/IntroduceBuyInTokenAtStartUp.h"
#include "base/embeddedstring.h"
#include "base/qvtypes.h"

class cGUIWaitMsgBoxProcess;
class cGUIMsgBoxProcess;
class cKORBuyInMBoxInstance;
class cTOVConnectToQGSProcess;

class cMEKBuyInProcess : public PlatformLib::Process {
public:
    static constexpr const char* TokenKey = "BOOSTER_buyin";
    enum : int {
        StepStart = 0,
        StepGift = 1,
        StepSync = 2,
        StepSyncWait = 3,
        StepPopup = 4,
        StepSpend = 5,
        StepAd = 6,
        StepAdUnavailable = 7,
        StepSignIn = 8,
    };
    // The popup's choices: spend a token, watch an advertisement, the
    // popup obtained the ball itself; 7 keeps the buy-in waiting.
    enum : int { ChoiceToken = 0, ChoiceAd = 1, ChoiceFree = 2, ChoiceWait = 7 };
    // Errors: the server step failed ("QGS_SIGNIN_ERROR" shown), the
    // sign-in failed (nothing shown).
    static constexpr int ErrorServer = -3;
    static constexpr int ErrorSignIn = -4;

    explicit cMEKBuyInProcess(int tableId);
    ~cMEKBuyInProcess() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;
    bool OnStop(double dt) override;

    bool IsPurchased() const { return m_Purchased; }
    int GetStep() const { return m_Step; }
    Qv::u64 GetTransactionToken() const { return m_TransactionToken; }
    cKORBuyInMBoxInstance* GetPopup() const { return m_Popup.Get(); }

private:
    void OpenWaitBox(bool cancelable);
    void CloseWaitBox(bool immediate);
    void OpenPopup();
    void StartSpending();
    void StartAdvertisement();
    int PopupTimeLeft() const;

    int m_TableId;
    Qv::s8 m_Step = StepStart;
    Qv::u8 m_StepAfterSignIn = StepGift;
    bool m_Purchased = false;
    PlatformLib::PPtr<cKORBuyInMBoxInstance> m_Popup;
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> m_WaitBox;
    PlatformLib::PPtr<cTOVConnectToQGSProcess> m_SignIn;
    PlatformLib::PPtr<PlatformLib::GameServerProfileRequest> m_SpendRequest;
    PlatformLib::PPtr<PlatformLib::GameServerComplexTransaction> m_Transaction;
    PlatformLib::PPtr<PlatformLib::Process> m_Child;
    Qv::u64 m_TransactionToken;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_MessageBox;
};

// A rewarded advertisement that adds boosters: in this system no
// advertisement process exists, so it ends at its third step with error -1
// (no advertisement), which the buy-in takes as no extra ball without a
// message.
class cMEKShowAdForBoosterProcess : public PlatformLib::Process {
public:
    static constexpr int ErrorNoAd = -1;
    static constexpr int ErrorAdFailed = -2;

    cMEKShowAdForBoosterProcess(int placement, const Qv::PureString& code);
    ~cMEKShowAdForBoosterProcess() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;

private:
    PlatformLib::PPtr<PlatformLib::Process> m_AdProcess;
    int m_Step = 0;
    int m_Placement;
    Qv::EmbeddedString<16> m_Code;
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> m_WaitBox;
};

// The introduction of buy-in tokens that the start-up pop-ups make when the
// collection screen is up, the player signed in and the server offers
// tokens: this game has nothing to introduce, so it ends at its first step,
// showing and changing nothing. The meta-game's start-up installs it behind
// the start-up's factory (Install).
class cIntroduceBuyInTokenAtStartUpImpl : public cIntroduceBuyInTokenAtStartUp {
public:
    static void Install();
    static void Uninstall();

    cIntroduceBuyInTokenAtStartUpImpl();
    ~cIntroduceBuyInTokenAtStartUpImpl() override;

    bool OnWork(double dt) override;

protected:
    // Kept for the introduction's own screens; none exist, so they stay
    // zero and empty.
    int m_Step = 0;
    PlatformLib::PPtr<PlatformLib::Process> m_Child;
    int m_Shown = 0;
};
