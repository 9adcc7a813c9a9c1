/*
 * Buys or restores one table as a chain of steps: sign-in, product catalogue, price, purchase,
 * grant and download. Create picks the table and refuses it before any process exists. Each OnWork
 * call then runs one step; a step that starts a child process sets the next state before it waits,
 * so the following call judges how the child ended. Restore mode enters at the grant step.
 * Stopping and cancelling both lead to End, which closes what is still open and fires a single
 * closing event.
 */
#include "Process/Store/MobileBuyTableProcess.h"

#include "Events/Vocabulary/SessionEvents.h"
#include "Process/PlatformLib/Telemetry/GameServerState.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"
#include "Process/Store/Catalogue/ZoruzozLicenseHandler.h"
#include "Process/Store/GetPriceOfSKUProcess.h"
#include "Process/Store/MobileBuyNonConsumableSKUProcess.h"
#include "Process/Store/StoreEntitlements.h"
#include "Process/ZoruzozDownloadTableProcess.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Events/Vocabulary/StorePurchaseEvents.h"
#include "base/log.h"
#include "base/stdstring.h"
#include "game_config.h"
#include "net.h"
#include "preview_table_info.h"

extern Qv::Log log_store;

namespace {

using PlatformLib::eProcessState;
using PlatformLib::eSubProcessFinishTask;

constexpr Qv::s8 WaitBoxPriority = 100;
constexpr float WaitBoxMinTime = 1.0f;
constexpr Qv::u32 RefusalBoxValue = 0;
constexpr Qv::u32 ErrorBoxValue = 2;
constexpr Qv::s8 BoxPriority = 1;

// While this is null, MakeSignIn uses the real sign-in above.
cMobileBuyTableProcess::ConnectFactory s_ConnectFactory = nullptr;

// The purchases' sign-in: the connection's own wait box stays away (the
// purchase shows one), its error box shows; the current user, silent, and
// no second question about refused legal terms.
PlatformLib::PPtr<PlatformLib::Process> SignIn()
{
    const cTOVConnectToQGSProcess::sConfig config = cTOVConnectToQGSProcess::sConfig::SilentSignIn(1, true);
    return PlatformLib::PPtr<PlatformLib::Process>(new cTOVConnectToQGSProcess(config));
}

void ShowBox(const Qv::PureString& key, Qv::u32 value)
{
    // The box runs by itself (the process manager holds it) until answered.
    auto* box = new cGUIMsgBoxProcess(key, value, BoxPriority, 0);
    box->AddFunction(Qv::PureString("MBOK"), 0);
}

// Gives null both for a missing offer and for one with an empty id, so callers need a single test
// before using the id.
const sOfferID* TableOffer(const cTableInfoBase& table)
{
    const sOfferID* offer = table.GetOfferID(1);
    return offer && !offer->ID.isEmpty() ? offer : nullptr;
}

} // namespace

// Restore starts at eGrant and so skips sign-in, price and purchase. The table pointer may be
// null; the catalogue and grant steps test it before use.
cMobileBuyTableProcess::cMobileBuyTableProcess(int contextId, bool restore)
    : cBuyTableProcess(Qv::PureString("cMobileBuyTableProcess")), m_State(restore ? eGrant : eSignIn),
      m_ContextID(contextId), m_Table(gTableInfoHolder.FindTableInfoPtrByContextID(contextId)), m_Restore(restore)
{
}

cMobileBuyTableProcess::~cMobileBuyTableProcess() = default;

