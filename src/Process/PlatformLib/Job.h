#pragma once
// A unit of work with a result that a process can wait for. It runs in
// place on the thread that starts it, or on the worker thread of a named job
// queue, in which case its completion is delivered on the main thread by the
// job manager's step.
#include <atomic>

#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/delegate.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

class JobManager;

class Job : public ReferenceCountedObject {
public:
    using CompletionDelegate = Qv::Delegate<void(Job*)>;

    // Runs in place on queue "Default" unless a subclass clears the
    // run-in-place flag in its constructor.
    explicit Job(const Qv::PureString& name, const CompletionDelegate& onDone = CompletionDelegate());
    Job(const Qv::PureString& name, const Qv::PureString& queueName, const CompletionDelegate& onDone);
    ~Job() override;

    virtual Qv::PureString GetDefaultQueueName();
    // Nothing for a cancelled job or one started before. An empty queue name
    // stands for the default queue. A job that runs in place is finished
    // when Start returns; any other is handed to the job manager.
    virtual void Start(const Qv::PureString& queueName);
    // Start with a queued job handed to the given job manager instead of the
    // shared one (null: the shared one).
    void StartWith(JobManager* manager, const Qv::PureString& queueName);
    // OnCancel, then marks the job cancelled; a job that was never started is
    // finished (as cancelled) at once. A running OnRun carries on.
    virtual void Cancel();
    virtual void OnStart();
    // The work itself; on a queue it runs on the worker thread and must
    // tolerate OnCancel running at the same time on another thread.
    virtual void OnRun() = 0;
    virtual void OnCancel();
    virtual void OnFinished();
    virtual void OnCanceled();

    // OnCanceled for a cancelled job; otherwise OnFinished and then the
    // completion delegate. Once only.
    void Finish();

    const Qv::String& GetName() const { return m_Name; }
    bool HasError() const { return m_Error; }
    int GetErrorCode() const { return m_ErrorCode; }
    bool IsStarted() const { return m_Started.load(std::memory_order_acquire); }
    bool IsRunInPlace() const { return m_RunInPlace; }
    bool IsCancelled() const { return m_Cancelled.load(std::memory_order_acquire); }
    bool IsFinished() const { return m_Finished.load(std::memory_order_acquire); }

protected:
    void SetError(int code)
    {
        m_ErrorCode = code;
        m_Error = code != 0;
    }
    void SetRunInPlace(bool runInPlace) { m_RunInPlace = runInPlace; }

private:
    Qv::String m_Name;
    Qv::String m_DefaultQueueName;
    bool m_Error;
    Qv::s32 m_ErrorCode;
    std::atomic<bool> m_Started;
    bool m_RunInPlace;
    std::atomic<bool> m_Cancelled;
    std::atomic<bool> m_Finished;
    CompletionDelegate m_OnDone;
};

using JobReference = RCOReference<Job>;

} // namespace PlatformLib
