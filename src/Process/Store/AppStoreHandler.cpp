/*
 * Carries price lookups, purchases and restores between the game and the phone store through one
 * shared handler. A lookup or purchase notes who waits, sets mState and requests product
 * information; the answer either fills the price caches or adds the payment, whose transaction
 * comes back later through OnTransaction. A purchased transaction that matches the waiting
 * purchase is verified and answered at once, while others go to m_Queue, which DeliveryStep drains
 * once the catalogue is ready. mState decides how an answer is read and which adaptor hears it, so
 * it must be right before an answer is handled.
 */
#include "Process/Store/AppStoreHandler.h"

#include <algorithm>

#include "Process/PlatformLib/Service.h"
#include "Process/Store/Catalogue/ZoruzozLicenseHandler.h"
#include "Process/Store/GetPriceOfSKUProcess.h"
#include "Process/Store/StoreEntitlements.h"
#include "bundle_definition.h"
#include "Process/Store/BoosterProducts.h"
#include "TOV_GUI/Layers/BundlePurchase.h"
#include "cross_promotion_gates.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "base/format.h"
#include "base/log.h"
#include "base/stdstring.h"
#include "table_info_holder.h"

Qv::Log log_store(Qv::log, Qv::PureString("store"), Qv::LogInfo);

iOSAppStoreHandler* ciOSAppStoreHandler::sAppStoreHandler = nullptr;

namespace {

using PhoneStore::AsPure;
using PhoneStore::Transaction;
using PhoneStore::TransactionState;

// Text that cannot be converted gives an empty string instead of a partly filled one.
Qv::Ucs2 Ucs2FromUtf8(const std::string& text)
{
    Qv::Ucs2 result;
    if (!result.set(text.c_str(), Qv::s32(text.size())))
        result = Qv::Ucs2();
    return result;
}

// What the player hears of a purchase the store did not complete: a charge
// that cannot be delivered yet, or a product the store does not sell.
constexpr const char* PendingTextKey = "PURCHASE_PENDING";
constexpr const char* UnknownProductTextKey = "PURCHASE_UNEXPECTED_ERROR";

void ShowStoreBox(const char* key)
{
    // Without the message boxes (tools, tests of the glue alone) the log
    // line says it.
    if (!cGUIMsgBoxHandler::GetIfCreated())
        return;
    auto* box = new cGUIMsgBoxProcess(Qv::PureString(key), 2, 1, 0);
    box->AddFunction(Qv::PureString("MBOK"), 0);
}

// Hands the delivery queue to its handlers once per frame.
class DeliveryStep : public PlatformLib::Service {
public:
    DeliveryStep() : PlatformLib::Service(Qv::PureString("iOSAppStoreHandler"), true) { Start(); }
    bool OnWork(double) override
    {
        // Reads the pointer instead of calling Get, so the step never creates the handler by
        // itself.
        if (ciOSAppStoreHandler::sAppStoreHandler)
            ciOSAppStoreHandler::sAppStoreHandler->ProcessDeliveryQueue();
        return false;
    }
};

} // namespace

// Making an adaptor is enough to bring up the handler, so later calls through sAppStoreHandler
// find it set.
ciOSAppStoreHandler::ciOSAppStoreHandler()
{
    iOSAppStoreHandler::Get();
}

ciOSAppStoreHandler::~ciOSAppStoreHandler()
{
    if (sAppStoreHandler)
        sAppStoreHandler->forgetAdaptor(this);
}

// Does nothing by default; an adaptor that buys something overrides it to hear the outcome.
void ciOSAppStoreHandler::OnRequestPurchaseProductsFinished(bool) {}

iOSAppStoreHandler* iOSAppStoreHandler::Get()
{
    if (!ciOSAppStoreHandler::sAppStoreHandler) {
        // The pointer is set before init runs, so code reached from init that calls Get finds this
        // object instead of making a second one.
        ciOSAppStoreHandler::sAppStoreHandler = new iOSAppStoreHandler();
        ciOSAppStoreHandler::sAppStoreHandler->init();
    }
    return ciOSAppStoreHandler::sAppStoreHandler;
}

