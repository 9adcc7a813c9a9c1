/*
 * Runs a purchase from the product's lookup to its delivery. The outer process resolves the
 * product, shows a wait box and starts an inner process that passes the request to the App Store
 * handler and waits for its answer. A successful answer leads to the apply step, which downloads
 * and upgrades a table, removes advertisements or credits tokens and packs. The caller's callback
 * hears the outcome at most once, and not at all after a cancel. Both processes advance through
 * OnWork, where returning true ends them.
 */
#include "Process/MEK/KORBuyProcess.h"

#include "Events/Vocabulary/SessionEvents.h"
#include "Process/Store/GetPriceOfSKUProcess.h"
#include "Process/Store/KORSpecialSaleProcess.h"
#include "Process/Store/MEKRemoveAllAdsProcess.h"
#include "Process/Store/MEKUpgradeTableToVIPProcess.h"
#include "Process/ZoruzozDownloadTableProcess.h"
#include "Process/Store/BoosterProducts.h"
#include "base/log.h"
#include "base/random.h"
#include "base/stdstring.h"
#include "net.h"
#include "preview_table_info.h"
#include "table_info_holder.h"

extern Qv::Log log_store;

namespace {

using PlatformLib::eProcessState;
using PlatformLib::eSubProcessFinishTask;
using PlatformLib::PPtr;

constexpr Qv::s8 KORBuyWaitBoxPriority = 100;
constexpr float KORBuyWaitBoxMinTime = 1.0f;
constexpr Qv::s8 KORBuyBoxPriority = 1;

// Empty when the table is unknown or has no such offer; Create then treats it as a missing
// product.
Qv::String KORBuyTableProduct(int tableContextId)
{
    Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(tableContextId);
    if (!table.get())
        return Qv::String();
    const sOfferID* offer = table->GetOfferID(1);
    return offer ? offer->ID : Qv::String();
}

Qv::String KORBuyProductOfCode(const char* code, bool sale)
{
    return cMEKBoosterProducts::Get()->GetInAppPurchaseSKUByCode(Qv::String(code), sale);
}

} // namespace

// --- the store purchase

cKORBuyInternalProcess::cKORBuyInternalProcess(const Qv::PureString& productId, Qv::u16 purchaseId)
    : PlatformLib::Process(Qv::PureString("cKORBuyInternalProcess"), true), m_PurchaseId(purchaseId),
      m_ProductId(productId)
{
}

// Callers see only the base type, so the store behind it can change here.
PPtr<cKORBuyInternalProcess> cKORBuyInternalProcess::Create(const Qv::PureString& productId, Qv::u16 purchaseId)
{
    return PPtr<cKORBuyInternalProcess>(new cKORiOSBuyProcess(productId, purchaseId));
}

cKORiOSBuyProcess::cKORiOSBuyProcess(const Qv::PureString& productId, Qv::u16 purchaseId)
    : cKORBuyInternalProcess(productId, purchaseId)
{
}

cKORiOSBuyProcess::~cKORiOSBuyProcess() = default;

bool cKORiOSBuyProcess::OnWork(double)
{
    switch (m_StoreState) {
    case eNotRequested: {
        // The handler serves one purchase at a time; while it is busy the request stays unsent and
        // is tried again at the next step.
        iOSAppStoreHandler* handler = iOSAppStoreHandler::Get();
        if (handler->IsBusy())
            return false;
        // Set before the call, because an immediate answer moves the state on to eEnded and a
        // later assignment would overwrite that and leave the process waiting.
        m_StoreState = eRequested;
        // The handler may answer at once (payments not possible).
        handler->purchaseProduct(this, m_ProductId);
        return m_StoreState == eEnded;
    }
    case eRequested:
        return false;
    default:
        return true;
    }
}

// Called by the handler. The error is set before the state, and the next OnWork ends the process.
void cKORiOSBuyProcess::OnRequestPurchaseProductsFinished(bool success)
{
    if (!success)
        SetError(ErrorStore);
    m_StoreState = eEnded;
}

