/*
 * Buys one booster or finishes the transaction of an earlier purchase, as a process stepped by
 * OnWork. A purchase waits until the store handler is free, hands itself over as the one to be
 * answered, and ends when OnRequestPurchaseProductsFinished moves the state on or sets an error. A
 * consume skips all that and only calls Consume. Its transaction id comes from the constructor,
 * whereas a purchase picks its id up from the handler's last purchase.
 */
#include "Process/QP/QPBuyBoosterProcessInternal.h"

#include "_linux/PhoneStore.h"
#include "base/format.h"
#include "base/log.h"
#include "base/stdstring.h"

extern Qv::Log log_store;

namespace {

int s_ConsumeFailures = 0;

} // namespace

cQPBuyBoosterProcessInternal::cQPBuyBoosterProcessInternal(const Qv::PureString& productId, eTypeList type,
                                                           const std::string& transactionId)
    : PlatformLib::Process(Qv::PureString("cQPBuyBoosterProcessInternal"), true),
      m_ProductId(productId),
      m_Type(type),
      m_TransactionId(transactionId)
{
}

PlatformLib::PPtr<cQPBuyBoosterProcessInternal> cQPBuyBoosterProcessInternal::Create(const Qv::PureString& productId,
                                                                                     eTypeList type,
                                                                                     const std::string& transactionId)
{
    return PlatformLib::PPtr<cQPBuyBoosterProcessInternal>(
        new cQPiOSBuyBoosterProcessInternal(productId, type, transactionId));
}

void cQPBuyBoosterProcessInternal::SetConsumeFailuresForTest(int count) { s_ConsumeFailures = count; }

bool cQPBuyBoosterProcessInternal::Consume()
{
    // Tested before finishTransaction, so a simulated failure leaves the transaction open; with a
    // count of 2, two calls fail and the third goes through.
    if (s_ConsumeFailures > 0) {
        --s_ConsumeFailures;
        return false;
    }
    // Only the transaction credited is finished: without its id another
    // charge of the same product, not credited yet, would be forgotten.
    if (!m_TransactionId.empty())
        iOSAppStoreHandler::Get()->finishTransaction(m_TransactionId);
    log_store.log_(Qv::LogDebug, "store: consumed \"%n\" (transaction %n)", m_ProductId,
                   PhoneStore::AsPure(m_TransactionId));
    return true;
}

cQPiOSBuyBoosterProcessInternal::cQPiOSBuyBoosterProcessInternal(const Qv::PureString& productId, eTypeList type,
                                                                 const std::string& transactionId)
    : cQPBuyBoosterProcessInternal(productId, type, transactionId)
{
}

cQPiOSBuyBoosterProcessInternal::~cQPiOSBuyBoosterProcessInternal() = default;

bool cQPiOSBuyBoosterProcessInternal::OnStart(double)
{
    // Starting at Ended sends a consume straight to the default case of OnWork.
    m_StoreState = m_Type == eType_Consume ? eStore_Ended : eStore_NotRequested;
    return true;
}

bool cQPiOSBuyBoosterProcessInternal::OnWork(double)
{
    switch (m_StoreState) {
    case eStore_NotRequested: {
        if (HasError())
            return true;
        iOSAppStoreHandler* handler = iOSAppStoreHandler::Get();
        if (handler->IsBusy())
            return false;
        // Must be set before the call: a success answered from inside purchaseBooster sets Ended,
        // and assigning Requested afterwards would overwrite it and leave the process waiting.
        m_StoreState = eStore_Requested;
        // The handler may answer at once (payments not possible).
        handler->purchaseBooster(this, m_ProductId);
        return HasError() || m_StoreState == eStore_Ended;
    }
    case eStore_Requested:
        // Success needs no test here: the callback moves the state to Ended and the next call
        // takes the default case.
        return HasError();
    default:
        if (m_Type == eType_Consume && !HasError() && !Consume())
            SetError(ErrorStore);
        return true;
    }
}

void cQPiOSBuyBoosterProcessInternal::OnRequestPurchaseProductsFinished(bool success)
{
    if (!success) {
        SetError(ErrorStore);
        return;
    }
    m_StoreState = eStore_Ended;
    const PhoneStore::Transaction& bought = iOSAppStoreHandler::Get()->LastPurchase();
    // If the last purchase was of another product, the id given to the constructor stays in place.
    if (bought.productId == Qv::stdString(m_ProductId))
        m_TransactionId = bought.transactionId;
}

void cQPiOSBuyBoosterProcessInternal::Clean()
{
    // A failed purchase also stays in Requested, so it is withdrawn too; the null test covers the
    // case where no handler exists.
    if (m_StoreState == eStore_Requested && ciOSAppStoreHandler::sAppStoreHandler)
        ciOSAppStoreHandler::sAppStoreHandler->forgetAdaptor(this);
}

bool cQPiOSBuyBoosterProcessInternal::OnStop(double)
{
    Clean();
    return true;
}

bool cQPiOSBuyBoosterProcessInternal::OnCancel(double)
{
    Clean();
    return true;
}
