/*
 * Runs the frame around a restore: OnStart announces it and opens the wait box, then each OnWork
 * pass calls the derived Step() until that reports done or an error is set. The box's cancel
 * button ends the process through the same error state.
 */
#include "Process/Store/StoreRestoreProcessBase.h"

#include "Events/Vocabulary/SessionEvents.h"
#include "net.h"

namespace {

using PlatformLib::eProcessState;
using PlatformLib::eSubProcessFinishTask;
using PlatformLib::PPtr;

constexpr Qv::s8 SharedRestoreWaitBoxPriority = 100;
constexpr float SharedRestoreWaitBoxMinTime = 1.0f;

} // namespace

cStoreRestoreProcessBase::cStoreRestoreProcessBase(const Qv::PureString& name) : PlatformLib::Process(name, true) {}

cStoreRestoreProcessBase::~cStoreRestoreProcessBase() = default;

void cStoreRestoreProcessBase::Wait(PlatformLib::Process* child)
{
    WaitForProcess(PlatformLib::ProcessReference(child), eSubProcessFinishTask::None, eSubProcessFinishTask::None,
                   eSubProcessFinishTask::Cancel, eProcessState::Finished);
}

// Safe to call repeatedly: an open box is kept, so boxes do not stack.
void cStoreRestoreProcessBase::OpenWaitBox()
{
    if (m_WaitBox)
        return;
    m_WaitBox = PPtr<cGUIWaitMsgBoxProcess>(new cGUIWaitMsgBoxProcess(
        Qv::PureString("PLEASEWAIT"), SharedRestoreWaitBoxMinTime, 0, SharedRestoreWaitBoxPriority, 0));
    m_WaitBox->SetCancelable(
        Qv::PureString("MBCANCEL"),
        cGUIWaitMsgBoxProcess::Function::create<&cStoreRestoreProcessBase::OnWaitMsgBoxCancel>(this));
}

void cStoreRestoreProcessBase::CloseWaitBox()
{
    cGUIWaitMsgBoxProcess::Release(m_WaitBox);
}

void cStoreRestoreProcessBase::OnWaitMsgBoxCancel(cGUIWaitMsgBoxProcess* box)
{
    // An error set earlier is kept as the real cause.
    if (!HasError())
        SetError(ErrorCancelled);
    // Forgets the box only if it is the current one, so a newer box keeps its reference.
    if (box == m_WaitBox.Get())
        m_WaitBox = nullptr;
    Cancel();
}

bool cStoreRestoreProcessBase::OnStart(double)
{
    // Triggered before the internet check, so offline attempts are reported too.
    cZoruzozRestoreTransactionsStartEvent().Trigger();
    if (!net.IsInternet()) {
        SetError(ErrorNoInternet);
        Stop();
        return false;
    }
    OpenWaitBox();
    return true;
}

bool cStoreRestoreProcessBase::OnWork(double)
{
    const bool done = Step();
    // An error ends the work even when Step() returned false.
    return done || HasError();
}