iOSAppStoreHandler::iOSAppStoreHandler() = default;

iOSAppStoreHandler::~iOSAppStoreHandler()
{
    // The store must not keep a pointer to an observer that is gone.
    PhoneStore::Store::Get().SetObserver(nullptr);
}

void iOSAppStoreHandler::init()
{
    PhoneStore::Store::Get().SetObserver(this);
    clean();
    mState = eState_Idle;
    mBusy = false;
    // A step that still runs is kept; a second one would drain the same queue twice per frame.
    if (!m_Step || m_Step->IsEnded())
        m_Step = new DeliveryStep();
}

// Handlers and commit starters are dropped too, so a test has to register its own again. An open
// product request is only forgotten here, not cancelled: its answer no longer has the expected id
// and OnProductsResponse ignores it.
void iOSAppStoreHandler::ResetForTest()
{
    clean();
    mState = eState_Idle;
    mProductsRequest = 0;
    mProductId.clear();
    mTransactionId.clear();
    m_LastPurchase = Transaction();
    m_RestoreCallback = nullptr;
    m_Restored.clear();
    m_Queue.clear();
    m_Waiting.clear();
    m_Handlers.clear();
    m_CommitStarters.clear();
    PhoneStore::Store::Get().SetObserver(this);
    if (!m_Step || m_Step->IsEnded())
        m_Step = new DeliveryStep();
}

bool iOSAppStoreHandler::canMakePurchases() const
{
    return PhoneStore::Store::Get().canMakePayments();
}

void iOSAppStoreHandler::cleanSKUProcess()
{
    // The store drops the answer of a request nobody waits for.
    if (mState == eState_ProductInformation && mProductsRequest != 0) {
        // mProductsRequest is shared with purchases. The state check keeps this from cancelling
        // the product request of a purchase when only the price lookup is to be dropped.
        PhoneStore::Store::Get().CancelRequest(mProductsRequest);
        mProductsRequest = 0;
    }
    mSKUProcess = nullptr;
    mBusy = false;
}

// Only the waiting side is dropped: mState and mProductId stay. A purchased transaction that
// arrives afterwards finds no adaptor, does not match, and is queued for delivery.
void iOSAppStoreHandler::cleanBuyTableProcess()
{
    mBuyProcess = nullptr;
    mBusy = false;
}

void iOSAppStoreHandler::cleanBuyBoosterProcess()
{
    mBuyBoosterProcess = nullptr;
    mBusy = false;
}

// Empties all three waiting slots but, unlike cleanSKUProcess, leaves any open product request
// with the store.
void iOSAppStoreHandler::clean()
{
    mSKUProcess = nullptr;
    mBuyProcess = nullptr;
    mBuyBoosterProcess = nullptr;
    mBusy = false;
}

void iOSAppStoreHandler::forgetAdaptor(ciOSAppStoreHandler* adaptor)
{
    // Each slot is compared first, so a dying adaptor that waits for nothing does not disturb the
    // purchase of another one.
    if (mBuyProcess == adaptor)
        cleanBuyTableProcess();
    if (mBuyBoosterProcess == adaptor)
        cleanBuyBoosterProcess();
}

void iOSAppStoreHandler::getAvailableProducts(cQPGetPriceOfSKUProcess* process)
{
    // Has to run before the two lines below: it clears mBusy, and it reads the old mState to tell
    // whether the open request belongs to a lookup.
    cleanSKUProcess();
    mBusy = true;
    mState = eState_ProductInformation;
    mSKUProcess = process;
    std::vector<std::string> ids;
    for (const Qv::String& id : process->GetProductList())
        ids.push_back(Qv::stdString(id));
    mProductsRequest = PhoneStore::Store::Get().RequestProducts(ids);
}

