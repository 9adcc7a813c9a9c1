/*
 * Runs small recording jobs through the platform library's job manager and queues and checks the
 * order of their steps, the thread each step ran on and how each job ended. A job logs its steps
 * from a worker or from the test thread into a list guarded by a mutex, while the test thread
 * moves a fake clock forward so that completions are delivered. Tests that count queues or stop a
 * manager use one of their own, which ends before the fixture takes the clock away. Real sleeps
 * sit between the clock steps because the workers run in real time.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Process/PlatformLib/Job.h"
#include "Process/PlatformLib/JobQueue.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "support/process_test_clock.h"

using PlatformLib::eProcessState;
using PlatformLib::eSubProcessFinishTask;
using PlatformLib::gProcessManager;
using PlatformLib::Job;
using PlatformLib::JobManager;
using PlatformLib::RCOReference;

namespace {

// Asks the system for the name instead of the job, so a test sees what the worker was really
// called. Linux limits a thread name to 15 characters and the closing zero, which fits the buffer;
// if the call fails, the zeroed buffer gives an empty name.
std::string JobTestThreadName()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// A job that records where and in which order its steps ran. Queued unless
// told to run in place; OnRun may sleep or block on a gate the test opens.
struct RecordingJob : public Job {
    // The completion delegate is bound to this very object, so Done arrives on the job whose hooks
    // ran. The outer log is optional and not owned, so it has to outlive the job's last step.
    RecordingJob(const char* name, bool queued, std::vector<std::string>* log = nullptr)
        : Job(name, CompletionDelegate::create<RecordingJob, &RecordingJob::Done>(this)), m_Log(log)
    {
        SetRunInPlace(!queued);
    }
    void OnStart() override { Log("start"); }
    void OnRun() override
    {
        // Thread and name are stored before running is set, so a test that has seen running as
        // true may read them from its own thread.
        runThread = pthread_self();
        runThreadName = JobTestThreadName();
        running.store(true);
        Log("run");
        if (sleepMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        // The loop looks at holdOpen alone and not at a cancel, so a cancelled job stays on its
        // worker until the test opens the gate. A test that closes the gate has to open it again,
        // or the worker never leaves.
        while (holdOpen.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Log("ran");
        ranToEnd.store(true);
    }
    // This step marks the request and "canceled" the end. For a job that is already running the
    // two lie apart: run, cancel, ran, canceled.
    void OnCancel() override { Log("cancel"); }
    void OnFinished() override { Log("finished"); }
    void OnCanceled() override { Log("canceled"); }
    void Done(Job* job)
    {
        doneThread = pthread_self();
        doneWithSelf = job == this;
        Log("done");
    }
    // Takes the job's own mutex first and the shared one inside it. Nothing here takes them the
    // other way round, so two jobs that log at once cannot block each other.
    void Log(const char* what)
    {
        // One static mutex serves all recording jobs, because several of them may append to the
        // same outer list and their own mutexes would not keep them apart.
        static std::mutex sharedLogMutex;
        std::lock_guard<std::mutex> lock(m_Mutex);
        steps.push_back(what);
        if (m_Log) {
            std::lock_guard<std::mutex> shared(sharedLogMutex);
            m_Log->push_back(std::string(GetName().chars(), size_t(GetName().length())) + " " + what);
        }
    }
    // Returns a copy made under the lock, so a test can compare it while the worker goes on
    // appending.
    std::vector<std::string> Steps()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return steps;
    }

    std::vector<std::string>* m_Log;
    std::mutex m_Mutex;
    std::vector<std::string> steps;
    // Read on the worker without a lock, so it has to be set before the job is started.
    int sleepMs = 0;
    std::atomic<bool> holdOpen{false};
    std::atomic<bool> running{false};
    std::atomic<bool> ranToEnd{false};
    pthread_t runThread{};
    std::string runThreadName;
    pthread_t doneThread{};
    bool doneWithSelf = false;
};

using Recording = RCOReference<RecordingJob>;

class PlatformJob : public ::testing::Test {
protected:
    // Install and Remove bracket the test body. Locals of the body, private managers included, are
    // destroyed before TearDown and can still step the clock.
    void SetUp() override { process_test_clock::Install(); }
    void TearDown() override { process_test_clock::Remove(); }

    // Updates every 10 ms of the fake clock, letting real time pass for the workers.
    template<class F>
    static bool PumpUntil(F done, int maxUpdates = 1000)
    {
        // The condition is checked before the first step, so one that already holds costs no
        // update, and once more after the last. With 1000 rounds the fake clock moves 10 seconds
        // at most, which ends a test whose job hangs.
        for (int i = 0; i < maxUpdates; ++i) {
            if (done())
                return true;
            process_test_clock::Step(0.01);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
};

// A job manager of the test's own, so that its queues and stop phases do not
// depend on what other tests did with the shared one.
class PrivateJobManager {
public:
    PrivateJobManager() : m_Manager(new JobManager()) {}
    ~PrivateJobManager()
    {
        // The end takes clock steps, so the loop drives the manager until it reports Finished. It
        // gives up after 1000 rounds, so a stuck worker fails the check below instead of hanging
        // the test.
        m_Manager->Shutdown();
        for (int i = 0; i < 1000 && m_Manager->GetState() != eProcessState::Finished; ++i) {
            process_test_clock::Step(0.01);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A check that does not return, so Shutdown_AtExit is reached even if the manager did not
        // end in time.
        EXPECT_EQ(m_Manager->GetState(), eProcessState::Finished);
        m_Manager->Shutdown_AtExit();
    }
    JobManager* operator->() const { return m_Manager; }
    JobManager* Get() const { return m_Manager; }

private:
    JobManager* m_Manager;
};

TEST_F(PlatformJob, InPlaceJobIsFinishedWhenStartReturns)
{
    Recording job(new RecordingJob("inplace", false));
    // No clock step follows: a job that runs in place goes through all five steps inside Start, on
    // the caller's thread.
    job->Start(Qv::PureString());
    EXPECT_TRUE(job->IsStarted());
    EXPECT_TRUE(job->IsFinished());
    EXPECT_EQ(job->Steps(), (std::vector<std::string>{"start", "run", "ran", "finished", "done"}));
    EXPECT_TRUE(pthread_equal(job->runThread, pthread_self()));
    EXPECT_TRUE(job->doneWithSelf);
    job->Start(Qv::PureString()); // a second start does nothing
    EXPECT_EQ(job->Steps().size(), 5u);
}

TEST_F(PlatformJob, CancelBeforeStartFinishesAsCancelledAndStartDoesNothing)
{
    Recording job(new RecordingJob("early", true));
    job->Cancel();
    EXPECT_TRUE(job->IsFinished());
    EXPECT_TRUE(job->IsCancelled());
    job->Start("Default");
    job->Cancel(); // finishing happens once
    EXPECT_FALSE(job->IsStarted());
    // The second "cancel" shows that OnCancel runs again for a call after the end, while
    // "canceled" comes once, from the first call. There is no "start", because a finished job
    // refuses it.
    EXPECT_EQ(job->Steps(), (std::vector<std::string>{"cancel", "canceled", "cancel"}));
}

// Waits from its OnStart for a job queued on "Default" and notes on which
// thread and in which update each step came.
struct JobWaitingProcess : public PlatformLib::Process {
    // The pointer leads to the test's loop counter, so the process can note the update it is in.
    // The counter has to outlive the steps of the process.
    explicit JobWaitingProcess(const int* update) : Process("jobwaiter", true), m_Update(update) {}
    bool OnStart(double) override
    {
        // OnStart is called again as long as it returns false, so this check keeps the job from
        // being made and waited for twice.
        if (!job) {
            job = new RecordingJob("resolve", true);
            // 50 ms is about five rounds of the test loop, which sleeps 10 ms in each, so the
            // completion falls in a later update than the wait.
            job->sleepMs = 50;
            waitUpdate = *m_Update;
            WaitForJob(job, eSubProcessFinishTask::Work, eSubProcessFinishTask::Stop, eSubProcessFinishTask::Cancel);
        }
        // False holds the process in Start. The success task of the wait, Work, moves it on.
        return false;
    }
    bool OnWork(double) override
    {
        workThread = pthread_self();
        workUpdate = *m_Update;
        // Noted inside the hook, because by the time the test looks, the job is finished in either
        // order.
        jobDoneBeforeWork = job->IsFinished();
        return true;
    }
    const int* m_Update;
    Recording job;
    int waitUpdate = -1;
    int workUpdate = -1;
    pthread_t workThread{};
    bool jobDoneBeforeWork = false;
};

TEST_F(PlatformJob, QueuedJobRunsOnItsNamedThreadAndCompletesOnTheMainThread)
{
    int update = 0;
    RCOReference<JobWaitingProcess> parent(new JobWaitingProcess(&update));
    int doneUpdate = -1;
    // The loop variable is the counter the process reads through its pointer, so both sides number
    // the updates alike.
    for (update = 1; update < 1000 && parent->GetState() != eProcessState::Finished; ++update) {
        process_test_clock::Step(0.01);
        if (doneUpdate < 0 && parent->job && parent->job->IsFinished())
            doneUpdate = update;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(parent->GetState(), eProcessState::Finished);
    Recording job = parent->job;
    EXPECT_EQ(job->runThreadName, "Default");
    EXPECT_FALSE(pthread_equal(job->runThread, pthread_self()));
    EXPECT_TRUE(pthread_equal(job->doneThread, pthread_self()));
    EXPECT_TRUE(pthread_equal(parent->workThread, pthread_self()));
    EXPECT_EQ(job->Steps(), (std::vector<std::string>{"start", "run", "ran", "finished", "done"}));
    // The completion came in a later update than the wait, and the parent
    // went on from its wait after it.
    EXPECT_GT(doneUpdate, parent->waitUpdate);
    // Equal is allowed, since the job may finish and the parent go on in the same update.
    EXPECT_GE(parent->workUpdate, doneUpdate);
    EXPECT_TRUE(parent->jobDoneBeforeWork);
    EXPECT_FALSE(parent->HasError());
    // The wait named no manager, and a shared one exists after it.
    EXPECT_NE(JobManager::GetIfCreated(), nullptr);
}

TEST_F(PlatformJob, JobsOfOneQueueRunInOrderOnOneThread)
{
    PrivateJobManager manager;
    std::vector<std::string> log;
    Recording first(new RecordingJob("first", true, &log));
    Recording second(new RecordingJob("second", true, &log));
    // If the queue ran both jobs side by side, the 20 ms would let "second run" appear before
    // "first ran".
    first->sleepMs = 20;
    first->StartWith(manager.Get(), "Serial");
    second->StartWith(manager.Get(), "Serial");
    EXPECT_EQ(manager->GetQueueCount(), 1);
    ASSERT_TRUE(PumpUntil([&] { return first->IsFinished() && second->IsFinished(); }));
    EXPECT_TRUE(pthread_equal(first->runThread, second->runThread));
    EXPECT_EQ(first->runThreadName, "Serial");
    std::vector<std::string> runs;
    // Only the entries made on the worker are kept, as the order on that thread is what counts
    // here.
    for (const std::string& entry : log)
        if (entry.ends_with(" run") || entry.ends_with(" ran"))
            runs.push_back(entry);
    EXPECT_EQ(runs, (std::vector<std::string>{"first run", "first ran", "second run", "second ran"}));
}

TEST_F(PlatformJob, IdleQueueIsReusedForANewName)
{
    PrivateJobManager manager;
    Recording alpha(new RecordingJob("alpha", true));
    alpha->StartWith(manager.Get(), "Alpha");
    ASSERT_TRUE(PumpUntil([&] { return alpha->IsFinished(); }));
    Recording beta(new RecordingJob("beta", true));
    beta->StartWith(manager.Get(), "Beta");
    // Still 1: the queue made for "Alpha" was idle and took the new name.
    EXPECT_EQ(manager->GetQueueCount(), 1);
    ASSERT_TRUE(PumpUntil([&] { return beta->IsFinished(); }));
    EXPECT_EQ(beta->runThreadName, "Alpha"); // the thread keeps its first name
    // A busy queue is not taken.
    Recording busy(new RecordingJob("busy", true));
    busy->holdOpen = true;
    busy->StartWith(manager.Get(), "Beta");
    // Once running is true, the worker is known to be held inside the job when gamma is queued.
    ASSERT_TRUE(PumpUntil([&] { return busy->running.load(); }));
    Recording gamma(new RecordingJob("gamma", true));
    gamma->StartWith(manager.Get(), "Gamma");
    EXPECT_EQ(manager->GetQueueCount(), 2);
    busy->holdOpen = false;
    ASSERT_TRUE(PumpUntil([&] { return busy->IsFinished() && gamma->IsFinished(); }));
    EXPECT_EQ(gamma->runThreadName, "Gamma");
}

TEST_F(PlatformJob, JobAddedWhileTheManagerStopsEndsCancelledAtOnce)
{
    PrivateJobManager manager;
    // One step brings a new manager to Work, as the next test asserts, so Stop meets a working
    // one.
    process_test_clock::Step(0.01);
    manager->Stop();
    Recording refused(new RecordingJob("refused", true));
    refused->StartWith(manager.Get(), "Default");
    EXPECT_TRUE(refused->IsFinished());
    EXPECT_TRUE(refused->IsCancelled());
    // Here "start" comes first, unlike for a job cancelled before its start: this one was started
    // and then turned away. No queue was made for it.
    EXPECT_EQ(refused->Steps(), (std::vector<std::string>{"start", "cancel", "canceled"}));
    EXPECT_EQ(manager->GetQueueCount(), 0);
}

TEST_F(PlatformJob, StoppingTheManagerWaitsForTheRunningJobAndDeliversItCancelled)
{
    PrivateJobManager manager;
    process_test_clock::Step(0.01);
    ASSERT_EQ(manager->GetState(), eProcessState::Work);
    Recording running(new RecordingJob("running", true));
    running->holdOpen = true;
    Recording waiting(new RecordingJob("waiting", true));
    running->StartWith(manager.Get(), "Slow");
    waiting->StartWith(manager.Get(), "Slow");
    ASSERT_TRUE(PumpUntil([&] { return running->running.load(); }));

    manager->Stop();
    for (int i = 0; i < 5; ++i) {
        process_test_clock::Step(0.01);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // OnStop keeps reporting false while the worker runs.
    EXPECT_EQ(manager->GetState(), eProcessState::Stop);
    // The cancel only marks a job that is on its worker; its end has to wait until OnRun returns.
    EXPECT_TRUE(running->IsCancelled());
    EXPECT_FALSE(running->IsFinished());
    EXPECT_EQ(manager->GetQueueCount(), 1);
    // The job behind it never ran and ended cancelled already.
    EXPECT_TRUE(waiting->IsFinished());
    EXPECT_EQ(waiting->Steps(), (std::vector<std::string>{"start", "cancel", "canceled"}));

    running->holdOpen = false;
    // The manager restarts itself after a stop, so the state to wait for is Work and not Finished.
    ASSERT_TRUE(PumpUntil([&] { return manager->GetState() == eProcessState::Work; }));
    EXPECT_TRUE(running->IsFinished());
    // "ran" shows that the job was not cut short. It ends with "canceled" instead of "finished"
    // because the cancel came first.
    EXPECT_EQ(running->Steps(), (std::vector<std::string>{"start", "run", "cancel", "ran", "canceled"}));
    EXPECT_EQ(manager->GetQueueCount(), 0);
    // Restarted: queues come back on demand.
    Recording after(new RecordingJob("after", true));
    after->StartWith(manager.Get(), "Slow");
    ASSERT_TRUE(PumpUntil([&] { return after->IsFinished(); }));
    EXPECT_FALSE(after->IsCancelled());
    EXPECT_EQ(after->runThreadName, "Slow");
}

TEST_F(PlatformJob, QueueThatIsNotRunningCancelsAtOnce)
{
    PlatformLib::JobQueue queue;
    Recording orphan(new RecordingJob("orphan", true));
    queue.AddJob(orphan);
    EXPECT_TRUE(orphan->IsFinished());
    EXPECT_TRUE(orphan->IsCancelled());
    // AddJob was called directly and not through Start, so there is no "start" step.
    EXPECT_EQ(orphan->Steps(), (std::vector<std::string>{"cancel", "canceled"}));
    EXPECT_TRUE(queue.IsIdle());
}

} // namespace
