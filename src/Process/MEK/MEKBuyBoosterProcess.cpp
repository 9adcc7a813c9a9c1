/*
 * Runs a booster sale as a chain of steps: OnWork handles the case named by m_Step on each call,
 * and m_StepAfterSignIn says where a finished sign-in leads. That lets the same sign-in steps
 * serve twice, first ahead of the store purchase and again ahead of the grant. A new purchase
 * passes through the store steps, while a process from CreateForDelivery enters with the grant as
 * its target; both meet in StartGrant. The order is fixed: the transaction token is remembered
 * under the store's transaction ID, then the grant is sent, and the consume starts after the
 * server has reported the credit.
 */
#include "Process/MEK/MEKBuyBoosterProcess.h"

#include "Events/Vocabulary/AccountingItemInEvent.h"
#include "Events/Vocabulary/StorePurchaseEvents.h"
#include "Events/Vocabulary/TableEvents.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/QP/QPBuyBoosterProcessInternal.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Screens/FacebookLinkWarning.h"
#include "applet.h"
#include "base/format.h"
#include "base/log.h"
#include "base/random.h"
#include "net.h"
#include "user_profile.h"

extern Qv::Log log_boosters;

// A plain flag, not a count: OnStart sets it and OnStop, which OnCancel also calls, clears it.
bool cMEKBuyBoosterProcess::s_HasActiveBuyProcess = false;

namespace {

// Both constructors hand these step numbers to the base class, so each must remain a value that
// OnWork has a case for.
const cMEKBoosterCreditProcess::sSteps kBuySteps{cMEKBuyBoosterProcess::StepSignIn,
                                                   cMEKBuyBoosterProcess::StepSignInResult,
                                                   cMEKBuyBoosterProcess::StepErrorBox,
                                                   cMEKBuyBoosterProcess::StepConsumeResult, "credit"};

// Shared part of the start, failure and success events; passing the same m_PurchaseId to all three
// is what ties them to one attempt.
cPurchaseIAPBaseEvent BuyPurchaseEvent(const Qv::PureString& productId, Qv::u16 purchaseId, float price,
                                    const Qv::PureString& currencyCode)
{
    // The table flag is set: the events name the active table.
    return cPurchaseIAPBaseEvent::Given(Qv::String(productId), purchaseId, price, Qv::String(currencyCode), 0.0f,
                                        Qv::String("UNKNOWN"), true);
}

} // namespace

// A code without a usable pack still yields a process, but one that already carries ErrorNoPack.
// The purchase ID is the upper half of a 32-bit random number: 0xABCD1234 gives 0xABCD.
cMEKBuyBoosterProcess::cMEKBuyBoosterProcess(const Qv::PureString& code, int earnType, float price,
                                             const Qv::String& currencyCode, bool noWaitBox)
    : cMEKBoosterCreditProcess(Qv::PureString("cMEKBuyBoosterProcess"), kBuySteps, StepSignIn),
      m_Price(price),
      m_CurrencyCode(currencyCode),
      m_EarnType(earnType),
      m_NoWaitBox(noWaitBox),
      m_PurchaseId(static_cast<Qv::u16>(Qv::random.getU32() >> 16))
{
    m_Code = code;
    // The profile key of the count: the code "buyin" gives "BOOSTER_buyin", the same key
    // cMEKBuyInProcess spends from.
    m_CountKey.format(Qv::PureString("BOOSTER_%n"), code);
    const sMEKBoosterSKU sku = cMEKBoosterHandler::Get()->GetSKU(code, -1);
    if (sku.m_PackSize != 0 && !sku.IsEmpty()) {
        m_ProductId = sku.GetProductId();
        m_PackSize = static_cast<Qv::u16>(sku.m_PackSize);
        m_PackListIndex = sku.m_ListIndex;
        cPurchaseIAPStartEvent(BuyPurchaseEvent(m_ProductId, m_PurchaseId, m_Price, m_CurrencyCode)).Trigger();
    } else {
        // The attempt is reported even without a pack, with placeholder texts and a price of 0.
        cPurchaseIAPStartEvent(BuyPurchaseEvent(Qv::PureString("ERROR"), m_PurchaseId, 0.0f, Qv::PureString("UNKNOWN")))
            .Trigger();
        // The error outlives the constructor: OnStart sees it and opens no wait box, and
        // StepSignIn ends the process.
        SetError(ErrorNoPack);
    }
}

