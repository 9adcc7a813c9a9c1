#pragma once
// The asynchronous operation of the whole program: a reference-counted state
// machine that the process manager steps once per update on the main thread.
// Subclasses supply the hooks; the base supplies the states, the start order
// given by dependencies, the shutdown order given by ownership, waiting for a
// sub-process or a job with a chosen follow-up, error codes that travel from a
// sub-process to its waiter, cancelling, stopping, restarting and sleeping.
#include "Process/PlatformLib/Job.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

enum class eProcessState : Qv::s32 {
    None = 0,          // created, not yet stepped
    StartPending = 1,  // waiting for its dependencies to work
    Start = 2,         // OnStart is called each step until it returns true
    Work = 3,          // OnWork is called each step until it returns true
    CancelPending = 4, // cancelling its dependents, waiting for them to end
    Cancel = 5,        // OnCancel is called each step until it returns true
    StopPending = 6,   // stopping its dependents, waiting for them to end
    Stop = 7,          // OnStop is called each step until it returns true
    Finished = 8,      // ended; removed from the manager
    Stopped = 9,       // ended but restartable; waits for its dependencies to work again
};

// The follow-up run on the waiting process when a waited sub-process or job ends.
enum class eSubProcessFinishTask : Qv::s32 {
    None = 0,
    Work = 1,   // the waiter's Work()
    Stop = 2,   // the waiter's Stop()
    Cancel = 3, // the waiter's Cancel()
};

class Process;
using ProcessReference = RCOReference<Process>;

class Process : public virtual ReferenceCountedObject {
public:
    // Error codes set by the base class; 0 is no error, subclasses use others.
    static constexpr Qv::s32 ErrorDependencyStopped = -1000;
    static constexpr Qv::s32 ErrorStoppedByOwner = -2000;
    static constexpr Qv::s32 ErrorShutdown = -3000;
    static constexpr Qv::u8 DefaultShutdownPriority = 128;

    // With registerNow the process is handed to the manager at once and runs
    // from the next update; otherwise Register(), Start() or a waiting
    // parent gets it going.
    Process(const Qv::PureString& name, bool registerNow);

    virtual void SetError(int code);
    virtual void ClearError();
    // Hooks of the states Start, Work, Cancel and Stop: called each step
    // until they return true. The defaults return true at once.
    virtual bool OnStart(double dt);
    virtual bool OnWork(double dt);
    virtual bool OnCancel(double dt);
    virtual bool OnStop(double dt);
    // Notifications: the process entered Stop, Cancel, or ended.
    virtual void OnStopped();
    virtual void OnCanceled();
    virtual void OnFinished();
    // In Start, moves to Work.
    virtual void Work();
    ~Process() override;
    // Never called by the runtime.
    virtual void OnPreRender();
    virtual void OnRender();
    virtual void OnPostRender();
    // Stops the process (and a waited sub-process, marked -2000, or job).
    virtual void Stop();
    // Stop() with error -1000 unless an error is set.
    virtual void DependencyStop();
    // Cancels the process, or only the waited sub-process while one runs.
    virtual void Cancel();
    // Marks the process shut down (it will not restart) and cancels it.
    virtual void Shutdown();

    void Register();
    // Starts a process in None, Finished or Stopped: clears the errors and the
    // cancel flag, registers and moves to StartPending. A shut-down process,
    // or any process while the manager shuts down, ends in Finished with -3000
    // (unless it has an error already), whatever its state.
    void Start();
    // Not stepped while the sleep time is positive.
    void Sleep(double seconds);

    // This process starts only once other works, is cancelled when other is
    // cancelled and stopped (-1000) when other stops. A link that would close
    // a cycle is not kept: false.
    bool DependsOn(Process* other);
    // This process owns child: the child's shutdown priority is lowered to
    // this one's, and the child is shut down only after this one ended. A
    // link that would close a cycle is not kept: false.
    bool AddChild(Process* child);
    void RemoveDependency(Process* p);
    void RemoveChild(Process* p);
    void RemoveParent(Process* p);
    // Breadth-first walks over the dependencies (children); false when the
    // walk comes back to this process. Each process is visited once, so the
    // walk always ends.
    bool CheckForCircularDependencies();
    bool CheckForCircularOwnership();

