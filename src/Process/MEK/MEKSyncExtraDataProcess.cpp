/*
 * Drives one forced write of the player's record as a state machine that is polled step by step.
 * OnWork goes from sign-in to commit to waiting for the request, and a failed commit leads through
 * the error box either back to sign-in or to an error. Its true result ends the run, false asks
 * for another step. OnStop, which OnCancel shares, takes down the boxes and the sign-in and marks
 * a record with an unconfirmed commit as dirty in the stats data shared with the stat handler.
 */
#include "Process/MEK/MEKSyncExtraDataProcess.h"

#include "Process/MEK/MEKStatHandler.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"

namespace {

// The wait box shows at least this long, so it never flickers.
constexpr float kWaitMinTime = 1.0f;
constexpr Qv::s8 kWaitPriority = 10;
constexpr Qv::s8 kErrorPriority = 1;
constexpr Qv::u32 kErrorTag = 4;

} // namespace

cMEKSyncExtraDataProcess::cMEKSyncExtraDataProcess()
    : PlatformLib::Process(Qv::PureString("cMEKSyncExtraDataProcess"), true)
{
}

cMEKSyncExtraDataProcess::~cMEKSyncExtraDataProcess()
{
    // The box may outlive the process; it must not call back into it.
    cGUIWaitMsgBoxProcess::Release(m_WaitBox, true);
    if (m_ErrorBox)
        m_ErrorBox->Invalidate(true);
}

bool cMEKSyncExtraDataProcess::OnStart(double)
{
    m_WaitBox = PlatformLib::PPtr<cGUIWaitMsgBoxProcess>(
        new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), kWaitMinTime, 0, kWaitPriority, 0));
    m_WaitBox->SetCancelable(Qv::PureString("MBCANCEL"), cGUIWaitMsgBoxProcess::Function());
    m_State = StateSignIn;
    return true;
}

void cMEKSyncExtraDataProcess::StartSignIn()
{
    const cTOVConnectToQGSProcess::sConfig config = cTOVConnectToQGSProcess::sConfig::SilentSignIn(ConnectionLevel);
    m_SignIn = PlatformLib::PPtr<PlatformLib::Process>(new cTOVConnectToQGSProcess(config));
}

void cMEKSyncExtraDataProcess::OpenErrorBox()
{
    m_ErrorBox = PlatformLib::PPtr<cGUIMsgBoxProcess>(
        new cGUIMsgBoxProcess(Qv::PureString("QGS_SIGNIN_ERROR"), kErrorTag, kErrorPriority, 0));
    m_ErrorBox->AddFunction(Qv::PureString("MBRETRY"), 0);
    m_ErrorBox->AddFunction(Qv::PureString("MBCANCEL"), 1);
}

bool cMEKSyncExtraDataProcess::OnWork(double)
{
    // Tested ahead of the states, so the player can leave from any of them. The reference is
    // dropped first, which leaves CloseWaitBox no box to release.
    if (m_WaitBox && m_WaitBox->IsCanceled()) {
        m_WaitBox = nullptr;
        Cancel();
        return false;
    }
    if (HasError())
        return true;
    switch (m_State) {
    case StateSignIn:
        if (gQANGameServer.IsSignedIn()) {
            m_State = StateCommit;
            break;
        }
        StartSignIn();
        m_State = StateWaitSignIn;
        return false;
    case StateWaitSignIn:
        if (!m_SignIn) {
            SetError(ErrorNoSignIn);
            return true;
        }
        if (!m_SignIn->IsEnded())
            return false;
        if (m_SignIn->HasError() || m_SignIn->IsCanceled()) {
            m_SignIn = nullptr;
            SetError(ErrorFailed);
            return true;
        }
        m_SignIn = nullptr;
        m_State = StateCommit;
        break;
    case StateErrorBox: {
        if (!m_ErrorBox) {
            SetError(ErrorNoBox);
            return true;
        }
        if (!m_ErrorBox->IsEnded())
            return false;
        const cGUIDefaultMsgBoxInstance* box = m_ErrorBox->GetInstance();
        // A box that ended without an instance gives -1, which is not ResultRetry and so counts as
        // giving up.
        const int result = box ? box->m_Result : -1;
        m_ErrorBox = nullptr;
        if (result == ResultRetry) {
            // A retry starts from the sign-in check, as the session may have gone with the failed
            // commit; if it still stands, the next step commits straight away.
            m_State = StateSignIn;
            return false;
        }
        SetError(ErrorFailed);
        return true;
    }
    default:
        break;
    }
    // Placed after the switch so that a player already signed in and a sign-in that just succeeded
    // both commit within the same step.
    if (m_State == StateCommit) {
        m_Request = cMEKStatHandler::Get()->ForceCommitUserExtraData();
        // No request means nothing was handed out, so the dirty flag must then be left alone at
        // the end.
        m_CommitUnconfirmed = m_Request.Get() != nullptr;
        m_State = StateWaitCommit;
    }
    if (m_State != StateWaitCommit)
        return false;
    if (!m_Request) {
        SetError(ErrorNoRequest);
        return true;
    }
    if (!m_Request->IsEnded())
        return false;
    const bool failed = m_Request->HasError() || m_Request->IsCanceled();
    m_Request = nullptr;
    if (!failed) {
        m_CommitUnconfirmed = false;
        return true;
    }
    OpenErrorBox();
    m_State = StateErrorBox;
    return false;
}

void cMEKSyncExtraDataProcess::KeepUnsavedChoices()
{
    // The flag is cleared on the first pass, so a second stop does not mark the record again.
    if (!m_CommitUnconfirmed)
        return;
    m_CommitUnconfirmed = false;
    cMEKStatHandler::GetUserStatsData().m_Dirty = true;
}

void cMEKSyncExtraDataProcess::CloseWaitBox()
{
    cGUIWaitMsgBoxProcess::Release(m_WaitBox, IsCanceled());
}

bool cMEKSyncExtraDataProcess::OnStop(double)
{
    KeepUnsavedChoices();
    CloseWaitBox();
    if (m_SignIn && !m_SignIn->IsEnded())
        m_SignIn->Cancel();
    m_SignIn = nullptr;
    if (m_ErrorBox)
        m_ErrorBox->Invalidate(true);
    m_ErrorBox = nullptr;
    return true;
}

bool cMEKSyncExtraDataProcess::OnCancel(double dt) { return OnStop(dt); }