void iOSAppStoreHandler::purchaseProduct(ciOSAppStoreHandler* adaptor, const Qv::PureString& productId)
{
    StartPurchase(adaptor, productId, eState_PurchaseTable);
}

void iOSAppStoreHandler::purchaseBooster(ciOSAppStoreHandler* adaptor, const Qv::PureString& productId)
{
    StartPurchase(adaptor, productId, eState_PurchaseBooster);
}

// Common start of both purchase kinds, which differ only in the slot that holds the adaptor. The
// payment is not added here: the product is requested first, and OnProductsResponse adds the
// payment once the store has confirmed that it sells it.
void iOSAppStoreHandler::StartPurchase(ciOSAppStoreHandler* adaptor, const Qv::PureString& productId, int state)
{
    if (state == eState_PurchaseBooster) {
        cleanBuyBoosterProcess();
        mBusy = true;
    } else {
        cleanBuyTableProcess();
    }
    mProductId = Qv::stdString(productId);
    // An id left from an earlier purchase would make MatchesWaitingPurchase reject the new
    // transaction.
    mTransactionId.clear();
    (state == eState_PurchaseBooster ? mBuyBoosterProcess : mBuyProcess) = adaptor;
    // The slot and the state must both be set before the refusal below, because AnswerPurchase
    // finds the adaptor through them.
    mState = state;
    if (canMakePurchases()) {
        mBusy = true;
        mProductsRequest = PhoneStore::Store::Get().RequestProducts({mProductId});
        return;
    }
    log_store.log_(Qv::LogInfo, "store: payments are not possible, purchase of \"%n\" refused", productId);
    AnswerPurchase(false, false);
}

// The state picks the slot, so an adaptor is found only while mState names its kind of purchase.
// Once a price lookup has changed the state, a purchase could not be answered any more, which is
// why callers start nothing while IsBusy is true.
ciOSAppStoreHandler* iOSAppStoreHandler::WaitingAdaptor() const
{
    if (mState == eState_PurchaseTable)
        return mBuyProcess;
    if (mState == eState_PurchaseBooster)
        return mBuyBoosterProcess;
    return nullptr;
}

// Ends the waiting purchase, if there is one. With paymentAdded false, as for impossible payments
// or an unknown product, mState keeps its purchase value, but the slot is empty and mBusy is
// false, so a new request can start.
void iOSAppStoreHandler::AnswerPurchase(bool success, bool paymentAdded)
{
    ciOSAppStoreHandler* adaptor = WaitingAdaptor();
    if (mState == eState_PurchaseTable)
        mBuyProcess = nullptr;
    else if (mState == eState_PurchaseBooster)
        mBuyBoosterProcess = nullptr;
    // A purchase refused before any payment was added keeps the state.
    if (adaptor && paymentAdded)
        mState = eState_Idle;
    mBusy = false;
    mTransactionId.clear();
    // Called last, with slot, busy flag and transaction id already reset, so the adaptor may start
    // its next purchase from inside the callback without having it wiped here.
    if (adaptor)
        adaptor->OnRequestPurchaseProductsFinished(success);
}

