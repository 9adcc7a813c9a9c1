/*
 * Buys a bundle of tables as one store product and then downloads what was granted. The work is a
 * state machine: OnWork calls Step, which handles the case in m_State, sets the next state and
 * usually waits for a child process whose result the following step reads. Sign-in, counting,
 * price, purchase, record and download follow in that order, and a bundle already marked purchased
 * jumps from the bundle check to the download. Deliver and GrantBundle are a second, static path
 * that grants the same tables from a bare transaction without a running process. Both paths meet
 * in RecordGrant, and a running process reports its outcome through End.
 */
#include "Process/MobileStore/MobileBuyBundleProcess.h"

#include <algorithm>
#include <vector>

#include "Events/Vocabulary/SessionEvents.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/Store/AppStoreHandler.h"
#include "Process/Store/Catalogue/ZoruzozLicenseHandler.h"
#include "Process/Store/GetPriceOfSKUProcess.h"
#include "Process/Store/MobileBuyNonConsumableSKUProcess.h"
#include "Process/Store/MobileBuyTableProcess.h"
#include "Process/Store/StoreEntitlements.h"
#include "Process/ZoruzozDownloadTableProcess.h"
#include "TOV_GUI/Layers/BundlePurchase.h"
#include "Events/Vocabulary/StoreEvents.h"
#include "base/log.h"
#include "base/stdstring.h"
#include "bundle_definition.h"
#include "net.h"
#include "table_info_holder.h"

extern Qv::Log log_store;

namespace {

using PlatformLib::eProcessState;
using PlatformLib::eSubProcessFinishTask;
using PlatformLib::PPtr;

constexpr Qv::s8 BundleWaitBoxPriority = 100;
constexpr float BundleWaitBoxMinTime = 1.0f;
constexpr Qv::u32 BundleQuestionBoxValue = 0;
constexpr Qv::u32 BundleErrorBoxValue = 2;
constexpr Qv::s8 BundleBoxPriority = 1;

// Records the tables granted with the bought product (the table scan sets
// them owned at every start while the purchase's record verifies) and marks
// them owned now.
bool RecordGrant(const std::string& productId, const std::vector<int>& granted)
{
    // The record is written first, so a failure here leaves the ownership of all the tables
    // untouched and the caller sees false.
    if (!cStoreEntitlements::Get().RecordBundleTables(productId, granted))
        return false;
    // A context ID without a table is passed over without an error; it stays in the record written
    // above.
    for (int contextId : granted)
        if (Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
            table.get()) {
            // Read before GrantTable, so that the ownership event fires only for tables that were
            // not owned yet. Granting the same bundle twice then stays silent for the tables it
            // already gave.
            const bool wasOwned = table->owned;
            cMobileBuyTableProcess::GrantTable(*table);
            if (!wasOwned)
                TableOwnershipChangedEvent().Trigger(contextId);
        }
    return true;
}

} // namespace

cMobileBuyBundleStoreProcess::cMobileBuyBundleStoreProcess(const Qv::SharedPointer<cBundleDefinition>& bundle)
    : PlatformLib::Process(Qv::PureString("cMobileBuyBundleProcess"), true), m_Bundle(bundle)
{
}

// Defined here rather than in the header, which only forward-declares cBundleDefinition.
cMobileBuyBundleStoreProcess::~cMobileBuyBundleStoreProcess() = default;

PPtr<PlatformLib::Process> cMobileBuyBundleStoreProcess::Create(const Qv::SharedPointer<cBundleDefinition>& bundle)
{
    return PPtr<PlatformLib::Process>(new cMobileBuyBundleStoreProcess(bundle));
}

void cMobileBuyBundleStoreProcess::Install()
{
    cMobileBuyBundleProcess::SetFactory(&cMobileBuyBundleStoreProcess::Create);
}

// Clears the factory set by Install; processes already created are not touched here.
void cMobileBuyBundleStoreProcess::Uninstall()
{
    cMobileBuyBundleProcess::SetFactory(nullptr);
}

