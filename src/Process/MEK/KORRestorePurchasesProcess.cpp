/*
 * Restores the player's earlier store purchases as one process, whose Step moves through states:
 * connect, ask the store, grant, ask about the download, download, end. The store answers through
 * a callback that fills m_Products and m_BundleTransactions; Grant turns these into m_Tables and
 * m_Restored, which the later states read. The last state reports the result, while End, reached
 * on stop or cancel, closes what is still open and shows the error box. Install makes Create the
 * factory of cKORRestorePurchasesProcess, and Uninstall clears it.
 */
#include "Process/MEK/KORRestorePurchasesProcess.h"

#include <vector>

#include "Process/QanGameServer/QANGameServer.h"
#include "Process/MobileStore/MobileBuyBundleProcess.h"
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"
#include "Process/Store/AppStoreHandler.h"
#include "Process/Store/StoreEntitlements.h"
#include "Process/Store/MEKRemoveAllAdsProcess.h"
#include "Process/Store/MEKUpgradeTableToVIPProcess.h"
#include "Process/TOVOnlineOperationError.h"
#include "Process/ZoruzozDownloadTableProcess.h"
#include "Process/Store/BoosterProducts.h"
#include "bundle_definition.h"
#include "TOV_GUI/Screens/RestorePurchases.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/log.h"
#include "base/stdstring.h"
#include "net.h"
#include "preview_table_info.h"
#include "table_info.h"
#include "table_info_holder.h"

extern Qv::Log log_store;

namespace {

using PlatformLib::eProcessState;
using PlatformLib::eSubProcessFinishTask;
using PlatformLib::PPtr;

constexpr Qv::s8 RestoreBoxPriority = 1;
constexpr Qv::u32 RestoreErrorBoxValue = 2;

// Shared by all restores; while it is null, the connect state falls back to RestoreConnect.
cKORStoreRestorePurchasesProcess::ConnectFactory s_RestoreConnectFactory = nullptr;

// A connection suffices: the restore asks the store, not the account.
PPtr<PlatformLib::Process> RestoreConnect()
{
    cTOVConnectToQGSProcess::sConfig config;
    config.NoWaitMsgBox = false;
    config.CancelableWait = true;
    config.NoErrorMsgBox = false;
    config.NoRetry = false;
    config.UserID = ~Qv::u64(0);
    config.Silent = false;
    config.ErrorBreaksSilence = true;
    config.ConnectionLevel = 0;
    return PPtr<PlatformLib::Process>(new cTOVConnectToQGSProcess(config));
}

// The box is neither kept nor waited for here, so it does not hold up the end of the restore.
void ShowRestoreBox(const char* key, Qv::u32 value, const char* button)
{
    auto* box = new cGUIMsgBoxProcess(Qv::PureString(key), value, RestoreBoxPriority, 0);
    box->AddFunction(Qv::PureString(button), 0);
}

} // namespace

cKORStoreRestorePurchasesProcess::cKORStoreRestorePurchasesProcess()
    : cStoreRestoreProcessBase(Qv::PureString("cKORRestorePurchasesProcess"))
{
}

cKORStoreRestorePurchasesProcess::~cKORStoreRestorePurchasesProcess() = default;

PPtr<PlatformLib::Process> cKORStoreRestorePurchasesProcess::Create()
{
    return PPtr<PlatformLib::Process>(new cKORStoreRestorePurchasesProcess());
}

void cKORStoreRestorePurchasesProcess::Install()
{
    cKORRestorePurchasesProcess::SetFactory(&cKORStoreRestorePurchasesProcess::Create);
}

void cKORStoreRestorePurchasesProcess::Uninstall()
{
    cKORRestorePurchasesProcess::SetFactory(nullptr);
}

void cKORStoreRestorePurchasesProcess::SetConnectFactory(ConnectFactory factory)
{
    s_RestoreConnectFactory = factory;
}