void iOSAppStoreHandler::OnProductsResponse(int requestId, const std::vector<PhoneStore::Product>& products)
{
    // Answers to a request that was replaced or cancelled carry another id and are dropped.
    if (requestId != mProductsRequest)
        return;
    mProductsRequest = 0;
    if (mState == eState_PurchaseTable || mState == eState_PurchaseBooster) {
        if (products.empty()) {
            log_store.log_(Qv::LogWarning, "store: the store does not sell \"%n\", purchase refused", AsPure(mProductId));
            if (WaitingAdaptor())
                ShowStoreBox(UnknownProductTextKey);
            AnswerPurchase(false, false);
            return;
        }
        if (products.front().id == mProductId) {
            mBusy = true;
            // From here the purchase goes on in OnTransaction, when the store reports the new
            // payment's transaction.
            PhoneStore::Store::Get().AddPayment(mProductId);
        }
        return;
    }
    if (mState != eState_ProductInformation)
        return;
    if (products.empty()) {
        if (mSKUProcess)
            mSKUProcess->SetAnswer(0.0f, Qv::PureString("UNKNOWN"), cQPiOSGetPriceOfSKUProcess::BuyText(),
                                   Ucs2FromUtf8("???"));
        mSKUProcess = nullptr;
        mState = eState_Idle;
        mBusy = false;
        return;
    }
    for (const PhoneStore::Product& product : products) {
        // Without a formatted price there is nothing to show the symbol's place, so the code goes
        // in front.
        const bool leading = product.formattedPrice.empty() || product.symbolFirst;
        if (log_store.isLogging(Qv::LogDebug)) {
            const std::string line = "store: product " + product.id + " \"" + product.title + "\" \"" +
                                     product.description + "\" " + std::to_string(product.price) + " " +
                                     product.locale + " " + product.currencyCode + ", symbol first: " +
                                     (leading ? "YES" : "NO");
            // The line is passed as an argument, not as the format, so a percent sign in a title
            // or description does no harm.
            log_store.log_(Qv::LogDebug, Qv::PureString("%n"), AsPure(line));
        }
        const Qv::Ucs2 formatted = Ucs2FromUtf8(product.formattedPrice);
        const Qv::String code = Qv::String(AsPure(product.currencyCode));
        // The doubled percent sign leaves one %n in the result for the price. With the code EUR a
        // leading symbol gives "EUR%n", a trailing one "%nEUR".
        Qv::Ucs2 priceTemplate;
        if (leading)
            priceTemplate.format(Qv::PureString("%n%%n%n"), code, Qv::PureString(""));
        else
            priceTemplate.format(Qv::PureString("%n%%n%n"), Qv::PureString(""), code);
        cQPGetPriceOfSKUProcess::AddToCachedSKUs(AsPure(product.id), product.price, code, formatted, product.price,
                                                 code, priceTemplate);
        cZoruzozLicenseHandler::Get()->UpdateSKUInfo(AsPure(product.id), priceTemplate, product.price, code,
                                                     product.price, code);
        // Only the first product answers the waiting lookup, since the slot is emptied right
        // after. The other products of the list reach the cache and the catalogue only.
        if (mSKUProcess) {
            mSKUProcess->SetAnswer(product.price, code, formatted, priceTemplate);
            mSKUProcess = nullptr;
        }
    }
    mState = eState_Idle;
    mBusy = false;
}

// Until the store has named the transaction, the product id is enough; after that the transaction
// id must agree as well. If Purchasing reported T1 for the product, a late Purchased with T2 for
// the same product does not match and is queued instead.
bool iOSAppStoreHandler::MatchesWaitingPurchase(const Transaction& transaction) const
{
    if (!WaitingAdaptor() || transaction.productId != mProductId)
        return false;
    return mTransactionId.empty() || mTransactionId == transaction.transactionId;
}

void iOSAppStoreHandler::OnTransactionsUpdated(const std::vector<Transaction>& transactions)
{
    for (const Transaction& transaction : transactions)
        OnTransaction(transaction);
}

