/*
 * Takes a job from start to a single completion, tracked by the started, cancelled and finished
 * flags. StartWith either runs the work and calls Finish itself, or hands the job to a job
 * manager, whose queue calls Finish later. Cancel only marks a started job and leaves the ending
 * to whoever runs it.
 */
#include "Process/PlatformLib/Job.h"

#include "Process/PlatformLib/JobQueue.h"

namespace PlatformLib {

Job::Job(const Qv::PureString& name, const CompletionDelegate& onDone) : Job(name, "Default", onDone) {}

Job::Job(const Qv::PureString& name, const Qv::PureString& queueName, const CompletionDelegate& onDone)
    : m_Name(name),
      m_DefaultQueueName(queueName),
      m_Error(false),
      m_ErrorCode(0),
      m_Started(false),
      m_RunInPlace(true),
      m_Cancelled(false),
      m_Finished(false),
      m_OnDone(onDone)
{
}

Job::~Job() = default;

Qv::PureString Job::GetDefaultQueueName()
{
    return m_DefaultQueueName;
}

void Job::Start(const Qv::PureString& queueName)
{
    StartWith(nullptr, queueName);
}

void Job::StartWith(JobManager* manager, const Qv::PureString& queueName)
{
    if (IsCancelled() || IsStarted())
        return;
    const Qv::PureString queue = queueName.isEmpty() ? GetDefaultQueueName() : queueName;
    // Set before OnStart, so a Start call made from inside that hook returns without running the
    // job twice.
    m_Started.store(true, std::memory_order_release);
    OnStart();
    if (m_RunInPlace) {
        OnRun();
        Finish();
        return;
    }
    (manager ? manager : JobManager::Get())->AddJob(queue, JobReference(this));
}

void Job::Cancel()
{
    OnCancel();
    m_Cancelled.store(true, std::memory_order_release);
    if (!IsStarted())
        Finish();
}

void Job::Finish()
{
    if (IsFinished())
        return;
    if (IsCancelled()) {
        OnCanceled();
        m_Finished.store(true, std::memory_order_release);
        return;
    }
    OnFinished();
    // Set before the delegate runs, so the delegate sees IsFinished as true, whereas OnFinished
    // still sees false.
    m_Finished.store(true, std::memory_order_release);
    if (m_OnDone)
        m_OnDone(this);
}

void Job::OnStart() {}
void Job::OnCancel() {}
void Job::OnFinished() {}
void Job::OnCanceled() {}

} // namespace PlatformLib