    // Waits for one sub-process to reach the awaited state (or Finished),
    // then copies its error and runs the task for how it ended. A new wait
    // replaces the old one; a child in None is started.
    void WaitForProcess(const ProcessReference& child, eSubProcessFinishTask onSuccess, eSubProcessFinishTask onError,
                        eSubProcessFinishTask onCancel, eProcessState awaited);
    void WaitForProcessStartup(const ProcessReference& child, eSubProcessFinishTask onSuccess,
                               eSubProcessFinishTask onError, eSubProcessFinishTask onCancel);
    bool StopProcessAndWait(const ProcessReference& child);
    bool CancelProcessAndWait(const ProcessReference& child);
    // Waits for a job, starting it on its default queue when it was not started.
    void WaitForJob(const JobReference& job, eSubProcessFinishTask onSuccess, eSubProcessFinishTask onError,
                    eSubProcessFinishTask onCancel);
    bool CancelJobAndWait(const JobReference& job);
    // Ends the waits; with cancel, the waited process and job are cancelled first.
    void CancelWait(bool cancel);
    void ExecuteSubProcessFinishTask(eSubProcessFinishTask task);

    // One step of the state machine; run by the manager on the main thread.
    void ProcessState(double dt);
    // Unlinks a finished process from every dependency, dependent, child and
    // parent, then leaves the manager.
    void Unregister();

    const Qv::String& GetName() const { return m_Name; }
    eProcessState GetState() const { return m_State; }
    eProcessState GetPreviousState() const { return m_PreviousState; }
    double GetTimeInState() const { return m_TimeInState; }
    double GetSleepTime() const { return m_SleepTime; }
    bool HasError() const { return m_Error; }
    int GetErrorCode() const { return m_ErrorCode; }
    bool IsCanceled() const { return m_CancelFlag; }
    bool IsWaiting() const { return m_Waiting; }
    bool IsShutDown() const { return m_ShutDown; }
    bool IsRestartable() const { return m_Restart; }
    bool IsEnded() const { return m_State == eProcessState::Finished || m_State == eProcessState::Stopped; }
    Qv::u8 GetShutdownPriority() const { return m_ShutdownPriority; }
    void SetShutdownPriority(Qv::u8 priority) { m_ShutdownPriority = priority; }
    const ProcessReference& GetWaitedProcess() const { return m_WaitProcess; }
    const JobReference& GetWaitedJob() const { return m_WaitJob; }
    const Qv::DynamicArray<ProcessReference>& GetDependencies() const { return m_Dependencies; }
    const Qv::DynamicArray<ProcessReference>& GetDependents() const { return m_Dependents; }
    const Qv::DynamicArray<ProcessReference>& GetParents() const { return m_Parents; }
    const Qv::DynamicArray<ProcessReference>& GetChildren() const { return m_Children; }

protected:
    void SetState(eProcessState state);
    void SetRestart(bool restart) { m_Restart = restart; }

private:
    enum class WalkKind { Dependencies, Children };
    bool CheckForCycles(WalkKind kind);
    // The wait check, run instead of the state's handler while a wait is open.
    void CheckWait();
    // The handler of the current state; false when the step must end.
    bool RunStateHandler(double dt);
    bool AllDependenciesWork() const;
    bool AllDependentsEnded() const;

    Qv::String m_Name;
    Qv::DynamicArray<ProcessReference> m_Dependencies;
    Qv::DynamicArray<ProcessReference> m_Dependents;
    Qv::DynamicArray<ProcessReference> m_Parents;
    Qv::DynamicArray<ProcessReference> m_Children;
    ProcessReference m_WaitProcess;
    JobReference m_WaitJob;
    bool m_Restart;
    bool m_ShutDown;
    Qv::u8 m_ShutdownPriority;
    eProcessState m_PreviousState;
    eProcessState m_State;
    eProcessState m_AwaitedState;
    eSubProcessFinishTask m_OnSuccess;
    eSubProcessFinishTask m_OnError;
    eSubProcessFinishTask m_OnCancel;
    double m_TimeInState;
    double m_TimeSinceLastStep;
    double m_SleepTime;
    bool m_Waiting;
    bool m_WaitBegunWhileEnding;
    bool m_Error;
    Qv::s32 m_ErrorCode;
    bool m_CancelFlag;
};

// Cancels the referenced process (job) and clears the reference; nothing for null.
template<class R>
void CancelProcess(R& reference)
{
    if (reference) {
        reference->Cancel();
        reference = nullptr;
    }
}

template<class R>
void CancelJob(R& reference)
{
    if (reference) {
        reference->Cancel();
        reference = nullptr;
    }
}

} // namespace PlatformLib
