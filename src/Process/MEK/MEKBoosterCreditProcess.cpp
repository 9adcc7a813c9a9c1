/*
 * Supplies the steps that a booster credit needs around its own grant: wait box, sign-in, retry
 * box and store consume. A derived process runs the state machine and calls these helpers from its
 * steps; they move m_Step to the numbers it passed in sSteps. StartSignIn and StartConsume begin
 * an operation, and a later step reads its result. A failure goes through OnGSError, which notes
 * in m_RetryFromStart where WorkErrorBox has to resume. The derived class fills in the product,
 * the store transaction id and the token before the helpers use them.
 */
#include "Process/MEK/MEKBoosterCreditProcess.h"

#include "Process/QP/QPBuyBoosterProcessInternal.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "base/format.h"
#include "base/log.h"

extern Qv::Log log_boosters;

namespace {

constexpr float CreditWaitBoxMinTime = 1.0f;
constexpr Qv::s8 CreditWaitBoxPriority = 100;

// The server's codes that refuse the transaction token itself.
bool DrawsNewToken(int code)
{
    // CodeAlreadyCredited (130) lies in this range. A caller that takes 130 as a credit already
    // made has to test for it before OnGSAuthError; otherwise a new token is drawn and the retry
    // counts as a new grant.
    return (code >= 128 && code <= 131) || code == 133;
}

} // namespace

// The steps are copied, but m_What is only a pointer, so its text has to live as long as the
// process; a string literal does.
cMEKBoosterCreditProcess::cMEKBoosterCreditProcess(const Qv::PureString& name, const sSteps& steps, Qv::s8 firstStep)
    : PlatformLib::Process(name, true), m_Step(firstStep), m_Steps(steps)
{
}

cMEKBoosterCreditProcess::~cMEKBoosterCreditProcess()
{
    // Drop cancels a grant that is still running, which merely releasing the references would not
    // ask for.
    m_Grant.Drop();
    m_StoreProcess = nullptr;
    m_ConnectProcess = nullptr;
    m_WaitBox = nullptr;
    m_ErrorBox = nullptr;
}

void cMEKBoosterCreditProcess::OpenWaitMsgBox()
{
    if (m_WaitBox)
        return;
    // Cleared for each new box, so that a cancel of an earlier box does not end the process as
    // soon as this one opens.
    m_WaitBoxCancelled = false;
    m_WaitBox = PlatformLib::PPtr<cGUIWaitMsgBoxProcess>(
        new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), CreditWaitBoxMinTime, 0, CreditWaitBoxPriority, 0));
    m_WaitBox->SetCancelable(Qv::PureString("MBCANCEL"),
                             cGUIWaitMsgBoxProcess::Function::create<&cMEKBoosterCreditProcess::OnWaitBoxCancel>(this));
}

// Only sets a flag: the process is cancelled from its own step, through CancelledByWaitBox, and
// not from inside the box's callback.
void cMEKBoosterCreditProcess::OnWaitBoxCancel(cGUIWaitMsgBoxProcess*) { m_WaitBoxCancelled = true; }

void cMEKBoosterCreditProcess::CloseWaitMsgBox(bool now)
{
    if (!m_WaitBox)
        return;
    m_WaitBox->Invalidate(now);
    m_WaitBox = nullptr;
}

bool cMEKBoosterCreditProcess::CancelledByWaitBox()
{
    // Closing the box leaves the flag as it is, so the box is tested as well: a cancel counts only
    // while its box is still open.
    if (!m_WaitBox || !m_WaitBoxCancelled)
        return false;
    Cancel();
    return true;
}

void cMEKBoosterCreditProcess::Wait(PlatformLib::Process* child)
{
    WaitForProcess(PlatformLib::ProcessReference(child), PlatformLib::eSubProcessFinishTask::None,
                   PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                   PlatformLib::eProcessState::Finished);
}

void cMEKBoosterCreditProcess::OnGSError(int code)
{
    Qv::String line;
    line.format(Qv::PureString("boosters: %n of \"%n\" failed at step %n (%n)"), Qv::PureString(m_Steps.m_What),
                m_ProductId, Qv::fs32(m_Step), Qv::fs32(code));
    // The finished line is passed as an argument and not as the format, so a percent sign in a
    // product id is not read as a placeholder.
    log_boosters.log_(Qv::LogInfo, Qv::PureString("%n"), line);
    m_ErrorBox = PlatformLib::PPtr<cGUIMsgBoxProcess>(new cGUIMsgBoxProcess(Qv::PureString("QGS_SIGNIN_ERROR"), 4, 1, 0));
    m_ErrorBox->AddFunction(Qv::PureString("MBRETRY"), 0);
    m_ErrorBox->AddFunction(Qv::PureString("MBCANCEL"), 1);
    // Has to be worked out before m_Step is overwritten below. A failure in the consume step gives
    // false, because the credit is already made and only the consume may be repeated; a failure in
    // another step gives true.
    m_RetryFromStart = m_Step != m_Steps.m_ConsumeResult;
    m_Step = m_Steps.m_ErrorBox;
    Wait(m_ErrorBox.Get());
}