// Leaves m_PackSize and m_PackListIndex unset, because the transaction does not carry them;
// CreateForDelivery must fill them in.
cMEKBuyBoosterProcess::cMEKBuyBoosterProcess(const Qv::PureString& code, const PhoneStore::Transaction& transaction)
    : cMEKBoosterCreditProcess(Qv::PureString("cMEKBuyBoosterProcess"), kBuySteps, StepSignIn),
      m_CurrencyCode(Qv::PureString("UNKNOWN")),
      m_PurchaseId(static_cast<Qv::u16>(Qv::random.getU32() >> 16)),
      m_Delivery(true)
{
    m_Code = code;
    m_StoreTransactionId = transaction.transactionId;
    m_CountKey.format(Qv::PureString("BOOSTER_%n"), code);
    m_ProductId = PhoneStore::AsPure(transaction.productId);
    // The purchase is made: straight to the credit, the first sign-in quiet.
    m_StepAfterSignIn = StepGrant;
    m_QuietReconnect = true;
    // A token found here means that an earlier run may already have sent this grant. Reusing it
    // lets the server answer CodeAlreadyCredited instead of adding the pack twice. Find gives 0
    // for an unknown transaction, and the new token is then remembered at once.
    m_TransactionToken = MEKBoosterGrantTokens::Find(m_StoreTransactionId);
    if (m_TransactionToken == 0) {
        m_TransactionToken = gQANGameServer.GetNextTransactionToken();
        MEKBoosterGrantTokens::Remember(m_StoreTransactionId, m_TransactionToken);
    }
}

cMEKBuyBoosterProcess::~cMEKBuyBoosterProcess() { m_LinkWarning = nullptr; }

// Searches the packs of each booster slot for the transaction's product ID; the first match
// decides the booster code and the pack.
PlatformLib::PPtr<cMEKBuyBoosterProcess> cMEKBuyBoosterProcess::CreateForDelivery(
    const PhoneStore::Transaction& transaction)
{
    cMEKBoosterHandler* handler = cMEKBoosterHandler::Get();
    const Qv::PureString productId = PhoneStore::AsPure(transaction.productId);
    for (int slot = 0; slot < cMEKBoosterHandler::BoosterSlots; ++slot) {
        const cMEKBoosterHandler::sBooster& booster = handler->GetBooster(slot);
        for (int pack = 0; pack < booster.m_PackCount; ++pack) {
            if (!cMEKBoosterHandler::IsSameCode(booster.m_Packs[pack].m_ProductId, productId))
                continue;
            const sMEKBoosterSKU sku = handler->GetSKU(slot, pack);
            // A matching pack without a positive size also gives null, so no grant or consume is
            // started for the transaction here.
            if (sku.m_PackSize <= 0)
                return PlatformLib::PPtr<cMEKBuyBoosterProcess>();
            PlatformLib::PPtr<cMEKBuyBoosterProcess> process(new cMEKBuyBoosterProcess(booster.m_Code, transaction));
            // StartGrant adds m_PackSize and tests m_PackListIndex, so both must be set before the
            // process gets that far.
            process->m_PackSize = static_cast<Qv::u16>(sku.m_PackSize);
            process->m_PackListIndex = sku.m_ListIndex;
            return process;
        }
    }
    return PlatformLib::PPtr<cMEKBuyBoosterProcess>();
}

bool cMEKBuyBoosterProcess::OnStart(double)
{
    s_HasActiveBuyProcess = true;
    // A process that starts with an error ends at its first step, so a wait box would have nothing
    // to wait for.
    if (!HasError() && !m_NoWaitBox) {
        OpenWaitMsgBox();
        // A delivered purchase is paid for: its credit cannot be cancelled.
        if (m_Delivery && m_WaitBox)
            m_WaitBox->DisableCancel();
    }
    return true;
}

// Supplies this purchase's product ID to the base; OnWork passes the result on as its own return
// value.
bool cMEKBuyBoosterProcess::StartConsume() { return cMEKBoosterCreditProcess::StartConsume(m_ProductId); }

// The token is drawn before the store is asked, but it can only be remembered in StartGrant, since
// the store's transaction ID is not known until the purchase has finished.
void cMEKBuyBoosterProcess::StartStorePurchase()
{
    m_TransactionToken = gQANGameServer.GetNextTransactionToken();
    m_StoreProcess = cQPBuyBoosterProcessInternal::Create(m_ProductId, cQPBuyBoosterProcessInternal::eType_Purchase);
    m_Step = StepStoreResult;
}

