#pragma once
// The store glue: the one object that talks to the phone store. It reads
// product information for the price lookups (filling the price cache and the
// product catalogue), buys one product at a time for a purchase process or a
// booster purchase, restores completed purchases, and sees every transaction
// the payment queue reports.
//
// A transaction is finished only after its content was delivered and
// recorded: a purchased or restored transaction answers the waiting purchase
// only when its product (and, once known, its transaction) matches, and only
// when its receipt verifies; every verified non-consumable is recorded at
// once; tables and ad removal are then finished, while the wizard pack and
// consumables stay unfinished until the step that credits them finishes them
// (finishTransaction). A transaction that finds no waiting purchase (a late
// answer, a cancelled wait, the store's own page, an earlier run) goes to the
// delivery queue, which hands it to the delivery handler registered for its
// kind whenever the catalogue is ready and no purchase waits; without a
// handler it stays unfinished (one log line). A receipt proves one
// transaction: its transaction id and product id must be the transaction's.
//
// The player hears of a waiting purchase that does not complete in a box: a
// charge that cannot be delivered yet (the receipt does not verify, the store
// waits for approval) is pending and delivered at a later start; a product
// the store does not sell is an unexpected purchase error.
//
// Processes reach the handler through the adaptor ciOSAppStoreHandler they
// embed; an adaptor forgets itself in the handler when it goes, so a late
// answer never reaches a destroyed process. One operation at a time: a
// process starts its request only while IsBusy is false. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "Process/PlatformLib/Process.h"
#include "_linux/PhoneStore.h"
#include "base/purestring.h"

class cQPGetPriceOfSKUProcess;
class iOSAppStoreHandler;

class ciOSAppStoreHandler {
public:
    // The one handler (made by the first adaptor).
    static iOSAppStoreHandler* sAppStoreHandler;

    ciOSAppStoreHandler();
    virtual ~ciOSAppStoreHandler();
    ciOSAppStoreHandler(const ciOSAppStoreHandler&) = delete;
    ciOSAppStoreHandler& operator=(const ciOSAppStoreHandler&) = delete;

    // The store's answer to a purchase this adaptor asked for.
    virtual void OnRequestPurchaseProductsFinished(bool success);
};

class iOSAppStoreHandler : public PhoneStore::Observer {
public:
    enum { eState_Idle = 0, eState_PurchaseTable = 1, eState_PurchaseBooster = 2, eState_ProductInformation = 3 };

    // The handler, made and registered with the store on first use.
    static iOSAppStoreHandler* Get();

    int State() const { return mState; }
    bool IsBusy() const { return mBusy; }
    bool canMakePurchases() const;
    // Product information for every product of the process's list.
    void getAvailableProducts(cQPGetPriceOfSKUProcess* process);
    // Buys one product for a purchase (tables and every other product) or
    // one booster product.
    void purchaseProduct(ciOSAppStoreHandler* adaptor, const Qv::PureString& productId);
    void purchaseBooster(ciOSAppStoreHandler* adaptor, const Qv::PureString& productId);
    void cleanSKUProcess();
    cQPGetPriceOfSKUProcess* WaitingSKUProcess() const { return mSKUProcess.Get(); }
    void cleanBuyTableProcess();
    void cleanBuyBoosterProcess();
    void clean();
    // The adaptor is going: no answer reaches it any more.
    void forgetAdaptor(ciOSAppStoreHandler* adaptor);

    // Restores the completed purchases: the callback hears the restored
    // transactions whose receipts verify (each recorded and delivered).
    using RestoreCallback = std::function<void(const std::vector<PhoneStore::Transaction>&)>;
    void restoreCompletedTransactions(RestoreCallback callback);
    bool IsRestoring() const { return static_cast<bool>(m_RestoreCallback); }
    // The content of the transaction has been delivered: the store may
    // forget it.
    void finishTransaction(const std::string& transactionId);
    // The transaction that answered the last purchase with success.
    const PhoneStore::Transaction& LastPurchase() const { return m_LastPurchase; }