// Maps both this class's own codes and those copied from the purchase child by RecordPurchase; a
// code not listed gets the general purchase text.
const char* cMobileBuyBundleStoreProcess::ErrorTextKey(int errorCode)
{
    switch (errorCode) {
    case ErrorCancelled:
        return "";
    case -4:
    case ErrorSignIn:
        return "QGS_SIGNIN_ERROR";
    case ErrorNoInternet:
        return "GO_ONLINE";
    default:
        return "PURCHASE_UNEXPECTED_ERROR";
    }
}

// Callers set m_State to the step that reads the child's result before they come here, because the
// next Step goes by m_State alone.
void cMobileBuyBundleStoreProcess::Wait(PlatformLib::Process* child)
{
    WaitForProcess(PlatformLib::ProcessReference(child), eSubProcessFinishTask::None, eSubProcessFinishTask::None,
                   eSubProcessFinishTask::Cancel, eProcessState::Finished);
}

bool cMobileBuyBundleStoreProcess::OnStart(double)
{
    // Triggered before the connection check, so an attempt that fails offline is still announced
    // as started. Without a bundle there is no ID to announce.
    if (m_Bundle.get())
        cPurchaseBundleStartEvent(m_Bundle->ID).Trigger();
    if (!net.IsInternet() || !m_Bundle.get()) {
        SetError(m_Bundle.get() ? ErrorNoInternet : ErrorUnexpected);
        Stop();
        return false;
    }
    m_WaitBox = PPtr<cGUIWaitMsgBoxProcess>(
        new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), BundleWaitBoxMinTime, 0, BundleWaitBoxPriority, 0));
    m_WaitBox->SetCancelable(
        Qv::PureString("MBCANCEL"),
        cGUIWaitMsgBoxProcess::Function::create<&cMobileBuyBundleStoreProcess::OnWaitBoxCancel>(this));
    return true;
}

// The error is tested after the step, so a step may set an error and return false and the work
// still ends, as a failed sign-in does. It also gives a step the chance to clear an error it
// tolerates before that error counts.
bool cMobileBuyBundleStoreProcess::OnWork(double)
{
    const bool done = Step();
    return done || HasError();
}