// Puts the count and, for some packs, the minimum size into one request under one token, so a
// repeated grant covers both together.
void cMEKBuyBoosterProcess::StartGrant()
{
    if (m_StoreProcess && m_StoreTransactionId.empty())
        m_StoreTransactionId = m_StoreProcess->GetTransactionId();
    // Kept before the request leaves: a reply lost now is answered by the
    // same token at the next delivery.
    MEKBoosterGrantTokens::Remember(m_StoreTransactionId, m_TransactionToken);
    // Set before Create, so that a failed Create still leads to StepGrantWait, which reports a
    // missing request through OnGSError(0).
    m_Step = StepGrantWait;
    if (!m_Grant.Create(m_TransactionToken))
        return;
    const int max = cKOROnlineConfig::Get()->GetMaxBoosterNum(m_Code);
    // The add is clamped to the range 0 to max: with a maximum of 10, a count of 8 and a pack of 5
    // end at 10, not 13.
    m_Grant.request->CreateIntOperation(m_CountKey.view(), PlatformLib::eUserProfileOperation_Add, m_PackSize, 0, max,
                                        PlatformLib::eUserProfileOverflowHandling_Clamp, false);
    // Only packs with list index 0 or 1 write the minimum size. It is the pack size plus one,
    // capped at max: with a maximum of 10, a pack of 5 sets 6 and a pack of 10 sets 10.
    if (cKOROnlineConfig::Get()->IncBoosterSetSizeByPurchase() && m_PackListIndex <= 1) {
        Qv::EmbeddedString<80> minSizeKey;
        minSizeKey.format(Qv::PureString("%n_MIN_SIZE"), m_CountKey.view());
        const int size = m_PackSize + 1 < max ? m_PackSize + 1 : max;
        m_Grant.request->CreateIntOperation(minSizeKey.view(), PlatformLib::eUserProfileOperation_Set, size, 0, 0,
                                            PlatformLib::eUserProfileOverflowHandling_None, false);
    }
    m_Grant.Send();
}

