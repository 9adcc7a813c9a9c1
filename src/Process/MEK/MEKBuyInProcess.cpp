/*
 * Runs the continue offer as a chain of steps in cMEKBuyInProcess::OnWork. Sign-in, gift, spending
 * and advertisement run as child processes that it waits for through AwaitBuyInStep, while the
 * booster sync is polled. The outcome is left in m_Purchased, which stays false on refusal, error
 * or cancel, so a caller asks IsPurchased and not just whether an error is set. OnStop is the
 * common clean-up and undoes the touch lock taken in OnStart. The other two classes are small: the
 * advertisement child, which here ends in an error, and a start-up introduction that finishes at
 * once.
 */
#include "Process/MEK/MEKBuyInProcess.h"

#include "Events/Vocabulary/TableEvents.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/MEK/MEKGiftBuyInTokenProcess.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Screens/KORBuyInMBoxInstance.h"
#include "base/format.h"
#include "base/log.h"
#include "CFrond/WYN/Input/controller.h"
#include "net.h"

extern Qv::Log log_boosters;

namespace {

// Holds the waiter back until the child has reached Finished. StepGift and StepSignIn depend on
// this: they read the child's result without asking whether it is still running.
void AwaitBuyInStep(PlatformLib::Process& waiter, PlatformLib::Process* child)
{
    waiter.WaitForProcess(PlatformLib::ProcessReference(child), PlatformLib::eSubProcessFinishTask::None,
                          PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                          PlatformLib::eProcessState::Finished);
}

// A sign-in that shows its own wait box and no error boxes.
cTOVConnectToQGSProcess* StartBuyInSignIn()
{
    cTOVConnectToQGSProcess::sConfig config;
    config.NoWaitMsgBox = false;
    // A failure stays quiet afterwards too: StepSignIn turns it into ErrorSignIn, for which OnStop
    // shows no message.
    config.NoErrorMsgBox = true;
    config.CancelableWait = true;
    config.NoRetry = true;
    config.UserID = ~Qv::u64(0);
    config.Silent = false;
    config.ConnectionLevel = 1;
    return new cTOVConnectToQGSProcess(config);
}

// Nobody waits for this box: it is opened while the buy-in is already stopping, and the local
// reference is given up on return.
void ShowBuyInMessage(const char* key)
{
    PlatformLib::PPtr<cGUIMsgBoxProcess> box(new cGUIMsgBoxProcess(Qv::PureString(key), 4, 1, 0));
    box->AddFunction(Qv::PureString("MBOK"), 0);
}

} // namespace

cMEKBuyInProcess::cMEKBuyInProcess(int tableId)
    : PlatformLib::Process(Qv::PureString("cMEKBuyInProcess"), true),
      m_TableId(tableId),
      m_TransactionToken(gQANGameServer.GetNextTransactionToken())
{
}

cMEKBuyInProcess::~cMEKBuyInProcess() = default;

bool cMEKBuyInProcess::OnStart(double)
{
    // Paired with enableTouch in OnStop, which a cancel reaches as well through OnCancel.
    controller.touchDisabled = 1;
    return true;
}

// A box that is already open is kept with the cancel setting it was made with. StartSpending gets
// its box without a cancel button only because OpenPopup has closed the earlier one.
void cMEKBuyInProcess::OpenWaitBox(bool cancelable)
{
    if (m_WaitBox)
        return;
    m_WaitBox = new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), 1.0f, 0, 100, 0);
    // The callback is empty because OnWork polls IsCanceled on the box instead.
    if (cancelable)
        m_WaitBox->SetCancelable(Qv::PureString("MBCANCEL"), cGUIWaitMsgBoxProcess::Function());
}

void cMEKBuyInProcess::CloseWaitBox(bool immediate)
{
    if (!m_WaitBox)
        return;
    m_WaitBox->Invalidate(immediate);
    m_WaitBox = nullptr;
}

// Also used to offer the choice again after the message about an unavailable advertisement. The
// error is cleared because OnWork returns HasError() right after this call, and an old error would
// end the process under the new popup.
void cMEKBuyInProcess::OpenPopup()
{
    ClearError();
    CloseWaitBox(true);
    m_Popup = new cKORBuyInMBoxInstance(m_TableId);
    cGUIMsgBoxHandler::Get()->OpenMsgBox(m_Popup.Get(), 0);
    m_Step = StepPopup;
}

