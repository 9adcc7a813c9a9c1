/*
 * Credits buy-in tokens as a state machine: OnWork handles one step per call, and m_Step carries
 * the position to the next call. The path runs from the optional award pop-up through the sign-in
 * to a single server transaction, whose outcome is read once it has ended. A failed grant that can
 * be tried again goes through OnGSError to a retry box, and a retry returns to the sign-in step
 * and builds new request objects. It sends the same transaction token unless the server refused
 * that token. OnStop does the clearing up for a normal end and for a cancel.
 */
#include "Process/MEK/MEKAwardBuyInTokenProcess.h"

#include "Events/Vocabulary/TableEvents.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Screens/MEKAwardBuyInTokenMBoxInstance.h"
#include "base/format.h"
#include "base/log.h"
#include "net.h"

extern Qv::Log log_boosters;

int cMEKAwardBuyInTokenProcess::m_Running = 0;

namespace {

// Makes the waiter wait until the child is finished. Both callers also move m_Step to the step
// that reads the child's result, so the two changes belong together.
void Await(PlatformLib::Process& waiter, PlatformLib::Process* child)
{
    waiter.WaitForProcess(PlatformLib::ProcessReference(child), PlatformLib::eSubProcessFinishTask::None,
                          PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                          PlatformLib::eProcessState::Finished);
}

// The codes of a grant refused for its authentication: the token is spent.
bool IsAuthCode(int code)
{
    // 132 is not in the set: a grant that fails with 132 is retried with the old token, one that
    // fails with 131 or 133 with a new one.
    return code == 128 || code == 129 || code == 130 || code == 131 || code == 133;
}

} // namespace

// The amount is fixed here from the pack size of the default SKU, so the pop-up shows the same
// number that is credited later. The token is drawn here too and not in the grant step, because
// that step runs again on a retry and must send the same token.
cMEKAwardBuyInTokenProcess::cMEKAwardBuyInTokenProcess()
    : PlatformLib::Process(Qv::PureString("cMEKAwardBuyInTokenProcess"), true),
      m_TransactionToken(gQANGameServer.GetNextTransactionToken()),
      m_Step(StepAwardPopup),
      m_Amount(cMEKBoosterHandler::Get()->GetSKU(0, -1).m_PackSize)
{
    ++m_Running;
}

cMEKAwardBuyInTokenProcess::cMEKAwardBuyInTokenProcess(int amount)
    : PlatformLib::Process(Qv::PureString("cMEKAwardBuyInTokenProcess"), true),
      m_TransactionToken(gQANGameServer.GetNextTransactionToken()),
      m_Step(StepSignIn),
      m_Amount(amount)
{
    ++m_Running;
}

// Delegates to the constructor above, which has already counted this object in m_Running; another
// increment here would leave the count one too high after the destructor.
cMEKAwardBuyInTokenProcess::cMEKAwardBuyInTokenProcess(int amount, const PlatformLib::GameServerInventoryItem& claim)
    : cMEKAwardBuyInTokenProcess(amount)
{
    m_HasClaim = true;
    m_Claim = claim;
}

cMEKAwardBuyInTokenProcess::~cMEKAwardBuyInTokenProcess()
{
    m_AwardBox = nullptr;
    --m_Running;
}

bool cMEKAwardBuyInTokenProcess::OnStart(double)
{
    return true;
}

// Does nothing while a box is open, so there is at most one. The cancel function is empty because
// OnWork asks the box itself, at the start of each call, whether it was cancelled.
void cMEKAwardBuyInTokenProcess::OpenWaitMsgBox()
{
    if (m_WaitBox)
        return;
    m_WaitBox = new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), 1.0f, 0, 100, 0);
    m_WaitBox->SetCancelable(Qv::PureString("MBCANCEL"), cGUIWaitMsgBoxProcess::Function());
}

void cMEKAwardBuyInTokenProcess::CloseWaitMsgBox(bool immediate)
{
    if (!m_WaitBox)
        return;
    m_WaitBox->Invalidate(immediate);
    m_WaitBox = nullptr;
}

// Lets go of an earlier error box first, so that the answer read later belongs to the newest
// failure. The button values are the contract with StepErrorAnswer: 0 retries and 1 gives up.
void cMEKAwardBuyInTokenProcess::OnGSError(int)
{
    if (m_ErrorBox)
        m_ErrorBox->Invalidate(false);
    m_ErrorBox = new cGUIMsgBoxProcess(Qv::PureString("QGS_SIGNIN_ERROR"), 4, 1, 0);
    m_ErrorBox->AddFunction(Qv::PureString("MBRETRY"), 0);
    m_ErrorBox->AddFunction(Qv::PureString("MBCANCEL"), 1);
    m_Step = StepErrorAnswer;
    Await(*this, m_ErrorBox.Get());
}