void iOSAppStoreHandler::OnTransaction(const Transaction& transaction)
{
    // Worked out before the switch, because answering the purchase empties the slot that the match
    // depends on.
    const bool matches = MatchesWaitingPurchase(transaction);
    switch (transaction.state) {
    case TransactionState::Purchasing:
        log_store.log_(Qv::LogDebug, "Purchasing");
        // Ties the waiting purchase to this one transaction from now on.
        if (matches)
            mTransactionId = transaction.transactionId;
        return;
    case TransactionState::Deferred:
        log_store.log_(Qv::LogInfo, "store: purchase of \"%n\" waits for approval", AsPure(transaction.productId));
        // The purchase ends with the pending box; the later outcome comes
        // through the delivery queue.
        if (matches) {
            ShowStoreBox(PendingTextKey);
            AnswerPurchase(false);
        }
        return;
    case TransactionState::Failed:
        log_store.log_(Qv::LogInfo, "Purchase failed %n", AsPure(transaction.productId));
        // A failed transaction has no content to deliver, so it is finished whether or not a
        // purchase waits for it.
        PhoneStore::Store::Get().FinishTransaction(transaction.transactionId);
        // A stale failure of another purchase does not fail this one.
        if (matches)
            AnswerPurchase(false);
        return;
    case TransactionState::Purchased:
        log_store.log_(Qv::LogDebug, "store: purchased %n (asked: %n)", AsPure(transaction.productId),
                       AsPure(mProductId));
        if (matches) {
            log_store.log_(Qv::LogDebug, mState == eState_PurchaseBooster ? "Purchased: eState_PurchaseBooster"
                                                                         : "Purchased: eState_PurchaseTable");
            AnswerWithDelivery(transaction);
        } else {
            Enqueue(transaction);
        }
        return;
    case TransactionState::Restored:
        log_store.log_(Qv::LogDebug, "Restored %n", AsPure(transaction.productId));
        // A running restore takes restored transactions ahead of a waiting purchase. They are
        // delivered right here and collected for the callback; a refused one is left out of that
        // list and queued for another try.
        if (m_RestoreCallback) {
            const eDelivery delivery = DeliverVerified(transaction);
            if (delivery != eDelivery::Refused)
                m_Restored.push_back(transaction);
            else
                Enqueue(transaction);
        } else if (matches && !IsConsumable(transaction.productId)) {
            // A restore never completes a consumable purchase.
            AnswerWithDelivery(transaction);
        } else {
            Enqueue(transaction);
        }
        return;
    }
}

// Delivery comes before the answer, so LastPurchase already holds this transaction when the
// adaptor hears of success. Kept counts as success too: a verified consumable answers true
// although its credit step has yet to finish it.
void iOSAppStoreHandler::AnswerWithDelivery(const Transaction& transaction)
{
    const eDelivery delivery = DeliverVerified(transaction);
    if (delivery != eDelivery::Refused)
        m_LastPurchase = transaction;
    else
        // Charged but not delivered: the store keeps the transaction for
        // the next start.
        ShowStoreBox(PendingTextKey);
    AnswerPurchase(delivery != eDelivery::Refused);
}

// Accepts every payment started from the store's side. Its transaction arrives like any other and,
// with no purchase waiting for it, goes to the delivery queue.
bool iOSAppStoreHandler::ShouldAddStorePayment(const PhoneStore::Product&)
{
    return true;
}

void iOSAppStoreHandler::restoreCompletedTransactions(RestoreCallback callback)
{
    m_Restored.clear();
    m_RestoreCallback = std::move(callback);
    // A set callback is also the sign that a restore is running, for IsRestoring, OnTransaction
    // and the delivery queue. A caller without a callback therefore gets one that does nothing.
    if (!m_RestoreCallback)
        m_RestoreCallback = [](const std::vector<Transaction>&) {};
    PhoneStore::Store::Get().RestoreCompletedTransactions();
}

void iOSAppStoreHandler::OnRestoreFinished()
{
    // The callback and the list are moved out first, so the restore counts as over when the
    // callback runs and it may start another one. The explicit null is needed because a moved-from
    // std::function is not guaranteed to be empty.
    RestoreCallback callback = std::move(m_RestoreCallback);
    m_RestoreCallback = nullptr;
    std::vector<Transaction> restored;
    restored.swap(m_Restored);
    if (callback)
        callback(restored);
}

void iOSAppStoreHandler::finishTransaction(const std::string& transactionId)
{
    PhoneStore::Store::Get().FinishTransaction(transactionId);
    // Without this a transaction that is already credited could still be handed to its delivery
    // handler.
    m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                 [&](const Transaction& t) { return t.transactionId == transactionId; }),
                  m_Queue.end());
}