// Withdraws an unanswered request, so that the handler does not keep a pointer to a process that
// is going away. Before the request and after the answer there is nothing to withdraw. The static
// pointer is tested first because the handler may not exist.
void cKORiOSBuyProcess::Clean()
{
    if (m_StoreState == eRequested && ciOSAppStoreHandler::sAppStoreHandler) {
        ciOSAppStoreHandler::sAppStoreHandler->cleanBuyTableProcess();
        ciOSAppStoreHandler::sAppStoreHandler->forgetAdaptor(this);
    }
}

bool cKORiOSBuyProcess::OnStop(double)
{
    Clean();
    return true;
}

bool cKORiOSBuyProcess::OnCancel(double)
{
    Clean();
    return true;
}

// --- the product purchase

PPtr<cKORBuyProcess> cKORStoreBuyProcess::Create(int kind, int tableContextId, Qv::Delegate<void(bool)> callback)
{
    Qv::String productId;
    switch (kind) {
    case eKind_Table:
        productId = KORBuyTableProduct(tableContextId);
        break;
    case eKind_RemoveAllAds:
        productId = KORBuyProductOfCode("removeads", false);
        break;
    case eKind_BuyInTokens:
        productId = KORBuyProductOfCode("buyin50", false);
        break;
    // The pack is sold under another product during a special sale; the choice is made here and
    // holds for the whole purchase.
    case eKind_WizardPack: {
        const bool sale = cKORSpecialSaleProcess::Get()->IsSpecialSaleActive();
        productId = KORBuyProductOfCode("wizpack", sale);
        break;
    }
    default:
        break;
    }
    if (productId.isEmpty()) {
        // Table data and the online configuration name the products: a
        // missing one buys nothing, and the player hears so.
        log_store.log_(Qv::LogWarning, "store: no product to buy for kind %n (table %n)", Qv::fs32(kind),
                       Qv::fs32(tableContextId));
        auto* box = new cGUIMsgBoxProcess(Qv::PureString("PURCHASE_UNEXPECTED_ERROR"), 2, KORBuyBoxPriority, 0);
        box->AddFunction(Qv::PureString("MBOK"), 0);
        // The callback is not called in this case; the null result is the caller's only sign.
        return PPtr<cKORBuyProcess>();
    }
    return PPtr<cKORBuyProcess>(new cKORStoreBuyProcess(kind, tableContextId, productId, callback));
}

void cKORStoreBuyProcess::Install()
{
    cKORBuyProcess::SetFactory(&cKORStoreBuyProcess::Create);
}

void cKORStoreBuyProcess::Uninstall()
{
    cKORBuyProcess::SetFactory(nullptr);
}

cKORStoreBuyProcess::cKORStoreBuyProcess(int kind, int tableContextId, const Qv::PureString& productId,
                                         Qv::Delegate<void(bool)> callback)
    : cKORBuyProcess(Qv::PureString("cKORBuyProcess")), m_Kind(kind), m_TableContextID(tableContextId),
      m_ProductId(productId), m_Callback(callback)
{
}

cKORStoreBuyProcess::~cKORStoreBuyProcess() = default;

// Builds the data shared by the start, success and failure events. Without cached store
// information the price stays 0 and the currency "UNKNOWN", so an event can still be sent.
cPurchaseIAPBaseEvent cKORStoreBuyProcess::EventOf(const Qv::PureString& productId, Qv::u16 purchaseId)
{
    float price = 0.0f;
    Qv::String currency("UNKNOWN");
    if (const auto* cached = cQPGetPriceOfSKUProcess::FindCachedProductInfoBySKU(productId)) {
        price = cached->m_SecondPrice;
        if (!cached->m_SecondCurrencyCode.isEmpty())
            currency = cached->m_SecondCurrencyCode;
    }
    return cPurchaseIAPBaseEvent(productId, purchaseId, price, currency, 0.0f, Qv::PureString("UNKNOWN"), true,
                                 PLTIDOfContextID(gActiveTableID));
}

