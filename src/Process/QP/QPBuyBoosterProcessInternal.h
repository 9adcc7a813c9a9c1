#pragma once
// The store side of a booster or buy-in token pack: a purchase through the
// phone store, or the consumption of a bought pack once the game server has
// credited it. A consumable's store transaction stays unfinished until its
// consumption, so a pack whose credit never succeeded is delivered again at
// the next start. Create gives the platform process, started; the caller
// waits for it: success is the absence of an error code. Main thread only.
#include <string>

#include "Process/PlatformLib/Process.h"
#include "Process/Store/AppStoreHandler.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

class cQPBuyBoosterProcessInternal : public PlatformLib::Process {
public:
    enum eTypeList : Qv::u8 { eType_Purchase = 0, eType_Consume = 1 };
    static constexpr int ErrorStore = -1;

    // A consumption finishes the transaction of its id; without one it
    // finishes nothing.
    static PlatformLib::PPtr<cQPBuyBoosterProcessInternal> Create(const Qv::PureString& productId, eTypeList type,
                                                                  const std::string& transactionId = std::string());

    const Qv::String& GetProductId() const { return m_ProductId; }
    eTypeList GetType() const { return m_Type; }
    // A purchase: the transaction the store answered with (once bought); a
    // consumption: the transaction it finishes.
    const std::string& GetTransactionId() const { return m_TransactionId; }

    // Tests: the next count consumptions fail without finishing anything.
    static void SetConsumeFailuresForTest(int count);

protected:
    cQPBuyBoosterProcessInternal(const Qv::PureString& productId, eTypeList type, const std::string& transactionId);
    // Finishes the transaction; false when the consumption failed.
    bool Consume();

    Qv::String m_ProductId;
    eTypeList m_Type;
    std::string m_TransactionId;
};

class cQPiOSBuyBoosterProcessInternal : public cQPBuyBoosterProcessInternal, public ciOSAppStoreHandler {
public:
    enum eStoreState { eStore_NotRequested = 0, eStore_Requested = 1, eStore_Ended = 3 };

    cQPiOSBuyBoosterProcessInternal(const Qv::PureString& productId, eTypeList type, const std::string& transactionId);
    ~cQPiOSBuyBoosterProcessInternal() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;
    void OnRequestPurchaseProductsFinished(bool success) override;

    int GetStoreState() const { return m_StoreState; }

private:
    // A later answer of the store goes to the delivery queue, not here.
    void Clean();

    int m_StoreState = eStore_NotRequested;
};