void cMEKAwardBuyInTokenProcess::OnGSAuthError(int code)
{
    // For other codes the old token has to stay: the server may have applied the grant although
    // its answer was lost, and only the same token lets it recognise the repeat. Code 129 draws a
    // new token, while -1 keeps the old one.
    if (IsAuthCode(code))
        m_TransactionToken = gQANGameServer.GetNextTransactionToken();
    OnGSError(code);
}

// Returning true ends the work and returning false asks for another call. A step that breaks out
// of the switch reaches the HasError() at the end, so SetError followed by a break ends the
// process, while a change of m_Step followed by a break goes on with the new step in the next
// call.
bool cMEKAwardBuyInTokenProcess::OnWork(double)
{
    if (m_WaitBox && m_WaitBox->IsCanceled()) {
        Cancel();
        return false;
    }
    switch (m_Step) {
    case StepAwardPopup:
        m_AwardBox = new cMEKAwardBuyInTokenMBoxInstance(Qv::PureString("buyin"), m_Amount);
        cGUIMsgBoxHandler::Get()->OpenMsgBox(m_AwardBox.Get(), 0);
        m_Step = StepAwardAnswer;
        break;
    case StepAwardAnswer: {
        if (!m_AwardBox) {
            SetError(ErrorNoAwardBox);
            break;
        }
        const int result = m_AwardBox->m_Result;
        // Neither value is an answer from the player, so the step stays and reads the box again in
        // the next call.
        if (result == cGUIMsgBoxInstance::ResultNone || result == cGUIMsgBoxInstance::ResultPreempted)
            return false;
        // Anything but collecting it declines the award.
        if (result != 0)
            return true;
        OpenWaitMsgBox();
        m_Step = StepSignIn;
        break;
    }
    case StepSignIn: {
        // Goes straight to the grant only when the server session and the internet connection are
        // both there. A retry after a failed grant passes here as well, so a session lost in the
        // meantime is set up again first.
        if (gQANGameServer.IsSignedIn() && net.IsInternet()) {
            m_Step = StepGrant;
            break;
        }
        const cTOVConnectToQGSProcess::sConfig config = cTOVConnectToQGSProcess::sConfig::SilentSignIn(1);
        m_ConnectProcess = new cTOVConnectToQGSProcess(config);
        Await(*this, m_ConnectProcess.Get());
        m_Step = StepSignInResult;
        break;
    }
    case StepSignInResult:
        if (!m_ConnectProcess) {
            OnGSError(0);
            break;
        }
        // A failed sign-in ends the process at once with no retry box from here; the retry box is
        // for a missing object or a failed grant.
        if (m_ConnectProcess->HasError()) {
            m_ConnectProcess = nullptr;
            SetError(ErrorGaveUp);
            break;
        }
        m_ConnectProcess = nullptr;
        m_Step = StepGrant;
        break;
    case StepGrant: {
        const PlatformLib::PPtr<PlatformLib::GameServerTransactionManager> manager =
            gQANGameServer.GetTransactionManager();
        if (!manager) {
            OnGSError(0);
            break;
        }
        // This step runs again on each retry and builds the request and the transaction anew; only
        // the token, the amount and the claim carry over from the attempt before.
        m_ProfileRequest = new PlatformLib::GameServerProfileRequest(Qv::PureString(""));
        const int max = cKOROnlineConfig::Get()->GetMaxBuyInTokens();
        // The limits travel with the operation, so the server applies them to its own count. With
        // a maximum of 50, a count of 48 and an amount of 5, the clamp gives 50 and not an error.
        m_ProfileRequest->CreateIntOperation(Qv::PureString(TokenKey), PlatformLib::eUserProfileOperation_Add, m_Amount,
                                             0, max, PlatformLib::eUserProfileOverflowHandling_Clamp, false);
        // The token travels with the request; a repeated token is answered
        // with the values of the first, so a retry never credits twice.
        m_Transaction = new PlatformLib::GameServerComplexTransaction(*manager, Qv::PureString(""));
        m_Transaction->SetTransactionToken(m_TransactionToken);
        m_Transaction->AddTransaction(PlatformLib::GameServerTransactionReference(m_ProfileRequest.Get()),
                                      PlatformLib::eGSComplexTransactionErrorHandling_Default);
        // The claim goes into the same transaction as the add. Sent on its own, it could be
        // recorded while the add fails, and the reward would be lost to the player.
        if (m_HasClaim) {
            m_ClaimTransaction = new PlatformLib::GameServerInventoryTransaction(*manager);
            m_ClaimTransaction->m_Items.add(m_Claim);
            m_Transaction->AddTransaction(PlatformLib::GameServerTransactionReference(m_ClaimTransaction.Get()),
                                          PlatformLib::eGSComplexTransactionErrorHandling_Default);
        }
        m_Step = StepGrantWait;
        break;
    }
    case StepGrantWait:
        if (!m_ProfileRequest || !m_Transaction) {
            OnGSError(0);
            break;
        }
        if (!m_Transaction->IsEnded())
            return false;
        m_Step = StepGrantResult;
        break;
    case StepGrantResult: {
        if (!m_ProfileRequest || !m_Transaction) {
            OnGSError(0);
            break;
        }
        // Has to come before the general error check, which would open the retry box for a claim
        // that no retry can change. The code may be reported by the claim's own part or by the
        // whole transaction, so both are asked.
        if (m_HasClaim && ((m_ClaimTransaction && m_ClaimTransaction->GetErrorCode() == ServerClaimExists) ||
                           m_Transaction->GetErrorCode() == ServerClaimExists)) {
            log_boosters.log_(Qv::LogNotice, "boosters: the reward was claimed already; nothing is credited");
            m_ProfileRequest = nullptr;
            m_ClaimTransaction = nullptr;
            m_Transaction = nullptr;
            SetError(ErrorClaimedAlready);
            break;
        }
        // Takes the first failure found, in the order add, claim, whole transaction. A part that
        // has no error but did not reach Finished, such as a cancelled one, gives -1, so it is not
        // taken for a success. Since -1 is no authentication code, the retry then sends the same
        // token.
        int code = 0;
        if (m_ProfileRequest->HasError())
            code = m_ProfileRequest->GetErrorCode();
        else if (m_ClaimTransaction && (m_ClaimTransaction->HasError() ||
                                        m_ClaimTransaction->GetState() != PlatformLib::eProcessState::Finished))
            code = m_ClaimTransaction->HasError() ? m_ClaimTransaction->GetErrorCode() : -1;
        else if (m_Transaction->HasError() || m_Transaction->GetState() != PlatformLib::eProcessState::Finished)
            code = m_Transaction->HasError() ? m_Transaction->GetErrorCode() : -1;
        if (code != 0) {
            // The failed objects are let go before the retry box opens, so a cancel at the box
            // finds no request left to cancel.
            m_ProfileRequest = nullptr;
            m_ClaimTransaction = nullptr;
            m_Transaction = nullptr;
            OnGSAuthError(code);
            break;
        }
        // The local booster counts are updated from the answered request before the event is
        // triggered, so listeners that read the counts find the new ones.
        cMEKBoosterHandler::Get()->UpdateBoosters(
            PlatformLib::RCOReference<PlatformLib::GameServerProfileRequest>(m_ProfileRequest.Get()));
        cBuyInTokenEarnedEvent(m_Amount, cBuyInTokenEarnedEvent::Award, -1).Trigger();
        return true;
    }
    case StepErrorAnswer: {
        const cGUIDefaultMsgBoxInstance* box = m_ErrorBox ? m_ErrorBox->GetInstance() : nullptr;
        if (!box) {
            SetError(ErrorNoErrorBox);
            break;
        }
        // Only 1, the cancel button, gives up; any other result goes back to the sign-in step.
        if (box->m_Result == 1) {
            SetError(ErrorGaveUp);
            break;
        }
        m_ErrorBox = nullptr;
        m_Step = StepSignIn;
        break;
    }
    default:
        log_boosters.log_(Qv::LogError, "boosters: token award step %n cannot occur", Qv::fs32(m_Step));
        SetError(ErrorNoErrorBox);
        break;
    }
    // True only after a SetError above; the successful grant and the declined award have already
    // returned true themselves.
    return HasError();
}