void cKORStoreBuyProcess::Wait(PlatformLib::Process* child)
{
    WaitForProcess(PlatformLib::ProcessReference(child), eSubProcessFinishTask::None, eSubProcessFinishTask::None,
                   eSubProcessFinishTask::Cancel, eProcessState::Finished);
}

// Without internet it shows a box and cancels itself before any event or wait box exists.
bool cKORStoreBuyProcess::OnStart(double)
{
    if (!net.IsInternet()) {
        auto* box = new cGUIMsgBoxProcess(Qv::PureString("NEED_INTERNET"), 0, KORBuyBoxPriority, 0);
        box->AddFunction(Qv::PureString("MBOK"), 0);
        Cancel();
        return false;
    }
    // Takes the upper 16 bits of the random number, so 0x1234ABCD gives 0x1234. The same id goes
    // into the start and the end event and ties them together.
    m_PurchaseId = Qv::u16(Qv::goodRandom.getU32() >> 16);
    // A product whose store information is not cached is reported under the name "ERROR"; the
    // purchase itself still goes on with the real product.
    if (cQPGetPriceOfSKUProcess::FindCachedProductInfoBySKU(m_ProductId))
        cPurchaseIAPStartEvent(EventOf(m_ProductId, m_PurchaseId)).Trigger();
    else
        cPurchaseIAPStartEvent(EventOf(Qv::PureString("ERROR"), m_PurchaseId)).Trigger();
    m_WaitBox = PPtr<cGUIWaitMsgBoxProcess>(
        new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), KORBuyWaitBoxMinTime, 0, KORBuyWaitBoxPriority, 0));
    // The player's cancel reaches this process even while it waits for the
    // store's dialog.
    m_WaitBox->SetCancelable(Qv::PureString("MBCANCEL"),
                             cGUIWaitMsgBoxProcess::Function::create<&cKORStoreBuyProcess::OnWaitBoxCancel>(this));
    return true;
}

// Steps through eBuy, eReport, eApply and eDone. Each step that starts a child moves the state on
// first and then waits, so the next call finds the child's result.
bool cKORStoreBuyProcess::OnWork(double)
{
    if (m_WaitBox && m_WaitBox->IsCanceled()) {
        m_WaitBox = nullptr;
        Cancel();
        return false;
    }
    // A cancelled purchase must not start another step or send an event while it waits to be
    // stopped.
    if (IsCanceled())
        return false;
    switch (m_State) {
    case eBuy:
        m_StorePurchase = cKORBuyInternalProcess::Create(m_ProductId, m_PurchaseId);
        m_State = eReport;
        Wait(m_StorePurchase.Get());
        return false;
    case eReport: {
        const cPurchaseIAPBaseEvent base = EventOf(m_ProductId, m_PurchaseId);
        if (m_StorePurchase && m_StorePurchase->IsEnded() && !m_StorePurchase->HasError()) {
            cIAPPurchaseSuccessEvent(base, 0).Trigger();
            m_State = eApply;
            return false;
        }
        // A missing child counts as a store error, so the failure event and the callback still get
        // a result.
        const int error = m_StorePurchase ? m_StorePurchase->GetErrorCode() : cKORBuyInternalProcess::ErrorStore;
        cIAPPurchaseFailedEvent(base, error).Trigger();
        SetError(error);
        Answer(false);
        return true;
    }
    case eApply:
        Apply();
        return false;
    default:
        // The upgrade or commit waited for: its failure keeps the store
        // transaction unfinished for the delivery queue.
        if (m_Apply && m_Apply->HasError()) {
            SetError(m_Apply->GetErrorCode());
            m_ApplyFailed = true;
        }
        m_Apply = nullptr;
        Answer(!m_ApplyFailed);
        return true;
    }
}