void cMEKBoosterCreditProcess::OnGSAuthError(int code)
{
    if (DrawsNewToken(code))
        m_TransactionToken = gQANGameServer.GetNextTransactionToken();
    OnGSError(code);
}

void cMEKBoosterCreditProcess::StartSignIn(int connectionLevel)
{
    cTOVConnectToQGSProcess::sConfig config = cTOVConnectToQGSProcess::sConfig::SilentSignIn(connectionLevel);
    // The two flags are always opposite: a quiet reconnect shows no error box and stays silent on
    // an error, while a normal sign-in may report one.
    config.NoErrorMsgBox = m_QuietReconnect;
    config.ErrorBreaksSilence = !m_QuietReconnect;
    m_ConnectProcess = PlatformLib::PPtr<cTOVConnectToQGSProcess>(new cTOVConnectToQGSProcess(config));
    m_Step = m_Steps.m_SignInResult;
    Wait(m_ConnectProcess.Get());
}

bool cMEKBoosterCreditProcess::StartConsume(const Qv::PureString& productId)
{
    m_StoreProcess =
        cQPBuyBoosterProcessInternal::Create(productId, cQPBuyBoosterProcessInternal::eType_Consume, m_StoreTransactionId);
    // When there is nothing to consume, m_Step stays as it is and the caller decides how to go on.
    // A consume that was created is not waited for with Wait; WorkConsumeResult polls its state.
    if (m_StoreProcess) {
        m_Step = m_Steps.m_ConsumeResult;
        return false;
    }
    return true;
}

cMEKBoosterCreditProcess::eStepEnd cMEKBoosterCreditProcess::WorkConsumeResult()
{
    // Also reached when a retry from the error box found no purchase to consume: WorkErrorBox
    // moves to this step without testing what Create returned.
    if (!m_StoreProcess) {
        SetError(ErrorNoPack);
        return eStepEnd::Continue;
    }
    if (m_StoreProcess->GetState() != PlatformLib::eProcessState::Finished)
        return eStepEnd::Wait;
    if (m_StoreProcess->HasError()) {
        OnGSError(m_StoreProcess->GetErrorCode());
        return eStepEnd::Continue;
    }
    // Consumed: the purchase is over, and so is its token.
    MEKBoosterGrantTokens::Forget(m_StoreTransactionId);
    return eStepEnd::Finish;
}

void cMEKBoosterCreditProcess::WorkErrorBox(const Qv::PureString& productId)
{
    if (!m_ErrorBox) {
        SetError(ErrorNoBox);
        return;
    }
    const cGUIDefaultMsgBoxInstance* instance = m_ErrorBox->GetInstance();
    // Without an instance the choice is -1, which is handled like a retry, since only 1 gives up.
    const int choice = instance ? instance->m_Result : -1;
    m_ErrorBox = nullptr;
    if (choice == 1) {
        SetError(ErrorSignIn);
        return;
    }
    // An error left standing would end the process in its next step, so it is cleared before the
    // retry.
    ClearError();
    if (!m_RetryFromStart) {
        m_StoreProcess = cQPBuyBoosterProcessInternal::Create(productId, cQPBuyBoosterProcessInternal::eType_Consume,
                                                              m_StoreTransactionId);
        m_Step = m_Steps.m_ConsumeResult;
    } else {
        m_Step = m_Steps.m_SignIn;
    }
}

void cMEKBoosterCreditProcess::CloseBoxes(bool cancelled)
{
    CloseWaitMsgBox(cancelled);
    if (m_ErrorBox) {
        m_ErrorBox->Invalidate(cancelled);
        m_ErrorBox = nullptr;
    }
}

void cMEKBoosterCreditProcess::EndCredit()
{
    m_Grant.Drop();
    // The other errors end without a message here. The box is not kept in a member and the process
    // does not wait for it, so it can stay open after the credit has ended.
    if (HasError() && GetErrorCode() == ErrorUnexpected) {
        auto* box = new cGUIMsgBoxProcess(Qv::PureString("PURCHASE_UNEXPECTED_ERROR"), 4, 1, 0);
        box->AddFunction(Qv::PureString("MBOK"), 0);
    }
}