bool cMEKAwardBuyInTokenProcess::OnStop(double)
{
    // OnCancel comes through here too: a cancel closes the boxes at once, a normal end closes them
    // without the immediate flag.
    const bool immediate = IsCanceled();
    CloseWaitMsgBox(immediate);
    if (m_ErrorBox) {
        m_ErrorBox->Invalidate(immediate);
        m_ErrorBox = nullptr;
    }
    // On a cancel in StepGrantWait the request may still be under way, so it is cancelled and not
    // just let go.
    if (m_Transaction) {
        m_Transaction->Cancel();
        m_Transaction = nullptr;
    }
    if (m_ProfileRequest) {
        m_ProfileRequest->Cancel();
        m_ProfileRequest = nullptr;
    }
    if (m_ClaimTransaction) {
        m_ClaimTransaction->Cancel();
        m_ClaimTransaction = nullptr;
    }
    return true;
}

void cMEKAwardBuyInTokenProcess::OnFinished()
{
    // The callback may drop the holder's reference: the process manager
    // still holds one until this step is over.
    std::function<void()> callback = std::move(m_FinishCallback);
    // A moved-from std::function is left in an unspecified state, so the member is emptied
    // explicitly; otherwise a second call could run the callback again.
    m_FinishCallback = nullptr;
    if (callback)
        callback();
}

bool cMEKAwardBuyInTokenProcess::OnCancel(double dt)
{
    return OnStop(dt);
}