// Called again while m_State stays eApply. A table needs two passes: the first may start a
// download and changes m_Kind to eKind_VIPUpgrade, the second starts the upgrade. The other kinds
// need one pass and move to eDone.
void cKORStoreBuyProcess::Apply()
{
    switch (m_Kind) {
    case eKind_Table: {
        Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableContextID);
        // A table that can already be started skips the download, and the next step goes straight
        // to the upgrade.
        if (table.get() && !table->IsStartable()) {
            cZoruzozDownloadTableProcess::sParams params;
            params.m_tableContextID = m_TableContextID;
            params.m_showProgress = true;
            m_Download = PPtr<PlatformLib::Process>(cZoruzozDownloadTableProcess::Create(params));
            if (m_Download)
                Wait(m_Download.Get());
        }
        m_Kind = eKind_VIPUpgrade;
        return;
    }
    case eKind_VIPUpgrade: {
        // A failed download still leaves the table owned and recorded: the
        // collection fetches it later.
        if (m_Download && m_Download->HasError())
            SetError(m_Download->GetErrorCode());
        // The download's error code is kept, but m_ApplyFailed is not touched: the callback's
        // answer depends on the upgrade alone.
        m_Download = nullptr;
        Qv::DynamicArray<int> tables;
        tables.add(m_TableContextID);
        m_Apply = PPtr<PlatformLib::Process>(cMEKUpgradeTableToVIPProcessBase::CreateVIPTableProcess(tables).Get());
        break;
    }
    case eKind_RemoveAllAds:
        // Runs by itself; the callback does not wait for it.
        new cMEKRemoveAllAdsProcess();
        m_State = eDone;
        return;
    case eKind_BuyInTokens:
    case eKind_WizardPack: {
        iOSAppStoreHandler* handler = iOSAppStoreHandler::Get();
        const PhoneStore::Transaction& bought = handler->LastPurchase();
        // The handler's last purchase may belong to another product; only a matching one is
        // committed. Without a commit the callback gets false, although the store purchase
        // succeeded.
        if (bought.productId == Qv::stdString(m_ProductId))
            m_Apply = handler->StartCommit(bought);
        if (!m_Apply) {
            log_store.log_(Qv::LogWarning, "store: no credit step for \"%n\", left to the delivery queue",
                           m_ProductId);
            m_ApplyFailed = true;
        }
        break;
    }
    default:
        break;
    }
    // With nothing to wait for, the next OnWork goes directly to the answer.
    m_State = eDone;
    if (m_Apply)
        Wait(m_Apply.Get());
}

// Marks the answer as given and clears the member before calling, so a callback that leads back
// here cannot be run twice. The local copy keeps the delegate usable after the clear.
void cKORStoreBuyProcess::Answer(bool success)
{
    if (m_Answered)
        return;
    m_Answered = true;
    const Qv::Delegate<void(bool)> callback = m_Callback;
    m_Callback.clear();
    if (callback)
        callback(success);
}

// Drops the reference only when the box is the one held here; the purchase is cancelled in either
// case.
void cKORStoreBuyProcess::OnWaitBoxCancel(cGUIWaitMsgBoxProcess* box)
{
    if (box == m_WaitBox.Get())
        m_WaitBox = nullptr;
    Cancel();
}

void cKORStoreBuyProcess::CloseWaitBox()
{
    cGUIWaitMsgBoxProcess::Release(m_WaitBox, IsCanceled());
}

bool cKORStoreBuyProcess::OnStop(double)
{
    CloseWaitBox();
    return true;
}

// Setting m_Answered turns a later Answer into a no-op. The inner purchase is cancelled if it is
// still running, which lets it withdraw its request from the handler.
bool cKORStoreBuyProcess::OnCancel(double)
{
    // No callback and no end event for a purchase the player left.
    m_Answered = true;
    m_Callback.clear();
    if (m_StorePurchase && !m_StorePurchase->IsEnded())
        m_StorePurchase->Cancel();
    m_StorePurchase = nullptr;
    CloseWaitBox();
    return true;
}