// Returns false to be called again and true when the restore is over. A state sets the next m_Step
// before it returns or waits, so the following call picks up there.
bool cKORStoreRestorePurchasesProcess::Step()
{
    switch (m_Step) {
    case eConnect:
        if (!net.IsInternet()) {
            SetError(ErrorNoInternet);
            return true;
        }
        // With a connection already up, the restore goes straight to the store and this state
        // opens no wait box.
        if (gQANGameServer.IsConnected()) {
            m_Step = eProductList;
            return false;
        }
        OpenWaitBox();
        m_Connect = s_RestoreConnectFactory ? s_RestoreConnectFactory() : RestoreConnect();
        // Set before the wait, so that the next call reads the child's result. If no connect
        // process was made, there is nothing to wait for and eConnectResult carries on as after a
        // success.
        m_Step = eConnectResult;
        if (m_Connect)
            Wait(m_Connect.Get());
        return false;
    case eConnectResult:
        if (m_Connect && m_Connect->HasError()) {
            // The connection has shown its own box.
            ClearError();
            // Keeps End from putting a second box on top of the connection's own.
            m_ErrorBox = false;
            SetError(ErrorConnect);
        } else {
            m_Step = eProductList;
        }
        m_Connect = nullptr;
        return false;
    case eProductList: {
        // The store's answer names what the player owns: only products whose
        // receipts verify come back, and only those are granted.
        if (m_RestoreAnswered) {
            // An empty answer gets here too: Grant then finds nothing and the last state shows
            // DOWNLOAD_RESTORE_NOTABLE.
            m_Step = eGrant;
            return false;
        }
        iOSAppStoreHandler* handler = iOSAppStoreHandler::Get();
        // This state is polled: it waits until the handler is free, asks once, and m_RestoreAsked
        // then blocks a second request while the answer is pending.
        if (m_RestoreAsked || handler->IsBusy() || handler->IsRestoring())
            return false;
        m_RestoreAsked = true;
        PPtr<cKORStoreRestorePurchasesProcess> self(this);
        handler->restoreCompletedTransactions([self](const std::vector<PhoneStore::Transaction>& restored) {
            // The answer can come after the process was stopped or cancelled; it is then dropped
            // and nothing is granted.
            if (self->IsEnded())
                return;
            for (const PhoneStore::Transaction& transaction : restored) {
                // Bundle transactions are kept whole because Grant finishes them by their ID. They
                // are collected before the duplicate check: two transactions of one bundle give
                // two entries here but one in m_Products, and both get finished.
                if (cStoreEntitlements::BundleOfProduct(transaction.productId).get())
                    self->m_BundleTransactions.push_back(transaction);
                const Qv::String id(PhoneStore::AsPure(transaction.productId));
                bool listed = false;
                for (const Qv::String& known : self->m_Products)
                    listed = listed || known == id;
                if (!listed)
                    self->m_Products.add(id);
            }
            self->m_RestoreAnswered = true;
        });
        return false;
    }
    case eGrant: {
        // Runs once, since each way out of this state sets another m_Step.
        Grant();
        for (int contextId : m_Tables) {
            // The first table that cannot start yet raises the question, and that one answer
            // decides the downloads for the whole list.
            Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
            if (!table.get() || table->IsStartable())
                continue;
            CloseWaitBox();
            BufferedUcs2 text;
            const BufferedUcs2 pattern = TLXStringTableText("DOWNLOAD_SIZE_WARNING_MB");
            // From bytes to MB: 157286400 / 1048576 gives 150.
            text.format(pattern.view(), Qv::fs32(table->GetDownloadSize() / 1048576));
            m_QuestionBox = PPtr<cGUIMsgBoxProcess>(new cGUIMsgBoxProcess(text, 0, RestoreBoxPriority, 0));
            m_QuestionBox->AddFunction(Qv::PureString("GUI_YES"), 0);
            m_QuestionBox->AddFunction(Qv::PureString("GUI_NO"), 1);
            m_Step = eAnswer;
            Wait(m_QuestionBox.Get());
            return false;
        }
        m_Step = eEnd;
        return false;
    }
    case eAnswer: {
        const cGUIDefaultMsgBoxInstance* instance = m_QuestionBox ? m_QuestionBox->GetInstance() : nullptr;
        // 0 is the value given to GUI_YES above. Any other result, or a box without an instance,
        // skips the downloads; the granted tables still go through eEnd.
        m_Step = instance && instance->m_Result == 0 ? eDownload : eEnd;
        m_QuestionBox = nullptr;
        return false;
    }
    case eDownload:
        // Each pass first takes the result of the download started by the pass before. A failure
        // ends the restore with that download's code, and the remaining tables are not tried.
        if (m_Download) {
            if (m_Download->HasError()) {
                SetError(m_Download->GetErrorCode());
                m_Download = nullptr;
                return true;
            }
            m_Download = nullptr;
        }
        if (m_DownloadIndex >= m_Tables.getCount()) {
            m_Step = eEnd;
            return false;
        }
        {
            // The index moves on before the table is checked, so a skipped table is not visited
            // again. With tables 1, 2, 3 and 2 already startable, the passes download 1, skip 2,
            // download 3, and then index 3 leads to eEnd.
            const int contextId = m_Tables[m_DownloadIndex++];
            Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
            if (!table.get() || table->IsStartable())
                return false;
            cZoruzozDownloadTableProcess::sParams params;
            params.m_tableContextID = contextId;
            params.m_noWaitBox = true;
            params.m_showTableName = true;
            params.m_showProgress = true;
            // The player has already agreed to the download in eAnswer.
            params.m_confirmSize = false;
            m_Download = PPtr<PlatformLib::Process>(cZoruzozDownloadTableProcess::Create(params));
            if (m_Download)
                Wait(m_Download.Get());
        }
        return false;
    case eEnd:
        CloseWaitBox();
        // Both conditions matter: restoring only "removeads" sets m_Restored but lists no table,
        // so it takes the other branch and still reports success.
        if (m_Restored && m_Tables.getCount() > 0) {
            if (Qv::fileSystem)
                Qv::fileSystem->closeCached();
            cMEKUpgradeTableToVIPProcessBase::CreateVIPTableProcess(m_Tables);
        } else {
            refreshFsTableInfo();
        }
        ShowRestoreBox(m_Restored ? "RESTORE_SUCCESS" : "DOWNLOAD_RESTORE_NOTABLE", 0, "CONTINUE");
        return true;
    default:
        return true;
    }
}

