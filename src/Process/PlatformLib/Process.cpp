/*
 * Drives a process from creation to its end. ProcessState() repeats as long as the state changes,
 * running RunStateHandler(), or CheckWait() in its place while a wait is open. Calls such as
 * Cancel() and Stop() mostly just set a pending state; its handler passes the ending on to the
 * dependents and enters the real ending state once they have ended. Dependency and ownership links
 * are held as references on both sides, so Unregister() has to cut both directions, or linked
 * processes would keep each other alive.
 */
#include "Process/PlatformLib/Process.h"

#include "Process/PlatformLib/ProcessManager.h"
#include "Process/PlatformLib/Queue.h"

namespace PlatformLib {

namespace {

using ProcessList = Qv::DynamicArray<ProcessReference>;

Qv::s32 indexOf(const ProcessList& list, const Process* p)
{
    for (Qv::s32 i = 0; i < list.getCount(); ++i)
        if (list[i].Get() == p)
            return i;
    return -1;
}

// Removes the first occurrence; the list is consistent again before the
// reference it held is released (which may delete the process).
bool removeFirst(ProcessList& list, const Process* p)
{
    const Qv::s32 i = indexOf(list, p);
    if (i < 0)
        return false;
    ProcessReference released = list[i];
    list.removeAt(i);
    return true;
}

} // namespace

Process::Process(const Qv::PureString& name, bool registerNow)
    : m_Name(name),
      m_Restart(false),
      m_ShutDown(false),
      m_ShutdownPriority(DefaultShutdownPriority),
      m_PreviousState(eProcessState::None),
      m_State(eProcessState::None),
      m_AwaitedState(eProcessState::None),
      m_OnSuccess(eSubProcessFinishTask::None),
      m_OnError(eSubProcessFinishTask::None),
      m_OnCancel(eSubProcessFinishTask::None),
      m_TimeInState(0.0),
      m_TimeSinceLastStep(0.0),
      m_SleepTime(0.0),
      m_Waiting(false),
      m_WaitBegunWhileEnding(false),
      m_Error(false),
      m_ErrorCode(0),
      m_CancelFlag(false)
{
    if (registerNow)
        Register();
}

Process::~Process() = default;

// ---- hooks ----

void Process::SetError(int code)
{
    // Code 0 counts as no error, so SetError(0) leaves the same state as ClearError().
    m_ErrorCode = code;
    m_Error = code != 0;
}

void Process::ClearError()
{
    m_ErrorCode = 0;
    m_Error = false;
}

bool Process::OnStart(double)
{
    return true;
}

bool Process::OnWork(double)
{
    return true;
}

bool Process::OnCancel(double)
{
    return true;
}

bool Process::OnStop(double)
{
    return true;
}

void Process::OnStopped() {}
void Process::OnCanceled() {}
void Process::OnFinished() {}
void Process::OnPreRender() {}
void Process::OnRender() {}
void Process::OnPostRender() {}

// Every state change goes through here, which keeps the previous state and the time in state
// matched to it. No hook runs at this point: the handler of the new state does its work when
// ProcessState() gets to it.
void Process::SetState(eProcessState state)
{
    m_PreviousState = m_State;
    m_State = state;
    m_TimeInState = 0.0;
}

// ---- starting and ending ----

void Process::Register()
{
    gProcessManager.Register(this);
}

void Process::Start()
{
    // A shut-down process (or any process once the manager shuts down) ends
    // whatever state it is in.
    if (m_ShutDown || gProcessManager.IsShuttingDown()) {
        if (!m_Error)
            SetError(ErrorShutdown);
        SetState(eProcessState::Finished);
        return;
    }
    // In any other state the process is already under way or ending, and the call is ignored.
    const bool startable = m_State == eProcessState::None || m_State == eProcessState::Finished
        || m_State == eProcessState::Stopped;
    if (!startable)
        return;
    ClearError();
    m_CancelFlag = false;
    Register();
    SetState(eProcessState::StartPending);
}

// Lets a wait begun in OnStart() complete the start: with Work as its follow-up, CheckWait() calls
// this and the process reaches Work without OnStart() being called again. Outside Start it does
// nothing.
void Process::Work()
{
    if (m_State == eProcessState::Start)
        SetState(eProcessState::Work);
}

void Process::Sleep(double seconds)
{
    if (m_ShutDown)
        return;
    // Covers StartPending to Stop, so a process in None, Finished or Stopped ignores the call. A
    // new value replaces the time left, and 0 wakes the process.
    if (m_State >= eProcessState::StartPending && m_State <= eProcessState::Stop)
        m_SleepTime = seconds;
}

void Process::Cancel()
{
    // A sleeping process runs neither its handler nor its wait check, so without this the cancel
    // would take effect only after the sleep.
    m_SleepTime = 0.0;
    m_CancelFlag = true;
    // A wait begun in Cancel or Stop belongs to the ending itself and is not cut short by another
    // cancel.
    if (m_Waiting && !m_WaitBegunWhileEnding) {
        if (m_WaitProcess && m_WaitProcess->GetState() != eProcessState::Finished) {
            // Only the sub-process ends; this one carries on with its on-cancel task.
            ProcessReference child = m_WaitProcess;
            child->Cancel();
            return;
        }
        // Unlike the sub-process case there is no return: this process turns to CancelPending too,
        // and stays there until CheckWait() has seen the job finish.
        if (m_WaitJob && !m_WaitJob->IsFinished()) {
            JobReference job = m_WaitJob;
            job->Cancel();
        }
    }
    switch (m_State) {
    case eProcessState::Start:
    case eProcessState::Work:
        SetState(eProcessState::CancelPending);
        break;
    // OnStart() has not run yet, so the process skips OnCancel() and the dependents and goes
    // straight to Finished.
    case eProcessState::None:
    case eProcessState::StartPending:
        SetState(eProcessState::Finished);
        break;
    default:
        break;
    }
}

// Unlike Cancel(), this ends the waited sub-process and this process together. It also leaves the
// sleep time alone, so a sleeping process begins its ending only after it wakes.
void Process::Stop()
{
    if (m_Waiting && !m_WaitBegunWhileEnding) {
        if (m_WaitProcess && m_WaitProcess->GetState() != eProcessState::Finished) {
            ProcessReference child = m_WaitProcess;
            if (!child->HasError())
                child->SetError(ErrorStoppedByOwner);
            child->Stop();
        }
        if (m_WaitJob && !m_WaitJob->IsFinished()) {
            JobReference job = m_WaitJob;
            job->Cancel();
        }
    }
    switch (m_State) {
    // A process still in StartPending passes through OnStop() although OnStart() never ran, so an
    // override must cope with that.
    case eProcessState::StartPending:
    case eProcessState::Start:
    case eProcessState::Work:
        SetState(eProcessState::StopPending);
        break;
    case eProcessState::None:
        SetState(eProcessState::Finished);
        break;
    default:
        break;
    }
}

void Process::DependencyStop()
{
    // The StopPending handler repeats this call on each step, and the check below keeps whichever
    // error came first.
    Stop();
    if (!m_Error)
        SetError(ErrorDependencyStopped);
}

void Process::Shutdown()
{
    // The flag makes the Cancel and Stop handlers choose Finished over Stopped even for a
    // restartable process, and makes Sleep() ignore new calls.
    m_ShutDown = true;
    Cancel();
}

// ---- dependencies and ownership ----

bool Process::DependsOn(Process* other)
{
    if (!other)
        return false;
    // Both sides are linked before the check because the walk follows the stored links. If A
    // depends on B and B now asks to depend on A, the walk from B goes to A and back to B, and the
    // link is undone. The new entries are the last ones, so removing the last of each list is
    // enough.
    m_Dependencies.add(ProcessReference(other));
    other->m_Dependents.add(ProcessReference(this));
    if (CheckForCircularDependencies())
        return true;
    // The link just made closes a cycle: nothing in it could ever start.
    other->m_Dependents.removeAt(other->m_Dependents.getCount() - 1);
    m_Dependencies.removeAt(m_Dependencies.getCount() - 1);
    return false;
}

bool Process::AddChild(Process* child)
{
    if (!child)
        return false;
    const Qv::u8 oldPriority = child->m_ShutdownPriority;
    m_Children.add(ProcessReference(child));
    child->m_Parents.add(ProcessReference(this));
    // An owner at 100 pulls a child at 128 down to 100; a child at 50 keeps its 50.
    if (m_ShutdownPriority < child->m_ShutdownPriority)
        child->m_ShutdownPriority = m_ShutdownPriority;
    if (CheckForCircularOwnership())
        return true;
    // The link just made closes a cycle: no member of it could be shut down.
    child->m_ShutdownPriority = oldPriority;
    child->m_Parents.removeAt(child->m_Parents.getCount() - 1);
    m_Children.removeAt(m_Children.getCount() - 1);
    return false;
}

// Cleans only this process's own two lists. The caller sees to the other side, as Unregister()
// does by calling this on each neighbour and then emptying its own lists.
void Process::RemoveDependency(Process* p)
{
    removeFirst(m_Dependencies, p);
    removeFirst(m_Dependents, p);
}

void Process::RemoveChild(Process* p)
{
    if (!p)
        return;
    // The list entry may be the last reference to p, and p's own list is still needed after that
    // entry is gone.
    ProcessReference keep(p);
    if (removeFirst(m_Children, p))
        removeFirst(p->m_Parents, this);
}

void Process::RemoveParent(Process* p)
{
    if (!p)
        return;
    ProcessReference keep(p);
    if (removeFirst(m_Parents, p))
        removeFirst(p->m_Children, this);
}

bool Process::CheckForCircularDependencies()
{
    return CheckForCycles(WalkKind::Dependencies);
}

bool Process::CheckForCircularOwnership()
{
    return CheckForCycles(WalkKind::Children);
}

bool Process::CheckForCycles(WalkKind kind)
{
    auto links = [kind](Process* p) -> const ProcessList& {
        return kind == WalkKind::Dependencies ? p->m_Dependencies : p->m_Children;
    };
    QueueBase<Process*, NoLock> queue(16);
    Qv::DynamicArray<Process*> visited;
    for (const ProcessReference& next : links(this))
        queue.Push(next.Get());
    Process* p = nullptr;
    // With A linked to B and C, and both linked to D, D is queued twice but expanded once. The
    // start process is not put among the visited ones, since meeting it again is the very sign of
    // a cycle.
    while (queue.Pop(p)) {
        if (p == this)
            return false;
        bool seen = false;
        for (Process* v : visited)
            if (v == p) {
                seen = true;
                break;
            }
        if (seen)
            continue;
        visited.add(p);
        for (const ProcessReference& next : links(p))
            queue.Push(next.Get());
    }
    return true;
}

// ---- waiting ----

void Process::WaitForProcess(const ProcessReference& child, eSubProcessFinishTask onSuccess,
                             eSubProcessFinishTask onError, eSubProcessFinishTask onCancel, eProcessState awaited)
{
    if (!child)
        return;
    // The follow-up tasks are one set shared with the job wait, so opening one kind of wait while
    // the other is open replaces the tasks of both.
    m_WaitProcess = child;
    m_OnSuccess = onSuccess;
    m_OnError = onError;
    m_OnCancel = onCancel;
    m_AwaitedState = awaited;
    m_Waiting = true;
    m_WaitBegunWhileEnding = m_State == eProcessState::Cancel || m_State == eProcessState::Stop;
    if (child->GetState() == eProcessState::None)
        child->Start();
}

void Process::WaitForProcessStartup(const ProcessReference& child, eSubProcessFinishTask onSuccess,
                                    eSubProcessFinishTask onError, eSubProcessFinishTask onCancel)
{
    // The awaited state must be seen exactly. A child that goes through Work and on to StopPending
    // between two checks is then waited for until Finished.
    WaitForProcess(child, onSuccess, onError, onCancel, eProcessState::Work);
}

bool Process::StopProcessAndWait(const ProcessReference& child)
{
    // False tells the caller that nothing is left to wait for.
    if (!child || child->GetState() == eProcessState::Finished)
        return false;
    // The stop comes before the wait because WaitForProcess() starts a child in None; stopped
    // first, such a child is already Finished. No task runs at the end, but the child's error is
    // still copied to this process.
    child->Stop();
    WaitForProcess(child, eSubProcessFinishTask::None, eSubProcessFinishTask::None, eSubProcessFinishTask::None,
                   eProcessState::Finished);
    return true;
}

bool Process::CancelProcessAndWait(const ProcessReference& child)
{
    if (!child || child->GetState() == eProcessState::Finished)
        return false;
    child->Cancel();
    WaitForProcess(child, eSubProcessFinishTask::None, eSubProcessFinishTask::None, eSubProcessFinishTask::None,
                   eProcessState::Finished);
    return true;
}

void Process::WaitForJob(const JobReference& job, eSubProcessFinishTask onSuccess, eSubProcessFinishTask onError,
                         eSubProcessFinishTask onCancel)
{
    if (!job)
        return;
    if (!job->IsStarted())
        job->Start(Qv::PureString());
    m_WaitJob = job;
    m_OnSuccess = onSuccess;
    m_OnError = onError;
    m_OnCancel = onCancel;
    m_Waiting = true;
    m_WaitBegunWhileEnding = m_State == eProcessState::Cancel || m_State == eProcessState::Stop;
}

bool Process::CancelJobAndWait(const JobReference& job)
{
    if (!job || job->IsFinished())
        return false;
    job->Cancel();
    // Unlike CancelProcessAndWait(), a job that ends cancelled cancels this process as well.
    WaitForJob(job, eSubProcessFinishTask::None, eSubProcessFinishTask::None, eSubProcessFinishTask::Cancel);
    return true;
}

void Process::CancelWait(bool cancel)
{
    // Dropping the wait runs no follow-up task and copies no error; without cancel, the process or
    // job simply carries on unobserved.
    m_Waiting = false;
    m_WaitBegunWhileEnding = false;
    if (cancel) {
        CancelProcess(m_WaitProcess);
        CancelJob(m_WaitJob);
    }
    m_WaitProcess = nullptr;
    m_WaitJob = nullptr;
}

void Process::ExecuteSubProcessFinishTask(eSubProcessFinishTask task)
{
    switch (task) {
    case eSubProcessFinishTask::Work:
        Work();
        break;
    case eSubProcessFinishTask::Stop:
        Stop();
        break;
    case eSubProcessFinishTask::Cancel:
        Cancel();
        break;
    case eSubProcessFinishTask::None:
        break;
    }
}

void Process::CheckWait()
{
    if (m_WaitProcess) {
        // Holds the child through the follow-up task, which may replace m_WaitProcess.
        const ProcessReference child = m_WaitProcess;
        const eProcessState state = child->GetState();
        if (state != m_AwaitedState && state != eProcessState::Finished)
            return;
        if (child->HasError())
            SetError(child->GetErrorCode());
        // Cancelled outranks failed: a cancelled child with error 5 hands over the 5 but runs the
        // on-cancel task.
        const eSubProcessFinishTask task = child->IsCanceled() ? m_OnCancel
            : child->HasError()                               ? m_OnError
                                                              : m_OnSuccess;
        // The task still finds the wait open, so a Stop() or Cancel() run as
        // the task reaches a sub-process that has not finished.
        ExecuteSubProcessFinishTask(task);
        // A task that began a wait on another process keeps that wait.
        if (m_WaitProcess.Get() == child.Get())
            m_WaitProcess = nullptr;
        else
            return;
    }
    if (m_WaitJob) {
        const JobReference job = m_WaitJob;
        if (!job->IsFinished())
            return;
        if (job->HasError())
            SetError(job->GetErrorCode());
        const eSubProcessFinishTask task = job->IsCancelled() ? m_OnCancel
            : job->HasError()                                 ? m_OnError
                                                              : m_OnSuccess;
        ExecuteSubProcessFinishTask(task);
        if (m_WaitJob.Get() == job.Get())
            m_WaitJob = nullptr;
    }
    // One waiting flag covers both waits and is cleared only when neither is
    // left. A job is looked at only here, so clearing it while a job still
    // runs would lose the job's end: its error code and its finish task, and
    // an ending process would no longer wait for it.
    if (!m_WaitProcess && !m_WaitJob) {
        m_Waiting = false;
        m_WaitBegunWhileEnding = false;
    }
}

// ---- the step ----

bool Process::AllDependenciesWork() const
{
    // With no dependencies this is true at once. A finished dependency has removed itself in
    // Unregister() and no longer counts.
    for (const ProcessReference& d : m_Dependencies)
        if (d->GetState() != eProcessState::Work)
            return false;
    return true;
}

bool Process::AllDependentsEnded() const
{
    for (const ProcessReference& d : m_Dependents)
        if (!d->IsEnded())
            return false;
    return true;
}

bool Process::RunStateHandler(double dt)
{
    switch (m_State) {
    case eProcessState::None:
        if (gProcessManager.IsShuttingDown()) {
            m_ShutDown = true;
            if (!m_Error)
                SetError(ErrorShutdown);
            SetState(eProcessState::Finished);
        } else {
            SetState(eProcessState::StartPending);
        }
        break;
    case eProcessState::StartPending:
        if (AllDependenciesWork())
            SetState(eProcessState::Start);
        break;
    case eProcessState::Start:
        // A hook that moved the process elsewhere itself keeps that state.
        if (OnStart(dt) && m_State == eProcessState::Start)
            SetState(eProcessState::Work);
        break;
    case eProcessState::Work:
        if (OnWork(dt) && m_State == eProcessState::Work)
            SetState(eProcessState::StopPending);
        break;
    case eProcessState::CancelPending: {
        // A copy, since Cancel() is virtual and may change the links. The calls repeat on each
        // step because a dependent waiting for a sub-process passes the first cancel to that one
        // and stays in its own state.
        const ProcessList dependents(m_Dependents);
        for (const ProcessReference& d : dependents)
            d->Cancel();
        if (m_State == eProcessState::CancelPending && AllDependentsEnded() && !m_Waiting) {
            // The state changes before the notification, so a wait opened in OnCanceled() counts
            // as begun while ending and a later Cancel() or Stop() leaves it alone.
            SetState(eProcessState::Cancel);
            OnCanceled();
        }
        break;
    }
    case eProcessState::Cancel:
        if (OnCancel(dt) && m_State == eProcessState::Cancel)
            SetState(m_ShutDown || !m_Restart ? eProcessState::Finished : eProcessState::Stopped);
        break;
    case eProcessState::StopPending: {
        const ProcessList dependents(m_Dependents);
        for (const ProcessReference& d : dependents)
            if (d->GetState() != eProcessState::None)
                d->DependencyStop();
        if (m_State == eProcessState::StopPending && AllDependentsEnded() && !m_Waiting) {
            SetState(eProcessState::Stop);
            OnStopped();
        }
        break;
    }
    case eProcessState::Stop:
        if (OnStop(dt) && m_State == eProcessState::Stop)
            SetState(m_ShutDown || !m_Restart ? eProcessState::Finished : eProcessState::Stopped);
        break;
    case eProcessState::Finished:
        OnFinished();
        // OnFinished may have started the process again; it then stays.
        if (m_State == eProcessState::Finished)
            Unregister();
        return false;
    case eProcessState::Stopped:
        if (AllDependenciesWork())
            Start();
        break;
    }
    return true;
}

void Process::ProcessState(double dt)
{
    m_TimeInState += dt;
    m_TimeSinceLastStep += dt;
    // A restartable process whose hooks all finish at once would otherwise
    // go round Stopped -> Start -> ... -> Stopped for ever in one step: it
    // restarts at most once per step.
    bool restarted = false;
    for (;;) {
        const eProcessState before = m_State;
        if (before == eProcessState::Stopped) {
            if (restarted)
                break;
            restarted = true;
        }
        bool more = true;
        // Sleep comes before the wait check and the handler. With 1.0 second left and steps of
        // 0.25, four steps only count down and the fifth runs the handler.
        if (m_SleepTime > 0.0)
            m_SleepTime -= m_TimeSinceLastStep;
        else if (m_Waiting)
            CheckWait();
        else
            more = RunStateHandler(m_TimeSinceLastStep);
        // The time is handed out once. In a step of 0.5 that goes from StartPending through Start
        // to Work, the StartPending handler takes the 0.5, and OnStart() and OnWork() get 0.
        m_TimeSinceLastStep = 0.0;
        if (!more || m_State == before)
            break;
    }
}

void Process::Unregister()
{
    // The loops run over copies because the removals edit the member lists, and the copies keep
    // the neighbours alive until the end. A link made twice appears twice in a copy, so each of
    // its entries is removed.
    const ProcessList dependencies(m_Dependencies);
    const ProcessList dependents(m_Dependents);
    for (const ProcessReference& d : dependencies)
        d->RemoveDependency(this);
    for (const ProcessReference& d : dependents)
        d->RemoveDependency(this);
    m_Dependencies.destroy();
    m_Dependents.destroy();
    const ProcessList children(m_Children);
    for (const ProcessReference& c : children)
        RemoveChild(c.Get());
    const ProcessList parents(m_Parents);
    for (const ProcessReference& p : parents)
        RemoveParent(p.Get());
    gProcessManager.Unregister(this);
}

} // namespace PlatformLib