// Returns null when the table is unknown or refused. The two refusals show a box; an unknown id is
// only logged.
cBuyTableProcess* cMobileBuyTableProcess::Create(int contextId, bool restore, bool, bool checkAppVersion)
{
    Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
    if (!entry.get()) {
        log_store.log_(Qv::LogInfo, "store: no table %n to buy", Qv::fs32(contextId));
        return nullptr;
    }
    // A base table is bought in the form of its active skin.
    if (entry->skins.getCount() > 0)
        if (Qv::SharedPointer<cTableInfoBase> skin = entry->GetActiveSkin(); skin.get())
            entry = skin;
    // Checks the skin chosen above, not the base table. Only a higher requirement refuses: with
    // app version 4, a table that needs 5 is turned down and one that needs 4 passes.
    if (checkAppVersion && entry->GetRequiredAppVersion() > gGameConfig.AppVersion) {
        ShowBox(Qv::PureString("PATCH_REQUIRED"), RefusalBoxValue);
        return nullptr;
    }
    if (entry->preview && !entry->preview->DownloadDisabledKey.isEmpty()) {
        ShowBox(entry->preview->DownloadDisabledKey, RefusalBoxValue);
        return nullptr;
    }
    // Uses the entry's own id, which differs from the argument when an active skin took the base
    // table's place.
    return new cMobileBuyTableProcess(entry->contextId, restore);
}

void cMobileBuyTableProcess::Install()
{
    cBuyTableProcess::SetFactory(&cMobileBuyTableProcess::Create);
}

void cMobileBuyTableProcess::Uninstall()
{
    cBuyTableProcess::SetFactory(nullptr);
}

void cMobileBuyTableProcess::SetConnectFactory(ConnectFactory factory)
{
    s_ConnectFactory = factory;
}

bool cMobileBuyTableProcess::HasConnectFactory()
{
    return s_ConnectFactory != nullptr;
}

// An installed factory may return null; the sign-in result step reports that as an unexpected
// error.
PlatformLib::PPtr<PlatformLib::Process> cMobileBuyTableProcess::MakeSignIn()
{
    return s_ConnectFactory ? s_ConnectFactory() : SignIn();
}

void cMobileBuyTableProcess::GrantTable(cTableInfoBase& table)
{
    // Ownership is set before the platform id is looked at, so a table without one is still
    // granted and only its "TableOwned" state is skipped.
    table.owned = true;
    const int pltid = table.GetPLTID();
    if (pltid < 0) {
        log_store.log_(Qv::LogInfo, "store: table %n has no platform id, \"TableOwned\" not set",
                       Qv::fs32(table.contextId));
        return;
    }
    if (PlatformLib::GameServerBoolState* owned =
            PlatformLib::GameServerTelemetryStates::StateTableOwned().GetState(pltid))
        owned->Set(true);
}

// Maps an error code to the text key of the box End shows: -11 gives "DOWNLOAD_CORRUPT", and a
// code not listed gives the general purchase error. The empty key for a cancel means no box.
const char* cMobileBuyTableProcess::ErrorTextKey(int errorCode)
{
    switch (errorCode) {
    case ErrorCancelled:
        return "";
    case -4:
    case ErrorSignIn:
        return "QGS_SIGNIN_ERROR";
    case ErrorNoInternet:
        return "GO_ONLINE";
    case -10:
    case -12:
        return "DOWNLOAD_UNKNOWN_ERROR";
    case -11:
    case -13:
        return "DOWNLOAD_CORRUPT";
    default:
        return "PURCHASE_UNEXPECTED_ERROR";
    }
}

void cMobileBuyTableProcess::Wait(PlatformLib::Process* child)
{
    WaitForProcess(PlatformLib::ProcessReference(child), eSubProcessFinishTask::None, eSubProcessFinishTask::None,
                   eSubProcessFinishTask::Cancel, eProcessState::Finished);
}

bool cMobileBuyTableProcess::OnStart(double)
{
    // Fired before the connection test, so that the failure event of an offline attempt also has a
    // start event before it.
    cRestoreTableStartEvent(m_ContextID).Trigger();
    if (!net.IsInternet()) {
        SetError(ErrorNoInternet);
        Stop();
        return false;
    }
    // The pointer is kept so that the grant step or End can release the box, and so that the
    // cancel callback can tell whether the call comes from this box.
    m_WaitBox = PlatformLib::PPtr<cGUIWaitMsgBoxProcess>(
        new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), WaitBoxMinTime, 0, WaitBoxPriority, 0));
    m_WaitBox->SetCancelable(
        Qv::PureString("MBCANCEL"),
        cGUIWaitMsgBoxProcess::Function::create<&cMobileBuyTableProcess::OnWaitBoxCancel>(this));
    return true;
}