bool cMobileBuyBundleStoreProcess::Step()
{
    switch (m_State) {
    case eSignIn:
        if (gQANGameServer.IsSignedIn()) {
            m_State = eBundle;
            return false;
        }
        m_Connect = cMobileBuyTableProcess::MakeSignIn();
        m_State = eSignInResult;
        // Without a sign-in process there is nothing to wait for; the next step finds m_Connect
        // null and ends with ErrorUnexpected.
        if (m_Connect)
            Wait(m_Connect.Get());
        return false;
    case eSignInResult:
        if (!m_Connect) {
            SetError(ErrorUnexpected);
        } else if (m_Connect->HasError()) {
            // The sign-in has shown its own box.
            m_ShowErrors = false;
            SetError(ErrorSignIn);
        } else {
            m_State = eBundle;
        }
        m_Connect = nullptr;
        return false;
    case eBundle:
        if (!m_Bundle.get()) {
            SetError(ErrorUnexpected);
            return true;
        }
        // The bought mask has a bit for 64 tables only: a longer list from
        // the remote data is refused before anything is bought.
        if (m_Bundle->Tables.getCount() > cBundleDefinition::MaxMaskTables) {
            log_store.log_(Qv::LogWarning, "store: bundle \"%n\" lists %n tables, more than a purchase can hold",
                           Qv::PureString(m_Bundle->ID), Qv::fs32(m_Bundle->Tables.getCount()));
            SetError(ErrorUnexpected);
            return true;
        }
        // m_Index serves two loops in turn, the count over Tables and the download over
        // OwnedTables. It is zeroed here for either branch and again in RecordPurchase, since the
        // count leaves it at the end of the list.
        m_Index = 0;
        m_State = m_Bundle->Purchased ? eDownload : eCountOwned;
        return false;
    // Runs through the whole list in one step. Bit i of the mask stands for position i in the
    // bundle's list, not for a context ID. With three tables of which the second is owned, the
    // owned count becomes 1 and the mask binary 101, which is 5. An unknown table ends the process
    // before anything is bought.
    case eCountOwned:
        for (; m_Index < m_Bundle->Tables.getCount(); ++m_Index) {
            Qv::SharedPointer<cTableInfoBase> table =
                gTableInfoHolder.FindTableInfoPtrByContextID(m_Bundle->Tables[m_Index]);
            if (!table.get()) {
                SetError(ErrorUnexpected);
                return true;
            }
            if (table->owned) {
                ++m_OwnedCount;
            } else {
                m_TablesToBuy.add(table->contextId);
                m_BoughtMask |= Qv::u64(1) << m_Index;
            }
        }
        m_State = ePrice;
        return false;
    case ePrice: {
        // The number of tables already owned selects the product, so the counting step must be
        // complete before this.
        const Qv::PureString productId = m_Bundle->GetDiscountSKU(m_OwnedCount);
        if (productId.isEmpty()) {
            SetError(ErrorUnexpected);
            return true;
        }
        m_State = ePurchase;
        const cZoruzozLicenseHandler::sStoreSKUInfo& info = cZoruzozLicenseHandler::Get()->GetSKUInfo(productId);
        // The lookup runs only when the product's details are not known yet; otherwise the next
        // step goes straight to the purchase.
        if (!(info.m_Flags & cZoruzozLicenseHandler::FlagsDetailsKnown)) {
            PPtr<cQPGetPriceOfSKUProcess> lookup = cQPGetPriceOfSKUProcess::Create(productId);
            Wait(lookup.Get());
        }
        return false;
    }
    case ePurchase: {
        // A failed price lookup does not stop the purchase.
        ClearError();
        // Gives the same product as the price step, because the owned count does not change after
        // the counting.
        const Qv::PureString productId = m_Bundle->GetDiscountSKU(m_OwnedCount);
        if (productId.isEmpty()) {
            SetError(ErrorUnexpected);
            return true;
        }
        // Set when the purchase starts, not when it succeeds. The finished event that carries it
        // is not sent after an error or a cancel.
        m_BoughtNow = true;
        m_Purchase = PPtr<PlatformLib::Process>(new cMobileBuyNonConsumableSKUProcess(productId, false));
        m_State = eRecord;
        Wait(m_Purchase.Get());
        return false;
    }
    case eRecord:
        return RecordPurchase();
    case eDownload:
        CloseWaitBox();
        // This state is entered again after the answer and after each download; the flag limits
        // the question to the first time.
        if (m_AskDownload) {
            m_AskDownload = false;
            // Reset so that a box closed without a button leaves -1, which the next step treats
            // like a no.
            m_Answer = -1;
            m_ConfirmBox = PPtr<cGUIMsgBoxProcess>(
                new cGUIMsgBoxProcess(Qv::PureString("DOWNLOAD_SIZE_WARNING"), BundleQuestionBoxValue, BundleBoxPriority, 0));
            m_ConfirmBox->AddFunction(Qv::PureString("GUI_YES"), 0,
                                      cGUIMsgBoxProcess::Function::create<&cMobileBuyBundleStoreProcess::OnYes>(this));
            m_ConfirmBox->AddFunction(Qv::PureString("GUI_NO"), 1,
                                      cGUIMsgBoxProcess::Function::create<&cMobileBuyBundleStoreProcess::OnNo>(this));
            m_State = eAnswer;
            Wait(m_ConfirmBox.Get());
            return false;
        }
        return NextDownload();
    case eAnswer:
        m_ConfirmBox = nullptr;
        if (m_Answer == 0) {
            m_State = eDownload;
            return false;
        }
        // Declining the download ends the work without an error, so End still reports the bundle
        // as finished.
        cZoruzozTableDownloadSkippedEvent(1).Trigger();
        return true;
    case eDownloaded:
        if (m_Download && m_Download->HasError()) {
            if (!net.IsInternet()) {
                // Without a connection the next tables would fail alike.
                m_ShowErrors = false;
                SetError(m_Download->GetErrorCode());
                m_Download = nullptr;
                return true;
            }
            // With a connection, one failed table does not stop the others: the error is cleared
            // before OnWork tests it, and the loop moves on.
            ClearError();
        }
        m_Download = nullptr;
        ++m_Index;
        m_State = eDownload;
        return false;
    default:
        return true;
    }
}