// The store's own product data decides when it is there. Otherwise the kind does: the four named
// kinds are lasting purchases, and everything else, "other" included, counts as consumable.
bool iOSAppStoreHandler::IsConsumable(const std::string& productId)
{
    if (const PhoneStore::Product* product = PhoneStore::Store::Get().FindProduct(productId))
        return product->consumable;
    const std::string kind = KindOf(productId);
    return kind != "table" && kind != "removeads" && kind != "wizpack" && kind != "bundle";
}

// The first match wins, in the order table, in-app purchase code, bundle, consumable. The result
// is the key for both delivery handlers and commit starters, so a changed order can send a product
// to a different handler.
std::string iOSAppStoreHandler::KindOf(const std::string& productId)
{
    if (gTableInfoHolder.FindTableInfoPtrBySKU(AsPure(productId)).get())
        return "table";
    const Qv::String code = cMEKBoosterProducts::Get()->GetInAppPurchaseCodeBySKU(Qv::String(AsPure(productId)));
    if (!code.isEmpty())
        return Qv::stdString(code);
    if (cStoreEntitlements::BundleOfProduct(productId).get())
        return "bundle";
    if (const PhoneStore::Product* product = PhoneStore::Store::Get().FindProduct(productId))
        if (product->consumable)
            return "consumable";
    return "other";
}

// The order protects the player's purchase: verify the receipt, record it, hand over the content,
// and only then finish the transaction. A stop at any earlier point leaves it unfinished with the
// store, so it can be delivered later.
iOSAppStoreHandler::eDelivery iOSAppStoreHandler::DeliverVerified(const Transaction& transaction)
{
    cStoreEntitlements& entitlements = cStoreEntitlements::Get();
    // The receipt proves this very transaction: another purchase's receipt,
    // even of the same product, does not.
    if (!entitlements.Verify(transaction.receipt) || transaction.receipt.productId != transaction.productId ||
        transaction.receipt.transactionId != transaction.transactionId) {
        log_store.log_(Qv::LogWarning, "store: the receipt of \"%n\" (transaction %n) does not verify, not delivered",
                       AsPure(transaction.productId), AsPure(transaction.transactionId));
        return eDelivery::Refused;
    }
    // Consumables leave before Record: they are neither recorded nor finished here, but by the
    // step that credits them.
    if (IsConsumable(transaction.productId))
        return eDelivery::Kept;
    // If the record is not saved, nothing is marked as owned and the transaction stays open.
    if (!entitlements.Record(transaction.receipt))
        return eDelivery::Refused;
    const std::string kind = KindOf(transaction.productId);
    if (kind == "table") {
        Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrBySKU(AsPure(transaction.productId));
        // The event fires only when ownership really changes, so restoring a table that is already
        // owned stays silent.
        if (table.get() && !table->owned) {
            table->owned = true;
            TableOwnershipChangedEvent().Trigger(table->contextId);
        }
    } else if (kind == "removeads") {
        TableCatalogue::adsRemoved = true;
    } else {
        // The wizard pack and the other non-consumables are credited by
        // their own steps, which finish them.
        return eDelivery::Kept;
    }
    // Only tables and ad removal get this far; the other kinds have returned Kept or Refused
    // above.
    PhoneStore::Store::Get().FinishTransaction(transaction.transactionId);
    return eDelivery::Delivered;
}

// Lets delivery handlers use the same path as a waiting purchase. A consumable passed in is only
// verified and comes back as Kept.
iOSAppStoreHandler::eDelivery iOSAppStoreHandler::DeliverNonConsumable(const Transaction& transaction)
{
    return DeliverVerified(transaction);
}

