/*
 * Plays out a sign-in that cannot succeed here, while still showing the player a box. With the
 * hint, OnWork shows a message box and waits for it before failing; without it, OnStart opens a
 * wait box, unless suppressed, and OnWork fails after that box has appeared. OnStop closes the
 * wait box and reports through the callback, whereas OnCancel closes it silently.
 */
#include "Process/ThirdpartySignInProcess.h"

#include "Process/QanGameServer/AccountBoxes.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"

namespace {

using AccountBoxes::kResultOk;
using AccountBoxes::kWaitBoxPriority;
// Used for the hint box; the wait box has its own priority from AccountBoxes.
constexpr Qv::s8 kHintBoxPriority = 1;
// The outcome on this platform: the game centre's sign-in cannot be opened.
constexpr int kNotSignedIn = -1;
constexpr int kUnknownState = -2;

// The wait box has not reached the message-box system yet: the step fails
// only once the box has had its frame on the screen.
bool NotYetShown(const cGUIWaitMsgBoxProcess* box)
{
    // No box, or one that is already over, must not hold the step back, or the process would wait
    // for a box that will never open.
    if (!box || box->IsEnded() || box->IsCanceled())
        return false;
    const cGUIDefaultMsgBoxInstance* instance = box->GetInstance();
    // Still pending means neither open nor answered. Without an instance the answer is false, and
    // the step goes on to fail.
    return instance && !instance->m_Open && instance->m_Result == cGUIMsgBoxInstance::ResultNone;
}

} // namespace

PlatformLib::PPtr<cThirdpartySignInProcess> cThirdpartySignInProcess::Create(Callback onFinished, bool noWaitMsgBox,
                                                                             bool showSignInHint)
{
    return PlatformLib::PPtr<cThirdpartySignInProcess>(
        new cThirdpartySignInProcess(onFinished, noWaitMsgBox, showSignInHint));
}

// The hint flag picks the first state, so the hint step is skipped entirely when it is false.
cThirdpartySignInProcess::cThirdpartySignInProcess(Callback onFinished, bool noWaitMsgBox, bool showSignInHint)
    : PlatformLib::Process(Qv::PureString("cThirdpartySignInProcess"), true), m_NoWaitMsgBox(noWaitMsgBox),
      m_ShowSignInHint(showSignInHint), m_State(showSignInHint ? StateSignInHint : StateFail),
      m_OnFinished(onFinished)
{
}

cThirdpartySignInProcess::~cThirdpartySignInProcess() = default;

bool cThirdpartySignInProcess::OnStart(double)
{
    // The hint takes the place of the wait box; the two are not shown together.
    if (!m_ShowSignInHint)
        PopWaitMsgBox();
    return true;
}

void cThirdpartySignInProcess::PopWaitMsgBox()
{
    // Also guards against a second box while one is held.
    if (m_NoWaitMsgBox || m_WaitMsgBox)
        return;
    m_WaitMsgBox = new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), 1.0f, 0, kWaitBoxPriority, 0);
    m_WaitMsgBox->SetCancelable(Qv::PureString("MBCANCEL"),
                                cGUIWaitMsgBoxProcess::Function::create<&cThirdpartySignInProcess::OnMsgBoxCancel>(this));
}

void cThirdpartySignInProcess::CloseWaitMsgBox(bool release)
{
    if (!m_WaitMsgBox)
        return;
    // The pointer is dropped only with release set, and a later call then returns early, so
    // closing twice does no harm.
    m_WaitMsgBox->Invalidate(release);
    if (release)
        m_WaitMsgBox = nullptr;
}

void cThirdpartySignInProcess::OnMsgBoxCancel(cGUIWaitMsgBoxProcess* box)
{
    // Ignores a cancel from any box other than the one currently held.
    if (box && box == m_WaitMsgBox.Get())
        Cancel();
}

bool cThirdpartySignInProcess::OnWork(double)
{
    switch (m_State) {
    case StateSignInHint: {
        PlatformLib::PPtr<cGUIMsgBoxProcess> hint(
            new cGUIMsgBoxProcess(Qv::PureString("SIGNIN_GAMECENTER"), 2, kHintBoxPriority, 0, nullptr));
        hint->AddFunction(Qv::PureString("MBOK"), kResultOk);
        WaitForProcess(PlatformLib::ProcessReference(hint.Get()), PlatformLib::eSubProcessFinishTask::None,
                       PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                       PlatformLib::eProcessState::Finished);
        // Set before the wait begins, so the next OnWork goes straight to the failure.
        m_State = StateFail;
        // Normally false, which keeps the process alive for the hint; an error already present
        // ends it now.
        return HasError();
    }
    case StateFail:
        // Polled on each update until the box opens or ends. After the hint there is no wait box,
        // so this does not delay the failure.
        if (NotYetShown(m_WaitMsgBox.Get()))
            return false;
        SetError(kNotSignedIn);
        return true;
    default:
        SetError(kUnknownState);
        return true;
    }
}

bool cThirdpartySignInProcess::OnStop(double)
{
    // The box is closed before the callback runs, so the receiver does not find it still held.
    CloseWaitMsgBox(true);
    // The callback is optional. It receives true only without an error, and StateFail sets one
    // before it ends.
    if (m_OnFinished.getObject())
        m_OnFinished(!HasError());
    return true;
}

bool cThirdpartySignInProcess::OnCancel(double)
{
    // A canceled process never calls back.
    m_OnFinished.clear();
    CloseWaitMsgBox(true);
    return true;
}