// Runs once the purchase child is done. It returns true only on failure; on success it returns
// false and the download follows.
bool cMobileBuyBundleStoreProcess::RecordPurchase()
{
    if (m_Purchase && m_Purchase->HasError()) {
        SetError(m_Purchase->GetErrorCode());
        return true;
    }
    // Must come before the lines below, which read the purchased product and the granted tables
    // back from the bundle.
    m_Bundle->OnPurchased(short(m_OwnedCount), m_BoughtMask);
    const std::string productId = Qv::stdString(m_Bundle->GetPurchasedSKU());
    const std::vector<int> granted(m_Bundle->OwnedTables.begin(), m_Bundle->OwnedTables.end());
    if (!RecordGrant(productId, granted)) {
        log_store.log_(Qv::LogWarning, "store: bundle \"%n\" bought without a verified record, tables not granted",
                       Qv::PureString(m_Bundle->ID));
        SetError(ErrorUnexpected);
        return true;
    }
    // Delivered and recorded: the store may forget the transaction.
    iOSAppStoreHandler* handler = iOSAppStoreHandler::Get();
    // The handler's last purchase may belong to another product, whose transaction must not be
    // finished here.
    if (handler->LastPurchase().productId == productId)
        handler->finishTransaction(handler->LastPurchase().transactionId);
    if (m_Purchase)
        cZoruzozBuyBundleFromStoreEvent(m_Bundle->ID, m_Bundle->GetPurchasedSKU()).Trigger();
    m_Purchase = nullptr;
    m_Index = 0;
    m_State = eDownload;
    return false;
}

// Works out the grant from the product ID alone, without the counts of a running purchase. The
// output list is written only on success.
Qv::SharedPointer<cBundleDefinition> cMobileBuyBundleStoreProcess::GrantBundle(const std::string& productId,
                                                                               std::vector<int>* granted)
{
    int index = -1;
    Qv::SharedPointer<cBundleDefinition> bundle = cStoreEntitlements::BundleOfProduct(productId, &index);
    if (!bundle.get() || bundle->Tables.getCount() > cBundleDefinition::MaxMaskTables)
        return Qv::SharedPointer<cBundleDefinition>();
    // As the purchase counts them: the tables owned otherwise picked the
    // product; a grant recorded before (an interrupted delivery, a restore)
    // stays whole.
    const std::vector<int> recorded = cStoreEntitlements::Get().BundleTables(productId);
    // Takes in each listed table except those owned without a record for this product. For tables
    // 10, 11 and 12 with 11 owned otherwise, the mask is 5 and tables 10 and 12 are granted. On a
    // repeat both are owned but also recorded, so the mask is 5 again instead of 0.
    Qv::u64 mask = 0;
    for (Qv::s32 i = 0; i < bundle->Tables.getCount(); ++i) {
        const int contextId = bundle->Tables[i];
        Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
        const bool ownedOtherwise = table.get() && table->owned &&
                                    std::find(recorded.begin(), recorded.end(), contextId) == recorded.end();
        if (!ownedOtherwise)
            mask |= Qv::u64(1) << i;
    }
    std::vector<int> tables;
    for (Qv::s32 i = 0; i < bundle->Tables.getCount(); ++i)
        if (mask & (Qv::u64(1) << i))
            tables.push_back(bundle->Tables[i]);
    // Only a verified purchase is marked and granted.
    if (!RecordGrant(productId, tables))
        return Qv::SharedPointer<cBundleDefinition>();
    // The product's index takes the place of the owned count that RecordPurchase passes.
    bundle->OnPurchased(short(index), mask);
    if (granted)
        *granted = tables;
    return bundle;
}

iOSAppStoreHandler::eDelivery cMobileBuyBundleStoreProcess::Deliver(const PhoneStore::Transaction& transaction)
{
    using eDelivery = iOSAppStoreHandler::eDelivery;
    iOSAppStoreHandler* handler = iOSAppStoreHandler::Get();
    // Asked before the calls below can add a record; afterwards a first delivery could not be told
    // from a repeated one.
    const bool recordedBefore = cStoreEntitlements::Get().HasVerifiedRecord(transaction.productId);
    if (handler->DeliverNonConsumable(transaction) == eDelivery::Refused)
        return eDelivery::Refused;
    const Qv::SharedPointer<cBundleDefinition> bundle = GrantBundle(transaction.productId);
    // Not granted (the queue says so): the transaction stays for a later
    // start.
    if (!bundle.get())
        return eDelivery::Refused;
    if (!recordedBefore)
        cZoruzozBuyBundleFromStoreEvent(bundle->ID, bundle->GetPurchasedSKU()).Trigger();
    // Finished last, after the grant is recorded, so an interruption before this point leaves the
    // transaction open for another delivery.
    handler->finishTransaction(transaction.transactionId);
    return eDelivery::Delivered;
}

