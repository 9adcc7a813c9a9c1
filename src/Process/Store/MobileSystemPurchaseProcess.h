#pragma once
// The purchase of one product from the phone store that reports only
// success or failure: Create gives the platform process, which waits until
// the store handler is free, asks it to buy the product and finishes without
// error once the store answered with success. Every failure of the store
// (failed transaction, payments disabled, unknown product, a receipt that
// does not verify) ends it with ErrorStore. There is no time-out: an
// unanswered purchase waits until its owner stops or cancels it, and then
// a late answer goes to the store's delivery queue, not to this process.
// Main thread only.
#include "Process/PlatformLib/Process.h"
#include "Process/Store/AppStoreHandler.h"
#include "base/qvstring.h"

class cMobileSystemPurchaseProcess : public PlatformLib::Process {
public:
    static constexpr int ErrorStore = -3;

    // The platform purchase of the product, started; the flag has no effect
    // here. The caller waits for it: success is the absence of an error.
    static PlatformLib::PPtr<cMobileSystemPurchaseProcess> Create(const Qv::PureString& productId, bool flag);

    const Qv::String& GetProductId() const { return m_ProductId; }

protected:
    explicit cMobileSystemPurchaseProcess(const Qv::PureString& productId);

    Qv::String m_ProductId;
};

class ciOSSystemPurchaseProcess : public cMobileSystemPurchaseProcess, public ciOSAppStoreHandler {
public:
    enum ePurchaseState { eNotRequested = 0, eRequested = 1, eBought = 2 };

    explicit ciOSSystemPurchaseProcess(const Qv::PureString& productId);
    ~ciOSSystemPurchaseProcess() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;
    void OnRequestPurchaseProductsFinished(bool success) override;

    int GetPurchaseState() const { return m_PurchaseState; }

private:
    // Lets the handler go when it still waits for this process.
    void Clean();

    int m_PurchaseState = eNotRequested;
};