// Gives the events -1 when there is no popup to ask.
int cMEKBuyInProcess::PopupTimeLeft() const
{
    return m_Popup ? int(m_Popup->GetTimeLeft()) : -1;
}

// Sends the spend as a single request inside a transaction, with a wait box that cannot be
// cancelled.
void cMEKBuyInProcess::StartSpending()
{
    OpenWaitBox(false);
    // Set before the manager is looked up: without a manager the return leaves no request, and
    // StepSpend then reports ErrorServer.
    m_Step = StepSpend;
    const PlatformLib::PPtr<PlatformLib::GameServerTransactionManager> manager = gQANGameServer.GetTransactionManager();
    if (!manager)
        return;
    m_SpendRequest = new PlatformLib::GameServerProfileRequest(Qv::PureString(""));
    const int max = cKOROnlineConfig::Get()->GetMaxBuyInTokens();
    // Spending: the server refuses an add that would go below 0 (the bound
    // limits the change only: a count above the maximum may still fall).
    m_SpendRequest->CreateIntOperation(Qv::PureString(TokenKey), PlatformLib::eUserProfileOperation_Add, -1, 0, max,
                                       PlatformLib::eUserProfileOverflowHandling_Refuse, false);
    m_Transaction = new PlatformLib::GameServerComplexTransaction(*manager, Qv::PureString(""));
    m_Transaction->SetTransactionToken(m_TransactionToken);
    m_Transaction->AddTransaction(PlatformLib::GameServerTransactionReference(m_SpendRequest.Get()),
                                  PlatformLib::eGSComplexTransactionErrorHandling_Default);
    AwaitBuyInStep(*this, m_Transaction.Get());
}

void cMEKBuyInProcess::StartAdvertisement()
{
    // The advertisement process opens a wait box of its own.
    CloseWaitBox(true);
    cZoruzozTryBuyInWithWatchAd_MEK(PopupTimeLeft()).Trigger();
    m_Child = new cMEKShowAdForBoosterProcess(0, Qv::PureString("buyin"));
    AwaitBuyInStep(*this, m_Child.Get());
    m_Step = StepAd;
}