// A break leads to the final return of HasError(), so an error set by a case ends the process in
// the same call; return false means to wait and look again.
bool cMEKBuyBoosterProcess::OnWork(double dt)
{
    // Tested ahead of the switch, so a cancelled process starts no further step.
    if (CancelledByWaitBox())
        return false;
    switch (m_Step) {
    case StepSignIn:
        // A process without a pack ends here, before any sign-in.
        if (HasError())
            break;
        // Checked afresh on each visit: if the session is still up after the store purchase, the
        // connect process is skipped and the grant follows directly.
        if (gQANGameServer.IsSignedIn() && net.IsInternet()) {
            m_Step = m_StepAfterSignIn;
            break;
        } else {
            StartSignIn(1);
        }
        break;
    case StepSignInResult:
        if (m_ConnectProcess && !m_ConnectProcess->HasError()) {
            m_ConnectProcess = nullptr;
            m_Step = m_StepAfterSignIn;
        } else if (m_QuietReconnect) {
            // One more attempt, this time with the sign-in's own box.
            m_QuietReconnect = false;
            m_ConnectProcess = nullptr;
            // StepSignIn ends the process when an error is set, so the error of the quiet attempt
            // must be cleared or the second attempt would never start.
            ClearError();
            m_Step = StepSignIn;
        } else {
            m_ConnectProcess = nullptr;
            SetError(ErrorSignIn);
        }
        break;
    case StepPurchase:
        if (HasError())
            break;
        // A Facebook handler that was never created counts as not logged in. All three conditions
        // must hold for the warning; otherwise the store opens at once.
        if (!gApplet.IsTVDevice() && !(cFacebookHandler::GetIfCreated() && cFacebookHandler::GetIfCreated()->IsLoggedIn()) &&
            !userProfile.m_Facebook.socialLinkWarningSeen) {
            // The wait box gives way to the warning and is opened again in StepLinkWarning.
            CloseWaitMsgBox(false);
            m_LinkWarning = PlatformLib::PPtr<cMEKFacebookLinkWarningMBoxInstance>(new cMEKFacebookLinkWarningMBoxInstance());
            cGUIMsgBoxHandler::Get()->OpenMsgBox(m_LinkWarning.Get(), 0);
            m_Step = StepLinkWarning;
        } else {
            StartStorePurchase();
        }
        break;
    case StepLinkWarning:
        // Only the closing of the box is awaited; no choice is read from it before the store
        // purchase starts.
        if (m_LinkWarning && !m_LinkWarning->IsCloseEventValid())
            return false;
        if (!m_NoWaitBox)
            OpenWaitMsgBox();
        StartStorePurchase();
        break;
    case StepStoreResult:
        if (!m_StoreProcess) {
            SetError(ErrorUnexpected);
            break;
        }
        if (m_StoreProcess->GetState() != PlatformLib::eProcessState::Finished)
            return false;
        // Nothing was sold, so the process ends with the store's own error code and never reaches
        // the grant.
        if (m_StoreProcess->HasError()) {
            const int code = m_StoreProcess->GetErrorCode();
            SetError(code);
            cIAPPurchaseFailedEvent(BuyPurchaseEvent(m_ProductId, m_PurchaseId, m_Price, m_CurrencyCode), code).Trigger();
            break;
        }
        m_StoreTransactionId = m_StoreProcess->GetTransactionId();
        m_Pause = PauseAfterPurchase;
        m_QuietReconnect = true;
        // From now on a sign-in leads to the grant. Left at StepPurchase, it would open the store
        // a second time for the same pack.
        m_StepAfterSignIn = StepGrant;
        // Paid for: from here on the purchase cannot be cancelled.
        if (m_WaitBox)
            m_WaitBox->DisableCancel();
        cIAPPurchaseSuccessEvent(BuyPurchaseEvent(m_ProductId, m_PurchaseId, m_Price, m_CurrencyCode), m_PackSize).Trigger();
        cAccountingItemInEvent(cMEKBoosterHandler::Get()->ConvertBoosterToMetricReward(m_Code), m_Price, m_CurrencyCode,
                               m_PackSize)
            .Trigger();
        m_Step = StepPause;
        break;
    case StepPause:
        // Counts down PauseAfterPurchase in frame time: with steps of 0.04 s, 0.1 falls to 0.06,
        // 0.02 and -0.02, so the third call moves on.
        m_Pause -= static_cast<float>(dt);
        if (m_Pause <= 0.0f)
            m_Step = StepSignIn;
        break;
    case StepGrant:
        // A grant needs a purchase behind it, either the store process of this run or a delivered
        // transaction.
        if (!m_StoreProcess && !m_Delivery) {
            SetError(ErrorUnexpected);
            break;
        }
        StartGrant();
        break;
    case StepGrantWait:
        if (!m_Grant.request) {
            OnGSError(0);
            break;
        }
        if (!m_Grant.IsDone())
            return false;
        m_Step = StepGrantResult;
        break;
    case StepGrantResult: {
        if (!m_Grant.request) {
            OnGSError(0);
            break;
        }
        // Read before the branches below, because each of them drops the request the code comes
        // from.
        const int code = m_Grant.ErrorCode();
        if (code == CodeAlreadyCredited) {
            // The token was applied before: the pack is on the server, only
            // the store purchase is left to consume (never bought again).
            m_Grant.Drop();
            return StartConsume();
        }
        if (code != 0) {
            m_Grant.Drop();
            OnGSAuthError(code);
            break;
        }
        // The reply updates the local booster counts, so this has to come before Drop.
        cMEKBoosterHandler::Get()->UpdateBoosters(
            PlatformLib::RCOReference<PlatformLib::GameServerProfileRequest>(m_Grant.request.Get()));
        m_Grant.Drop();
        cBuyInTokenEarnedEvent(m_PackSize, static_cast<cBuyInTokenEarnedEvent::eTypeList>(m_EarnType), -1).Trigger();
        return StartConsume();
    }
    case StepConsumeResult: {
        // Wait keeps the step and Finish ends the process; any other result goes on to the error
        // check at the end.
        const eStepEnd end = WorkConsumeResult();
        if (end == eStepEnd::Wait)
            return false;
        if (end == eStepEnd::Finish)
            return true;
        break;
    }
    case StepErrorBox:
        WorkErrorBox(m_ProductId);
        break;
    default:
        log_boosters.log_(Qv::LogError, "boosters: purchase step %n cannot occur", Qv::fs32(m_Step));
        SetError(ErrorUnexpected);
        break;
    }
    return HasError();
}

// Clean-up for a normal end and for a cancel alike; it may meet any step, so each object is tested
// before it is used.
bool cMEKBuyBoosterProcess::OnStop(double)
{
    CloseBoxes(IsCanceled());
    if (m_LinkWarning) {
        if (cGUIMsgBoxHandler* handler = cGUIMsgBoxHandler::GetIfCreated())
            handler->CloseMsgBox(m_LinkWarning.Get());
        m_LinkWarning = nullptr;
    }
    // A store purchase still waiting lets the store go; a late answer goes
    // to the delivery queue and is credited there.
    if (m_StoreProcess && !m_StoreProcess->IsEnded())
        m_StoreProcess->Cancel();
    EndCredit();
    s_HasActiveBuyProcess = false;
    return true;
}

bool cMEKBuyBoosterProcess::OnCancel(double dt) { return OnStop(dt); }
