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

#include "Process/MEK/MEKBoosterCreditProcess.h"
#include "_linux/PhoneStore.h"
#include "base/embeddedstring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

class cMEKFacebookLinkWarningMBoxInstance;

class cMEKBuyBoosterProcess : public cMEKBoosterCreditProcess {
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

    bool StartConsume();

    Qv::u16 GetPurchaseId() const { return m_PurchaseId; }
    const std::string& GetStoreTransactionId() const { return m_StoreTransactionId; }
    PlatformLib::GameServerProfileRequest* GetGrantRequest() const { return m_Grant.request.Get(); }

private:
    cMEKBuyBoosterProcess(const Qv::PureString& code, const PhoneStore::Transaction& transaction);
    void StartStorePurchase();
    void StartGrant();

    PlatformLib::PPtr<cMEKFacebookLinkWarningMBoxInstance> m_LinkWarning;
    Qv::s8 m_StepAfterSignIn = StepPurchase;
    float m_Pause = 0.0f;
    int m_PackListIndex = 0;
    float m_Price = 0.0f;
    Qv::String m_CurrencyCode;
    int m_EarnType = 0;
    bool m_NoWaitBox = false;
    Qv::u16 m_PurchaseId = 0;
    // A delivery of an earlier purchase: no store purchase, no purchase
    // events.
    bool m_Delivery = false;
};