bool cMEKBuyInProcess::OnWork(double)
{
    if (m_WaitBox && m_WaitBox->IsCanceled()) {
        // Cancel is called rather than true returned, so that OnStop sees IsCanceled and shows no
        // error message.
        Cancel();
        return false;
    }
    cMEKBoosterHandler* boosters = cMEKBoosterHandler::Get();
    switch (m_Step) {
    case StepStart:
        // Without internet the offer ends silently: no error and no ball.
        if (!net.IsInternet())
            return true;
        if (net.IsUserOnline()) {
            m_Step = Qv::s8(m_StepAfterSignIn);
            break;
        }
        OpenWaitBox(true);
        m_SignIn = StartBuyInSignIn();
        AwaitBuyInStep(*this, m_SignIn.Get());
        m_Step = StepSignIn;
        break;
    case StepGift:
        // This step is visited twice: the first call creates the child and waits for it, the
        // second finds m_Child set and reads its result.
        if (!m_Child) {
            m_Child = new cMEKGiftBuyInTokenProcess();
            AwaitBuyInStep(*this, m_Child.Get());
            break;
        }
        // A failed gift ends the buy-in without setting an error, so the player sees neither popup
        // nor message.
        if (m_Child->HasError()) {
            m_Child = nullptr;
            return true;
        }
        m_Child = nullptr;
        m_Step = StepSync;
        break;
    case StepSync:
        // An earlier failed sync is tried once more here, unless one is already running;
        // StepSyncWait gives up if this one fails too.
        if (boosters->m_LastSyncFailed && !boosters->IsSyncRunning())
            boosters->TriggerSyncProcess();
        if (boosters->IsSyncRunning() || boosters->IsSyncRequested())
            OpenWaitBox(true);
        m_Step = StepSyncWait;
        break;
    case StepSyncWait:
        // A requested sync counts like a running one, otherwise the popup could open before the
        // sync has begun.
        if (boosters->IsSyncRunning() || boosters->IsSyncRequested())
            return false;
        CloseWaitBox(true);
        if (boosters->m_LastSyncFailed) {
            SetError(ErrorServer);
            break;
        }
        OpenPopup();
        break;
    case StepPopup: {
        // A missing popup reads as ResultNone and waits, so the code below can use m_Popup without
        // testing it again.
        const int choice = m_Popup ? m_Popup->GetChoice() : cGUIMsgBoxInstance::ResultNone;
        if (choice == cGUIMsgBoxInstance::ResultNone || choice == ChoiceWait)
            return false;
        if (!m_Popup->IsAccepted()) {
            cZoruzozBuyInGiveUpEvent_MEK(PopupTimeLeft()).Trigger();
            return true;
        }
        if (choice == ChoiceToken) {
            StartSpending();
            break;
        }
        if (choice == ChoiceAd) {
            StartAdvertisement();
            break;
        }
        // The ball has already been obtained, so nothing is spent. Any other accepted choice that
        // gets this far ends the offer with m_Purchased still false.
        if (choice == ChoiceFree)
            m_Purchased = true;
        return true;
    }
    case StepSpend: {
        // The server refuses a spend below zero by keeping the count and
        // marking the item's overflow, without an error: no token was
        // taken, so no extra ball.
        const auto* spent = m_SpendRequest ? static_cast<const PlatformLib::ProfileRequestItemInt*>(
                                                 m_SpendRequest->GetProperty(Qv::PureString(TokenKey), false))
                                           : nullptr;
        // Success needs a finished transaction without errors and an item without overflow. With
        // one token the add gives 0 and no overflow, so the ball is granted; with none, -1 is
        // refused, the overflow mark is set and the step fails. A reply that lacks the item counts
        // as failed too.
        const bool failed = !m_SpendRequest || !m_Transaction || m_SpendRequest->HasError() ||
                            m_Transaction->HasError() || m_Transaction->GetState() != PlatformLib::eProcessState::Finished ||
                            !spent || spent->GetOverflowResult() != 0;
        if (failed) {
            SetError(ErrorServer);
            break;
        }
        cZoruzozExtraBallPurchasedEvent_MEK(PopupTimeLeft()).Trigger();
        // Takes the new count from the reply, so it must run before m_SpendRequest is released.
        boosters->UpdateBoosters(PlatformLib::RCOReference<PlatformLib::GameServerProfileRequest>(m_SpendRequest.Get()));
        m_Purchased = true;
        // Releasing both here keeps OnStop from cancelling a spend that has succeeded.
        m_SpendRequest = nullptr;
        m_Transaction = nullptr;
        CloseWaitBox(true);
        return true;
    }
    case StepAd: {
        // Error and state are copied first, because the child is released before they are judged.
        const int error = m_Child && m_Child->HasError() ? m_Child->GetErrorCode() : 0;
        const bool ended = m_Child && m_Child->GetState() == PlatformLib::eProcessState::Finished;
        m_Child = nullptr;
        if (error != 0 || !ended) {
            m_Purchased = false;
            // Only this error returns to the popup, by way of a message; any other failure ends
            // the offer without a ball.
            if (error == cMEKShowAdForBoosterProcess::ErrorAdFailed) {
                m_MessageBox = new cGUIMsgBoxProcess(Qv::PureString("SYS_ONLINE_AD_SERVICE_UNAVAILABLE"), 4, 1, 0);
                m_MessageBox->AddFunction(Qv::PureString("MBOK"), 0);
                AwaitBuyInStep(*this, m_MessageBox.Get());
                m_Step = StepAdUnavailable;
                break;
            }
            return true;
        }
        cBuyInTokenEarnedEvent(1, cBuyInTokenEarnedEvent::WatchAd, -1).Trigger();
        // The watched advertisement pays for the ball directly; StartSpending is not called.
        m_Purchased = true;
        return true;
    }
    case StepAdUnavailable:
        m_MessageBox = nullptr;
        OpenPopup();
        break;
    case StepSignIn:
        // A missing sign-in process is treated like a failed one.
        if (!m_SignIn || m_SignIn->HasError()) {
            m_SignIn = nullptr;
            SetError(ErrorSignIn);
            break;
        }
        m_SignIn = nullptr;
        m_Step = Qv::s8(m_StepAfterSignIn);
        break;
    default:
        log_boosters.log_(Qv::LogError, "boosters: buy-in step %n cannot occur", Qv::fs32(m_Step));
        SetError(ErrorServer);
        break;
    }
    return HasError();
}

