/*
 * Moves jobs from a pending queue through a worker thread to a finished queue, whose completions
 * are run by the thread that polls it. Each step of a job between pending, current and finished
 * happens under m_QueueLock, so IsIdle and CancelAllJobs do not miss a job in between. The manager
 * picks a queue by name under its own lock, delivers finished jobs in OnWork, and takes the queues
 * down in phases over repeated OnStop calls.
 */
#include "Process/PlatformLib/JobQueue.h"

namespace PlatformLib {

// ---- the queue ----

JobQueue::JobQueue()
    : m_PendingJobs(16), m_FinishedJobs(16), m_Running(false), m_Stopping(false), m_ThreadAlive(false)
{
}

JobQueue::~JobQueue()
{
    // A queue stopped earlier without waiting is no longer running, but its thread may still need
    // the join.
    if (IsRunning())
        Stop(true);
    else
        join();
    // Whatever the worker handed back last still gets its completion.
    ProcessFinishedJobs();
}

void JobQueue::run()
{
    Run();
}

void JobQueue::Initialize() {}

void JobQueue::Shutdown() {}

void JobQueue::Idle()
{
    m_WakeUp.Wait();
}

void JobQueue::Run()
{
    Initialize();
    // The flag is tested only between jobs, so a job already in OnRun holds up the end of the loop
    // until it returns.
    while (!m_Stopping.load(std::memory_order_acquire)) {
        const JobReference job = GetNextPendingJob();
        if (job)
            Work(job);
        else
            Idle();
    }
    Shutdown();
    ScopedLock<PLock> lock(m_QueueLock);
    m_ThreadAlive = false;
}

bool JobQueue::CreateQueue(const Qv::PureString& name)
{
    m_Name = name;
    {
        // Both flags are set before the thread exists. Set afterwards, m_ThreadAlive could
        // overwrite the false of a worker that had already ended, and CheckStop would report it
        // alive for good.
        ScopedLock<PLock> lock(m_QueueLock);
        m_Running.store(true, std::memory_order_release);
        m_ThreadAlive = true;
    }
    if (create(name.chars(), name.length()))
        return true;
    ScopedLock<PLock> lock(m_QueueLock);
    m_Running.store(false, std::memory_order_release);
    m_ThreadAlive = false;
    return false;
}

void JobQueue::AddJob(const JobReference& job)
{
    if (!job)
        return;
    {
        // Tested and pushed under the queue lock, so a job either lands
        // before Stop cancels the pending jobs or sees the queue stopped.
        ScopedLock<PLock> lock(m_QueueLock);
        if (IsRunning()) {
            m_PendingJobs.Push(job);
            m_WakeUp.Signal();
            return;
        }
    }
    // Cancel finishes only a job that was never started; one that came through StartWith is marked
    // started and needs the explicit Finish. For the other kind that second call does nothing.
    job->Cancel();
    job->Finish();
}

JobReference JobQueue::GetNextPendingJob()
{
    ScopedLock<PLock> lock(m_QueueLock);
    JobReference job;
    if (m_PendingJobs.Pop(job))
        m_CurrentJob = job;
    return job;
}

void JobQueue::Work(const JobReference& job)
{
    // A job cancelled while pending skips its work but still goes to the finished queue, so
    // OnCanceled runs where completions are delivered.
    if (!job->IsCancelled())
        job->OnRun();
    FinishJob(job);
}

void JobQueue::FinishJob(const JobReference& job)
{
    ScopedLock<PLock> lock(m_QueueLock);
    m_CurrentJob = nullptr;
    m_FinishedJobs.Push(job);
}

void JobQueue::ProcessFinishedJobs()
{
    JobReference job;
    while (m_FinishedJobs.Pop(job))
        job->Finish();
}

void JobQueue::CancelAllJobs(bool)
{
    Qv::DynamicArray<JobReference> pending;
    {
        ScopedLock<PLock> lock(m_QueueLock);
        m_Stopping.store(true, std::memory_order_release);
        if (m_CurrentJob)
            m_CurrentJob->Cancel();
        JobReference job;
        while (m_PendingJobs.Pop(job))
            pending.add(job);
    }
    // Completions run outside the lock: they may start further jobs.
    for (const JobReference& job : pending) {
        job->Cancel();
        job->Finish();
    }
}

void JobQueue::Stop(bool wait)
{
    {
        ScopedLock<PLock> lock(m_QueueLock);
        // Cleared before the jobs are cancelled, so a completion that adds a job to this queue has
        // it refused instead of left pending for an ending worker.
        m_Running.store(false, std::memory_order_release);
    }
    CancelAllJobs(wait);
    m_WakeUp.Signal();
    if (wait)
        join();
}

bool JobQueue::CheckStop(double)
{
    // Read first: once the worker is seen ended, everything it handed back is
    // already in the finished queue and is delivered below, not lost.
    bool alive;
    {
        ScopedLock<PLock> lock(m_QueueLock);
        alive = m_ThreadAlive;
    }
    ProcessFinishedJobs();
    m_WakeUp.Signal();
    return alive;
}

bool JobQueue::IsIdle()
{
    ScopedLock<PLock> lock(m_QueueLock);
    // Undelivered completions count as busy, so the manager does not rename a queue that still
    // holds some.
    return m_PendingJobs.IsEmpty() && m_FinishedJobs.IsEmpty() && !m_CurrentJob;
}

// ---- the manager ----

JobManager::JobManager() : Service("JobManager", true), m_StopPhase(3) {}

JobManager::~JobManager()
{
    for (JobQueue* queue : m_Queues)
        delete queue;
    m_Queues.destroy();
}

void JobManager::AddJob(const Qv::PureString& queueName, const JobReference& job)
{
    if (!job)
        return;
    if (GetState() >= eProcessState::CancelPending) {
        job->Cancel();
        job->Finish();
        return;
    }
    ScopedLock<PLock> lock(m_ManagerLock);
    JobQueue* target = nullptr;
    for (JobQueue* queue : m_Queues)
        if (queue->GetName() == queueName) {
            target = queue;
            break;
        }
    if (!target)
        for (JobQueue* queue : m_Queues)
            if (queue->IsRunning() && queue->IsIdle()) {
                // Only the queue's name changes, not its thread: if idle queue "A" is taken for
                // "B", a later job for "A" no longer finds it by name.
                queue->SetName(queueName);
                target = queue;
                break;
            }
    if (!target) {
        target = new JobQueue();
        // If no thread starts, the queue is not running and AddJob below finishes the job as
        // cancelled.
        target->CreateQueue(queueName);
        m_Queues.add(target);
    }
    target->AddJob(job);
}

bool JobManager::OnStart(double)
{
    return true;
}

bool JobManager::OnWork(double)
{
    // The lock is recursive, which lets a completion run here call AddJob on this manager from the
    // same thread.
    ScopedLock<PLock> lock(m_ManagerLock);
    // By index: a completion may add a queue.
    for (Qv::s32 i = 0; i < m_Queues.getCount(); ++i)
        m_Queues[i]->ProcessFinishedJobs();
    return false;
}

bool JobManager::OnStop(double dt)
{
    ScopedLock<PLock> lock(m_ManagerLock);
    // The phase counts down from 3 to 0 and is kept between calls, so Stop is sent once while
    // phase 2 is polled until no worker is alive. Later phases follow in the same call when
    // nothing is left to wait for.
    if (m_StopPhase == 3) {
        for (JobQueue* queue : m_Queues)
            queue->Stop(false);
        m_StopPhase = 2;
    }
    if (m_StopPhase == 2) {
        for (Qv::s32 i = 0; i < m_Queues.getCount(); ++i)
            if (m_Queues[i]->CheckStop(dt))
                return false;
        m_StopPhase = 1;
    }
    if (m_StopPhase == 1) {
        for (JobQueue* queue : m_Queues)
            delete queue;
        m_Queues.destroy();
        m_StopPhase = 0;
    }
    return true;
}

Qv::s32 JobManager::GetQueueCount()
{
    ScopedLock<PLock> lock(m_ManagerLock);
    return m_Queues.getCount();
}

} // namespace PlatformLib