// Works in two passes over m_Products: single products first, while bundles are set aside for the
// second. A product that matches nothing leaves m_Restored as it is.
void cKORStoreRestorePurchasesProcess::Grant()
{
    m_Restored = false;
    std::vector<std::string> bundles;
    // Keeps m_Tables free of duplicates, in order of first appearance: table 2 bought singly and
    // then "wizpack" give 2, 1, 3.
    auto append = [this](int contextId) {
        for (int listed : m_Tables)
            if (listed == contextId)
                return;
        m_Tables.add(contextId);
    };
    for (const Qv::String& productId : m_Products) {
        const Qv::String code = cMEKBoosterProducts::Get()->GetInAppPurchaseCodeBySKU(productId);
        if (code == Qv::PureString("wizpack")) {
            for (int contextId : {1, 2, 3})
                append(contextId);
            m_Restored = true;
        } else if (code == Qv::PureString("removeads")) {
            m_Restored = true;
            new cMEKRemoveAllAdsProcess();
        } else if (cStoreEntitlements::BundleOfProduct(Qv::stdString(productId)).get()) {
            // Bundles after the tables' own products: the tables owned
            // otherwise stay out of the bundle's grant.
            bundles.push_back(Qv::stdString(productId));
        } else {
            // The search does not stop at a match, so every table offered under this product ID is
            // added.
            for (const Qv::SharedPointer<cTableInfoBase>& table : gTableInfoHolder.entries) {
                const sOfferID* offer = table.get() ? table->GetOfferID(1) : nullptr;
                if (offer && offer->ID == productId) {
                    append(table->contextId);
                    m_Restored = true;
                }
            }
        }
    }
    for (const std::string& productId : bundles) {
        std::vector<int> granted;
        // Not granted (no record): its transaction stays for a later start.
        if (!cMobileBuyBundleStoreProcess::GrantBundle(productId, &granted).get())
            continue;
        for (int contextId : granted)
            append(contextId);
        m_Restored = true;
        // Finished only once the grant has succeeded, and for each stored transaction of this
        // product.
        for (const PhoneStore::Transaction& transaction : m_BundleTransactions)
            if (transaction.productId == productId)
                iOSAppStoreHandler::Get()->finishTransaction(transaction.transactionId);
    }
}

void cKORStoreRestorePurchasesProcess::End()
{
    // OnStop and OnCancel both come here; whichever is first does the work, so the error box
    // appears at most once.
    if (m_Ended)
        return;
    m_Ended = true;
    CloseWaitBox();
    // A question still open at this point would otherwise outlast the process that reads its
    // answer.
    if (m_QuestionBox && !m_QuestionBox->IsEnded())
        m_QuestionBox->Invalidate(true);
    m_QuestionBox = nullptr;
    // Only an error that was neither cancelled nor already shown elsewhere gets a box.
    if (!HasError() || IsCanceled() || !m_ErrorBox)
        return;
    switch (GetErrorCode()) {
    case ErrorCancelled:
        return;
    case ErrorNoInternet:
        ShowRestoreBox("GO_ONLINE", RestoreErrorBoxValue, "MBOK");
        return;
    default:
        ShowRestoreBox("PURCHASE_UNEXPECTED_ERROR", RestoreErrorBoxValue, "MBOK");
        return;
    }
}

bool cKORStoreRestorePurchasesProcess::OnStop(double)
{
    End();
    return true;
}

bool cKORStoreRestorePurchasesProcess::OnCancel(double)
{
    End();
    return true;
}