void iOSAppStoreHandler::RegisterDeliveryHandler(const std::string& kind, DeliveryHandler handler)
{
    for (auto& entry : m_Handlers)
        if (entry.first == kind) {
            // Replacing a handler skips the waiting list: the first registration has already moved
            // the transactions of this kind.
            entry.second = std::move(handler);
            return;
        }
    m_Handlers.emplace_back(kind, std::move(handler));
    // The list is swapped out and sorted afresh: transactions of the new kind join the queue, the
    // rest go on waiting. Nothing is delivered here; that happens on a later pass of
    // ProcessDeliveryQueue.
    std::vector<Transaction> waiting;
    waiting.swap(m_Waiting);
    for (const Transaction& transaction : waiting) {
        if (KindOf(transaction.productId) == kind)
            m_Queue.push_back(transaction);
        else
            m_Waiting.push_back(transaction);
    }
}

void iOSAppStoreHandler::RegisterCommitStarter(const std::string& kind, CommitStarter starter)
{
    for (auto& entry : m_CommitStarters)
        if (entry.first == kind) {
            entry.second = std::move(starter);
            return;
        }
    m_CommitStarters.emplace_back(kind, std::move(starter));
}

// A kind registered with an empty starter is treated like one without any, so callers must expect
// a null process.
PlatformLib::PPtr<PlatformLib::Process> iOSAppStoreHandler::StartCommit(const Transaction& transaction)
{
    const std::string kind = KindOf(transaction.productId);
    for (const auto& entry : m_CommitStarters)
        if (entry.first == kind && entry.second)
            return entry.second(transaction);
    return PlatformLib::PPtr<PlatformLib::Process>();
}

// The transaction id keeps entries unique across both lists, so a transaction that the store
// reports again, or that QueueUnfinished finds again, is not delivered twice from the queue.
void iOSAppStoreHandler::Enqueue(const Transaction& transaction)
{
    for (const std::vector<Transaction>* list : {&m_Queue, &m_Waiting})
        for (const Transaction& queued : *list)
            if (queued.transactionId == transaction.transactionId)
                return;
    m_Queue.push_back(transaction);
}

// Safe to repeat for transactions still in a list. One that was handed out and has left both lists
// is queued again for as long as the store has it unfinished.
void iOSAppStoreHandler::QueueUnfinished()
{
    for (const Transaction& transaction : PhoneStore::Store::Get().UnfinishedTransactions())
        Enqueue(transaction);
}

void iOSAppStoreHandler::ProcessDeliveryQueue()
{
    // A waiting purchase or a running restore holds back the whole queue, not just the products
    // concerned.
    if (m_Queue.empty() || mBuyProcess || mBuyBoosterProcess || m_RestoreCallback)
        return;
    cZoruzozLicenseHandler* catalogue = cZoruzozLicenseHandler::GetIfCreated();
    if (!catalogue || !catalogue->IsReady())
        return;
    std::vector<Transaction> queue;
    // Works on a copy taken out of m_Queue, because a handler may call finishTransaction, which
    // erases from m_Queue, or cause new entries to be added while the loop runs.
    queue.swap(m_Queue);
    for (const Transaction& transaction : queue) {
        const std::string kind = KindOf(transaction.productId);
        const DeliveryHandler* handler = nullptr;
        for (const auto& entry : m_Handlers)
            if (entry.first == kind)
                handler = &entry.second;
        if (!handler) {
            const std::string line = "store: no delivery for \"" + transaction.productId + "\" (kind " + kind +
                                     "), transaction " + transaction.transactionId + " waits for one";
            log_store.log_(Qv::LogInfo, Qv::PureString("%n"), AsPure(line));
            // Moved aside instead of requeued, so the log line appears once and not every frame.
            m_Waiting.push_back(transaction);
            continue;
        }
        const eDelivery delivery = (*handler)(transaction);
        // A refused transaction is not put back, which avoids retrying it each frame. The store
        // still holds it, and QueueUnfinished can bring it back.
        if (delivery == eDelivery::Refused)
            log_store.log_(Qv::LogWarning, "store: \"%n\" (transaction %n) not delivered, it stays unfinished",
                           AsPure(transaction.productId), AsPure(transaction.transactionId));
    }
}