// Serves success, failure and cancel, so each member is tested before it is closed or cancelled.
bool cMEKBuyInProcess::OnStop(double)
{
    // Only a popup still without a result is closed here.
    if (m_Popup && m_Popup->m_Result == cGUIMsgBoxInstance::ResultNone)
        cGUIMsgBoxHandler::Get()->CloseMsgBox(m_Popup.Get());
    if (!HasError() || IsCanceled()) {
        CloseWaitBox(false);
    } else {
        // After an error the wait box is removed at once, so that it does not stand in front of
        // the message.
        CloseWaitBox(true);
        if (GetErrorCode() == ErrorServer)
            ShowBuyInMessage("QGS_SIGNIN_ERROR");
    }
    // Still set only when the spend failed or was interrupted, since StepSpend clears both on
    // success.
    if (m_Transaction) {
        m_Transaction->Cancel();
        m_Transaction = nullptr;
    }
    if (m_SpendRequest) {
        m_SpendRequest->Cancel();
        m_SpendRequest = nullptr;
    }
    controller.enableTouch();
    return true;
}

bool cMEKBuyInProcess::OnCancel(double dt)
{
    return OnStop(dt);
}

// The process is registered under a name that differs from its class name, which matters when
// looking for it by name.
cMEKShowAdForBoosterProcess::cMEKShowAdForBoosterProcess(int placement, const Qv::PureString& code)
    : PlatformLib::Process(Qv::PureString("cMEKUpdateBoostersAdTimer"), true), m_Placement(placement)
{
    m_Code.set(code);
}

cMEKShowAdForBoosterProcess::~cMEKShowAdForBoosterProcess() = default;

bool cMEKShowAdForBoosterProcess::OnStart(double)
{
    return true;
}

bool cMEKShowAdForBoosterProcess::OnWork(double)
{
    // The step is raised as it is read, so the calls run 0, 1 and then the default: open the box,
    // settle m_AdProcess, end.
    switch (m_Step++) {
    case 0:
        m_WaitBox = new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), 1.0f, 0, 100, 0);
        return false;
    case 1:
        // No interstitial advertisement process exists in this system.
        m_AdProcess = nullptr;
        return false;
    default:
        // Both ways out set an error, so StepAd never takes this process for a watched
        // advertisement.
        if (!m_AdProcess) {
            SetError(ErrorNoAd);
            return true;
        }
        SetError(ErrorAdFailed);
        return true;
    }
}

bool cMEKShowAdForBoosterProcess::OnStop(double)
{
    if (m_WaitBox) {
        m_WaitBox->Invalidate(true);
        m_WaitBox = nullptr;
    }
    return true;
}

namespace {
// Factory function for the start-up code; the caller receives a newly created object.
cIntroduceBuyInTokenAtStartUp* MakeIntroduceBuyInToken()
{
    return new cIntroduceBuyInTokenAtStartUpImpl;
}
} // namespace

// Only registers the factory; no introduction is created until the start-up asks for one.
void cIntroduceBuyInTokenAtStartUpImpl::Install()
{
    cIntroduceBuyInTokenAtStartUp::SetFactory(&MakeIntroduceBuyInToken);
}

// Clears the factory whichever function was registered.
void cIntroduceBuyInTokenAtStartUpImpl::Uninstall()
{
    cIntroduceBuyInTokenAtStartUp::SetFactory(nullptr);
}

cIntroduceBuyInTokenAtStartUpImpl::cIntroduceBuyInTokenAtStartUpImpl() : cIntroduceBuyInTokenAtStartUp(sInstalled{})
{
}

cIntroduceBuyInTokenAtStartUpImpl::~cIntroduceBuyInTokenAtStartUpImpl() = default;

// Returning true at the first call ends the process with no error set.
bool cIntroduceBuyInTokenAtStartUpImpl::OnWork(double)
{
    return true;
}