bool cMobileBuyTableProcess::OnWork(double)
{
    // A sub-process's error reaches the step that waited for it first: the
    // sign-in's becomes -7, the price lookup's is forgiven.
    const bool done = Step();
    // Many steps set an error and return false; this test is what ends the process for them.
    return done || HasError();
}

bool cMobileBuyTableProcess::Step()
{
    switch (m_State) {
    case eSignIn:
        if (gQANGameServer.IsSignedIn()) {
            m_State = eCatalogue;
            return false;
        }
        // If no sign-in process could be made there is nothing to wait for, and the next call
        // finds the null pointer and reports it.
        m_Connect = MakeSignIn();
        m_State = eSignInResult;
        if (m_Connect)
            Wait(m_Connect.Get());
        return false;
    case eSignInResult:
        if (!m_Connect) {
            SetError(ErrorUnexpected);
        } else if (m_Connect->HasError()) {
            // The sign-in has shown its own box.
            m_ShowErrors = false;
            // Replaces the sign-in's own code, so the closing event carries one code for any
            // sign-in failure.
            SetError(ErrorSignIn);
        } else {
            m_State = eCatalogue;
        }
        m_Connect = nullptr;
        return false;
    case eCatalogue: {
        cZoruzozLicenseHandler* catalogue = cZoruzozLicenseHandler::Get();
        // This step repeats, the InitOniOS call included, until the catalogue is ready; it has no
        // time limit of its own.
        catalogue->InitOniOS();
        if (!catalogue->IsReady())
            return false;
        if (!m_Table.get())
            SetError(ErrorUnexpected);
        else
            m_State = m_Table->owned ? eGrant : ePrice;
        // A table already owned goes straight to the grant and download without a second purchase.
        return false;
    }
    case ePrice: {
        const sOfferID* offer = TableOffer(*m_Table);
        if (!offer) {
            SetError(ErrorUnexpected);
            return false;
        }
        // Set before the lookup, so the flow goes on to the purchase whether the price is known,
        // found or not found.
        m_State = ePurchase;
        const cZoruzozLicenseHandler::sStoreSKUInfo& info = cZoruzozLicenseHandler::Get()->GetSKUInfo(offer->ID);
        // Asks the store only when the catalogue lacks the product's details. The lookup's result
        // is not read here; this flow only waits for it to end.
        if (!(info.m_Flags & cZoruzozLicenseHandler::FlagsDetailsKnown)) {
            PlatformLib::PPtr<cQPGetPriceOfSKUProcess> lookup = cQPGetPriceOfSKUProcess::Create(offer->ID);
            Wait(lookup.Get());
        }
        return false;
    }
    case ePurchase: {
        // A failed price lookup does not stop the purchase.
        ClearError();
        const sOfferID* offer = TableOffer(*m_Table);
        if (!offer) {
            SetError(ErrorUnexpected);
            return false;
        }
        // End passes this on in the finished event, where it tells a purchase from a restore or a
        // repeated download.
        m_BoughtNow = true;
        m_Purchase = PlatformLib::PPtr<PlatformLib::Process>(new cMobileBuyNonConsumableSKUProcess(offer->ID, true));
        // The grant step is shared with restore mode; a non-null m_Purchase tells it that a
        // purchase led there.
        m_State = eGrant;
        Wait(m_Purchase.Get());
        return false;
    }
    case eGrant: {
        // Closed before the outcome is judged, so the box is gone on every path out of this step
        // and before the download shows its progress.
        CloseWaitBox();
        // The purchase ended in an error or a cancel, so nothing is granted and End reports it.
        if (m_Purchase && m_Purchase->HasError())
            return true;
        if (!m_Table.get()) {
            SetError(ErrorUnexpected);
            return true;
        }
        if (m_Purchase) {
            // The store's answer was delivered only with a receipt that
            // verified and was recorded: the owned flag stays backed by it.
            const sOfferID* offer = TableOffer(*m_Table);
            if (!offer || !cStoreEntitlements::Get().HasVerifiedRecord(Qv::stdString(offer->ID))) {
                log_store.log_(Qv::LogWarning, "store: table %n bought without a verified record, not granted",
                               Qv::fs32(m_ContextID));
                SetError(ErrorUnexpected);
                return true;
            }
        } else if (!m_Table->owned) {
            // Restore mode re-grants only what is owned already.
            log_store.log_(Qv::LogWarning, "store: table %n is not owned, nothing to restore", Qv::fs32(m_ContextID));
            SetError(ErrorUnexpected);
            return true;
        }
        // Granted before the event below, so that its listeners already find the table owned.
        GrantTable(*m_Table);
        if (m_Purchase)
            cZoruzozBuyTableFromStoreEvent(m_ContextID).Trigger();
        // The purchase is complete. Letting go of it here means that a cancel during the download
        // no longer reaches it.
        m_Purchase = nullptr;
        cZoruzozDownloadTableProcess::sParams params;
        params.m_tableContextID = m_ContextID;
        // The download shows no error box of its own; End shows the one box, which is why
        // ErrorTextKey knows download codes.
        params.m_noErrorBox = true;
        params.m_showProgress = true;
        m_State = eDone;
        Wait(cZoruzozDownloadTableProcess::Create(params));
        return false;
    }
    default:
        return true;
    }
}