    // Delivery of transactions no purchase waits for.
    enum class eDelivery {
        Delivered, // content delivered and recorded: finished
        Kept,      // delivered or pending, finished later by its credit step
        Refused,   // not delivered (receipt does not verify, record not saved): stays
    };
    using DeliveryHandler = std::function<eDelivery(const PhoneStore::Transaction&)>;
    // Kinds: "table" (a table's product), "removeads", "wizpack", another
    // in-app purchase's code, "bundle" (a product of a bundle definition),
    // "consumable", "other".
    void RegisterDeliveryHandler(const std::string& kind, DeliveryHandler handler);
    static std::string KindOf(const std::string& productId);
    // The store's unfinished transactions join the queue (start-up).
    void QueueUnfinished();
    // Hands queued transactions to their handlers when the catalogue is
    // ready and no purchase waits (every frame).
    void ProcessDeliveryQueue();
    size_t QueuedCount() const { return m_Queue.size(); }
    // The credit step of a kind whose content a later step credits (token
    // packs, the wizard pack): started for a bought transaction by the
    // kind's delivery handler and by a purchase that waits for the credit.
    using CommitStarter = std::function<PlatformLib::PPtr<PlatformLib::Process>(const PhoneStore::Transaction&)>;
    void RegisterCommitStarter(const std::string& kind, CommitStarter starter);
    // The credit of the transaction, started; null when its kind has none.
    PlatformLib::PPtr<PlatformLib::Process> StartCommit(const PhoneStore::Transaction& transaction);
    // The delivery of a verified table or remove-ads transaction: verify,
    // record, mark owned or remove the ads, finish.
    eDelivery DeliverNonConsumable(const PhoneStore::Transaction& transaction);

    // The store's answers.
    void OnProductsResponse(int requestId, const std::vector<PhoneStore::Product>& products) override;
    void OnTransactionsUpdated(const std::vector<PhoneStore::Transaction>& transactions) override;
    bool ShouldAddStorePayment(const PhoneStore::Product& product) override;
    void OnRestoreFinished() override;

    // Back to a new handler's state, queue and handlers emptied (tests).
    void ResetForTest();

    ~iOSAppStoreHandler() override;

private:
    iOSAppStoreHandler();
    void init();
    void StartPurchase(ciOSAppStoreHandler* adaptor, const Qv::PureString& productId, int state);
    void AnswerPurchase(bool success, bool paymentAdded = true);
    ciOSAppStoreHandler* WaitingAdaptor() const;
    bool MatchesWaitingPurchase(const PhoneStore::Transaction& transaction) const;
    void OnTransaction(const PhoneStore::Transaction& transaction);
    // Delivers the waiting purchase's transaction and answers the purchase:
    // success unless the delivery was refused.
    void AnswerWithDelivery(const PhoneStore::Transaction& transaction);
    void Enqueue(const PhoneStore::Transaction& transaction);
    // Verify, record a non-consumable, deliver what this library delivers;
    // Kept for what a later credit step finishes.
    eDelivery DeliverVerified(const PhoneStore::Transaction& transaction);
    static bool IsConsumable(const std::string& productId);

    int mState = eState_Idle;
    int mProductsRequest = 0;
    PlatformLib::PPtr<cQPGetPriceOfSKUProcess> mSKUProcess;
    ciOSAppStoreHandler* mBuyProcess = nullptr;
    ciOSAppStoreHandler* mBuyBoosterProcess = nullptr;
    std::string mProductId;
    // The waiting purchase's transaction, once the store has named it.
    std::string mTransactionId;
    bool mBusy = false;

    PhoneStore::Transaction m_LastPurchase;
    RestoreCallback m_RestoreCallback;
    std::vector<PhoneStore::Transaction> m_Restored;
    std::vector<PhoneStore::Transaction> m_Queue;
    // Transactions whose kind has no handler yet (reported once); they go
    // back into the queue when a handler of their kind registers.
    std::vector<PhoneStore::Transaction> m_Waiting;
    std::vector<std::pair<std::string, DeliveryHandler>> m_Handlers;
    std::vector<std::pair<std::string, CommitStarter>> m_CommitStarters;
    PlatformLib::PPtr<PlatformLib::Process> m_Step;
};
