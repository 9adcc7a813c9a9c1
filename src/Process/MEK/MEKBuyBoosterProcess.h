#pragma once
// The purchase of one pack of a booster (for instance buy-in tokens) for
// real money: sign in to the game server, let the phone store sell the
// pack's product, add the pack to the booster's count in the player's
// game-server profile, and only then consume the store purchase. A purchase
// whose credit never succeeds (the player cancels the retry box, the
// program stops) stays unfinished in the store and is credited at the next
// start through the store's delivery queue (CreateForDelivery), with the
// same transaction token, which the server applies once.
//
// Before the purchase of a player without a linked social account it warns
// that purchases are not tied to one (never on a TV device, never once the
// player asked not to see it again). Creating the process starts it; while
// one runs s_HasActiveBuyProcess is set. Main thread only.
#include <string>

#include "Process/MEK/MEKBoosterGrantTokens.h"
#include "Process/PlatformLib/Process.h"
#include "Standins/PhoneStore/PhoneStore.h"
#include "base/embeddedstring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

class cGUIWaitMsgBoxProcess;
class cGUIMsgBoxProcess;
class cMEKFacebookLinkWarningMBoxInstance;
class cQPBuyBoosterProcessInternal;
class cTOVConnectToQGSProcess;

class cMEKBuyBoosterProcess : public PlatformLib::Process {
public:
    enum : Qv::s8 {
        StepPurchase = 0,
        StepStoreResult = 1,
        StepPause = 2,
        StepSignIn = 3,
        StepSignInResult = 4,
        StepGrant = 5,
        StepGrantWait = 6,
        StepGrantResult = 7,
        StepErrorBox = 8,
        StepConsumeResult = 10,
        StepLinkWarning = 11,
    };
    static constexpr int ErrorNoPack = -1;
    static constexpr int ErrorUnexpected = -2;
    static constexpr int ErrorNoBox = -3;
    static constexpr int ErrorSignIn = -4;
    // The server reports the grant's token as already applied.
    static constexpr int CodeAlreadyCredited = 130;
    static constexpr float PauseAfterPurchase = 0.1f;

    static bool s_HasActiveBuyProcess;

    // Code, earn type (of the earned event), the price and currency code
    // shown to the player (events only), no wait box of its own.
    cMEKBuyBoosterProcess(const Qv::PureString& code, int earnType, float price, const Qv::String& currencyCode,
                          bool noWaitBox);
    ~cMEKBuyBoosterProcess() override;

    // Credits a bought booster pack no purchase waited for (the store's
    // delivery queue): null when the product is no booster pack.
    static PlatformLib::PPtr<cMEKBuyBoosterProcess> CreateForDelivery(const PhoneStore::Transaction& transaction);

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;

    void OpenWaitMsgBox();
    void CloseWaitMsgBox(bool now);
    void OnGSError(int code);
    void OnGSAuthError(int code);
    bool StartConsume();

    Qv::s8 GetStep() const { return m_Step; }
    Qv::u64 GetTransactionToken() const { return m_TransactionToken; }
    const Qv::String& GetProductId() const { return m_ProductId; }
    Qv::u16 GetPackSize() const { return m_PackSize; }
    Qv::u16 GetPurchaseId() const { return m_PurchaseId; }
    const std::string& GetStoreTransactionId() const { return m_StoreTransactionId; }
    cGUIWaitMsgBoxProcess* GetWaitBox() const { return m_WaitBox.Get(); }
    PlatformLib::GameServerProfileRequest* GetGrantRequest() const { return m_Grant.request.Get(); }

private:
    cMEKBuyBoosterProcess(const Qv::PureString& code, const PhoneStore::Transaction& transaction);
    void StartStorePurchase();
    void StartGrant();
    void OnWaitBoxCancel(cGUIWaitMsgBoxProcess* box);
    void Wait(PlatformLib::Process* child);
    // The purchase ended (consumed, already credited): its token goes.
    void Consumed();

    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> m_WaitBox;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_ErrorBox;
    PlatformLib::PPtr<cMEKFacebookLinkWarningMBoxInstance> m_LinkWarning;
    sMEKBoosterGrant m_Grant;
    PlatformLib::PPtr<cQPBuyBoosterProcessInternal> m_StoreProcess;
    bool m_QuietReconnect = false;
    Qv::s8 m_StepAfterSignIn = StepPurchase;
    float m_Pause = 0.0f;
    PlatformLib::PPtr<cTOVConnectToQGSProcess> m_ConnectProcess;
    Qv::String m_ProductId;
    int m_PackListIndex = 0;
    Qv::EmbeddedString<64> m_CountKey;
    Qv::String m_Code;
    float m_Price = 0.0f;
    Qv::String m_CurrencyCode;
    int m_EarnType = 0;
    Qv::s8 m_Step = StepSignIn;
    bool m_RetryFromStart = false;
    Qv::u16 m_PackSize = 0;
    bool m_NoWaitBox = false;
    bool m_WaitBoxCancelled = false;
    Qv::u64 m_TransactionToken = 0;
    Qv::u16 m_PurchaseId = 0;
    // The store transaction of the bought pack (known once bought).
    std::string m_StoreTransactionId;
    // A delivery of an earlier purchase: no store purchase, no purchase
    // events.
    bool m_Delivery = false;
};