void cMobileBuyTableProcess::CloseWaitBox()
{
    cGUIWaitMsgBoxProcess::Release(m_WaitBox);
}

void cMobileBuyTableProcess::OnWaitBoxCancel(cGUIWaitMsgBoxProcess* box)
{
    // An error already set is kept. Otherwise a cancel from this flow's box counts as the
    // player's, and one from another box as unexpected.
    if (!HasError())
        SetError(box == m_WaitBox.Get() ? ErrorCancelled : ErrorUnexpected);
    // Dropped before Cancel, so that End does not release the box whose callback is still running.
    if (box == m_WaitBox.Get())
        m_WaitBox = nullptr;
    if (m_Purchase)
        m_Purchase->Cancel();
    Cancel();
}

void cMobileBuyTableProcess::End()
{
    // Stop and cancel can both arrive for one process; the flag keeps the closing event and the
    // error box from appearing twice.
    if (m_Ended)
        return;
    m_Ended = true;
    CloseWaitBox();
    // A purchase still running is cancelled here, so it does not go on without its owner.
    if (m_Purchase && !m_Purchase->IsEnded())
        m_Purchase->Cancel();
    m_Purchase = nullptr;
    const int error = HasError() ? GetErrorCode() : 0;
    // Tested before the error, because a cancelled flow usually carries an error code too. The
    // last argument tells the two kinds of failure apart.
    if (IsCanceled())
        cRestoreTableFailedEvent(m_ContextID, error, m_State, true).Trigger();
    else if (HasError())
        cRestoreTableFailedEvent(m_ContextID, error, m_State, false).Trigger();
    else
        cRestoreTableFinishedEvent(m_ContextID, m_BoughtNow).Trigger();
    // No box after a cancel, nor after a failed sign-in, which has cleared m_ShowErrors.
    if (HasError() && !IsCanceled() && m_ShowErrors) {
        const char* key = ErrorTextKey(error);
        if (*key)
            ShowBox(Qv::PureString(key), ErrorBoxValue);
    }
}

bool cMobileBuyTableProcess::OnStop(double)
{
    End();
    return true;
}

bool cMobileBuyTableProcess::OnCancel(double)
{
    End();
    return true;
}