// Starts at most one download per call and returns true when no table is left or one is unknown.
// m_Index stays on the table being downloaded; the eDownloaded step advances it.
bool cMobileBuyBundleStoreProcess::NextDownload()
{
    for (; m_Index < m_Bundle->OwnedTables.getCount(); ++m_Index) {
        Qv::SharedPointer<cTableInfoBase> table =
            gTableInfoHolder.FindTableInfoPtrByContextID(m_Bundle->OwnedTables[m_Index]);
        if (!table.get()) {
            SetError(ErrorUnexpected);
            return true;
        }
        if (table->IsStartable() || table->state <= 2)
            continue;
        cZoruzozDownloadTableProcess::sParams params;
        params.m_tableContextID = table->contextId;
        params.m_showTableName = true;
        params.m_confirmSize = false;
        params.m_showProgress = true;
        m_Download = PPtr<PlatformLib::Process>(cZoruzozDownloadTableProcess::Create(params));
        m_State = eDownloaded;
        // If no download process was created, the next step simply goes on to the following table.
        if (m_Download)
            Wait(m_Download.Get());
        return false;
    }
    return true;
}

void cMobileBuyBundleStoreProcess::OnYes(cGUIMsgBoxProcess*)
{
    m_Answer = 0;
}

void cMobileBuyBundleStoreProcess::OnNo(cGUIMsgBoxProcess*)
{
    m_Answer = 1;
}

void cMobileBuyBundleStoreProcess::CloseWaitBox()
{
    cGUIWaitMsgBoxProcess::Release(m_WaitBox);
}

void cMobileBuyBundleStoreProcess::OnWaitBoxCancel(cGUIWaitMsgBoxProcess* box)
{
    // An error set earlier is kept. The code is set before Cancel so that End can report it with
    // the failed event.
    if (!HasError())
        SetError(box == m_WaitBox.Get() ? ErrorCancelled : ErrorUnexpected);
    if (box == m_WaitBox.Get())
        m_WaitBox = nullptr;
    if (m_Purchase)
        m_Purchase->Cancel();
    Cancel();
}

// Reached from both OnStop and OnCancel; the flag makes the clean-up and the closing event happen
// once.
void cMobileBuyBundleStoreProcess::End()
{
    if (m_Ended)
        return;
    m_Ended = true;
    CloseWaitBox();
    if (m_ConfirmBox && !m_ConfirmBox->IsEnded())
        m_ConfirmBox->Invalidate(true);
    m_ConfirmBox = nullptr;
    if (m_Purchase && !m_Purchase->IsEnded())
        m_Purchase->Cancel();
    m_Purchase = nullptr;
    const Qv::PureString id = m_Bundle.get() ? Qv::PureString(m_Bundle->ID) : Qv::PureString();
    const int error = HasError() ? GetErrorCode() : 0;
    // Cancelling is tested first because the wait box's cancel sets an error too and would
    // otherwise be reported as a plain failure.
    if (IsCanceled())
        cPurchaseBundleFailedEvent(id, error, m_State, true).Trigger();
    else if (HasError())
        cPurchaseBundleFailedEvent(id, error, m_State, false).Trigger();
    else
        cPurchaseBundleFinishedEvent(id, m_BoughtNow).Trigger();
    // No box after a cancel, nor where m_ShowErrors was turned off, as after a sign-in that showed
    // its own.
    if (HasError() && !IsCanceled() && m_ShowErrors) {
        const char* key = ErrorTextKey(error);
        if (*key) {
            auto* box = new cGUIMsgBoxProcess(Qv::PureString(key), BundleErrorBoxValue, BundleBoxPriority, 0);
            box->AddFunction(Qv::PureString("MBOK"), 0);
        }
    }
}

bool cMobileBuyBundleStoreProcess::OnStop(double)
{
    End();
    return true;
}

bool cMobileBuyBundleStoreProcess::OnCancel(double)
{
    End();
    return true;
}
