#pragma once
// Named worker threads that run queued jobs, and the job manager service that
// owns them and hands the completions of queued jobs back to the main thread.
#include <atomic>

#include "Process/PlatformLib/Job.h"
#include "Process/PlatformLib/Lock.h"
#include "Process/PlatformLib/Queue.h"
#include "Process/PlatformLib/Service.h"
#include "Process/PlatformLib/Singleton.h"
#include "Process/PlatformLib/ThreadEvent.h"
#include "base/dynamicarray.h"
#include "base/qvstring.h"
#include "base/thread.h"

namespace PlatformLib {

// One worker thread and its pending and finished jobs.
class JobQueue : public Qv::ThreadObject {
public:
    JobQueue();
    // Stops the worker (cancelling what is left) and waits for it to end.
    ~JobQueue() override;

    void run() override;
    virtual void Initialize();
    // Sleeps until a job is added or the queue is stopped.
    virtual void Idle();
    virtual void Shutdown();
    // The worker loop: take the next job and run it, or sleep.
    virtual void Run();
    // Cancels every job, ends the worker loop and, with wait, joins the thread.
    virtual void Stop(bool wait);

    // Starts the worker thread under that name. False when no thread could be
    // started; the queue then takes no jobs.
    bool CreateQueue(const Qv::PureString& name);
    // A queue that is not running finishes the job as cancelled at once.
    void AddJob(const JobReference& job);
    JobReference GetNextPendingJob();
    void Work(const JobReference& job);
    void FinishJob(const JobReference& job);
    // Finishes every job the worker handed back, on the calling thread.
    void ProcessFinishedJobs();
    void CancelAllJobs(bool wait);
    // Delivers the finished jobs and tells whether the worker still runs.
    bool CheckStop(double dt);

    const Qv::String& GetName() const { return m_Name; }
    void SetName(const Qv::PureString& name) { m_Name = name; }
    // No pending, finished or current job.
    bool IsIdle();
    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }

private:
    QueueBase<JobReference, PLock> m_PendingJobs;
    QueueBase<JobReference, PLock> m_FinishedJobs;
    PLock m_QueueLock;
    JobReference m_CurrentJob;
    std::atomic<bool> m_Running;
    std::atomic<bool> m_Stopping;
    Qv::String m_Name;
    ThreadEvent m_WakeUp;
    bool m_ThreadAlive; // under m_QueueLock: the worker loop has not returned yet
};

// The service that owns the job queues. Its one instance, "JobManager", is
// created on first use and registers with the process manager at once.
class JobManager : public Service, public Singleton<JobManager> {
public:
    JobManager();
    ~JobManager() override;

    // Hands the job to the queue of that name, else to the first idle queue
    // (which takes the name), else to a new queue with a thread of that name.
    // While the manager ends the job is finished as cancelled at once.
    void AddJob(const Qv::PureString& queueName, const JobReference& job);

    bool OnStart(double dt) override;
    // Delivers finished jobs on the calling (main) thread; never done.
    bool OnWork(double dt) override;
    // Stops every queue, waits for their threads (false meanwhile), then
    // deletes them. A manager that stopped once reports done at once later.
    bool OnStop(double dt) override;

    Qv::s32 GetQueueCount();

private:
    PLock m_ManagerLock;
    Qv::DynamicArray<JobQueue*> m_Queues;
    Qv::s32 m_StopPhase;
};

} // namespace PlatformLib
