/*
 * Steps processes through their states on a fake clock and checks which hooks ran, with which
 * times, and how each process ended. A probe records its hook calls and answers them with flags,
 * so a test holds a process in a state by leaving a flag false and lets it go by setting it. The
 * global process manager takes up pending processes and steps them in its updates; the tests share
 * it, so each has to bring its own processes to an end. Dependencies, children, waits, sleep,
 * restart and errors are covered, and last the shutdown of the manager.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "support/process_test_clock.h"

using PlatformLib::eProcessState;
using PlatformLib::eSubProcessFinishTask;
using PlatformLib::gProcessManager;
using PlatformLib::Process;
using PlatformLib::RCOReference;
using State = PlatformLib::eProcessState;
using Task = PlatformLib::eSubProcessFinishTask;

namespace {

// Records every hook call with its time argument; each hook's result is set by the test.
struct ProbeProcess : public Process {
    // With registerNow the process is pending in the manager from its construction on. Without it,
    // nothing steps the process until Register, Start or a wait brings it in.
    explicit ProbeProcess(const char* name, bool registerNow = true) : Process(name, registerNow) {}

    bool OnStart(double dt) override { return Record("OnStart", dt, startDone); }
    bool OnWork(double dt) override { return Record("OnWork", dt, workDone); }
    bool OnCancel(double dt) override { return Record("OnCancel", dt, cancelDone); }
    bool OnStop(double dt) override { return Record("OnStop", dt, stopDone); }
    void OnStopped() override { calls.push_back("OnStopped"); }
    void OnCanceled() override { calls.push_back("OnCanceled"); }
    void OnFinished() override { calls.push_back("OnFinished"); }

    // Only the hooks that take a time come through here, so dts is shorter than calls: a plain run
    // makes five calls and notes three times.
    bool Record(const char* hook, double dt, bool result)
    {
        calls.push_back(hook);
        dts.push_back(dt);
        return result;
    }
    // Compares whole names, so OnStop and OnStopped are counted apart, as are OnCancel and
    // OnCanceled.
    int Count(const std::string& hook) const
    {
        int n = 0;
        for (const std::string& c : calls)
            n += c == hook;
        return n;
    }
    void MakeRestartable() { SetRestart(true); }

    // A hook that returns false is called again in the next update, so a false flag holds the
    // process in that state. With all four true it runs through in one update.
    bool startDone = true;
    bool workDone = true;
    bool cancelDone = true;
    bool stopDone = true;
    std::vector<std::string> calls;
    std::vector<double> dts;
};

using Probe = RCOReference<ProbeProcess>;

// The returned reference keeps the process alive after the manager has let it go, so a test can
// still read its state and calls.
Probe MakeProbe(const char* name, bool registerNow = true)
{
    return Probe(new ProbeProcess(name, registerNow));
}

// Each test starts on the fake clock with the manager lined up to it.
class PlatformProcess : public ::testing::Test {
protected:
    void SetUp() override { process_test_clock::Install(); }
    // Some tests end right after a Cancel, and these 20 updates let it run its course. That helps
    // only processes that are already on their way out, so a test has to cancel or finish what it
    // kept in Work.
    void TearDown() override
    {
        // Nothing a test made may still be stepped by the next one.
        for (int i = 0; i < 20; ++i)
            process_test_clock::Step(0.01);
        process_test_clock::Remove();
    }
    static void Step(double dt = 0.1) { process_test_clock::Step(dt); }
};

TEST_F(PlatformProcess, DefaultHooksRunToFinishedInTheFirstUpdateWithZeroTimes)
{
    Probe p = MakeProbe("plain");
    EXPECT_EQ(p->GetState(), State::None);
    // Registering only lines the process up; its first step comes with the next update.
    EXPECT_TRUE(gProcessManager.IsPending(p));
    Step(0.25);
    EXPECT_EQ(p->GetState(), State::Finished);
    EXPECT_EQ(p->GetPreviousState(), State::Stop);
    // OnStopped comes before OnStop. A process that simply completes its work passes through Stop
    // too, which is why that is its previous state.
    EXPECT_EQ(p->calls, (std::vector<std::string>{"OnStart", "OnWork", "OnStopped", "OnStop", "OnFinished"}));
    // The None step used the update's dt; every hook after it gets 0.
    EXPECT_EQ(p->dts, (std::vector<double>{0.0, 0.0, 0.0}));
    EXPECT_FALSE(gProcessManager.IsRegistered(p));
    EXPECT_FALSE(p->HasError());
}

TEST_F(PlatformProcess, TimeInStateAccumulatesAndResetsOnChange)
{
    Probe p = MakeProbe("timer");
    p->workDone = false;
    Step(0.1);
    EXPECT_EQ(p->GetState(), State::Work);
    // The 0.1 of the update that reached Work does not count. The next two updates then add 0.25 +
    // 0.25 = 0.5.
    EXPECT_DOUBLE_EQ(p->GetTimeInState(), 0.0);
    Step(0.25);
    Step(0.25);
    EXPECT_NEAR(p->GetTimeInState(), 0.5, 1e-9);
    EXPECT_NEAR(p->dts.back(), 0.25, 1e-9);
    p->workDone = true;
    Step(0.1);
    EXPECT_EQ(p->GetState(), State::Finished);
}

TEST_F(PlatformProcess, FinishingProcessDoesNotMakeTheNextOneSkipAStep)
{
    // This process finishes in the first update and leaves the manager while the others are being
    // stepped. If the walk then passed over the next entry, b would miss its OnWork in that
    // update.
    Probe a = MakeProbe("a");
    Probe b = MakeProbe("b");
    Probe c = MakeProbe("c");
    b->workDone = false;
    c->workDone = false;
    Step();
    EXPECT_EQ(a->GetState(), State::Finished);
    EXPECT_EQ(b->Count("OnWork"), 1);
    EXPECT_EQ(c->Count("OnWork"), 1);
    Step();
    EXPECT_EQ(b->Count("OnWork"), 2);
    EXPECT_EQ(c->Count("OnWork"), 2);
    b->workDone = c->workDone = true;
    Step();
}

TEST_F(PlatformProcess, RegisteringTwiceKeepsOneEntry)
{
    Probe p = MakeProbe("twice");
    p->workDone = false;
    // Counts are compared with earlier ones instead of fixed numbers, as the shared manager may
    // hold other processes.
    const int pendingBefore = gProcessManager.GetPendingCount();
    p->Register();
    gProcessManager.Register(p);
    EXPECT_EQ(gProcessManager.GetPendingCount(), pendingBefore);
    const int registeredBefore = gProcessManager.GetRegisteredCount();
    Step();
    EXPECT_EQ(gProcessManager.GetRegisteredCount(), registeredBefore + 1);
    // The process is registered by now, so this call must not make it pending a second time.
    p->Register();
    EXPECT_FALSE(gProcessManager.IsPending(p));
    Step();
    EXPECT_EQ(gProcessManager.GetRegisteredCount(), registeredBefore + 1);
    EXPECT_EQ(p->Count("OnWork"), 2); // stepped once per update, not twice
    p->workDone = true;
    Step();
}

TEST_F(PlatformProcess, DependentWaitsUntilItsDependencyWorks)
{
    Probe dependency = MakeProbe("dependency");
    Probe dependent = MakeProbe("dependent");
    dependency->startDone = false;
    dependency->workDone = false;
    dependent->workDone = false;
    ASSERT_TRUE(dependent->DependsOn(dependency));
    Step();
    // A second update shows that the dependent stays in StartPending, where OnStart is not called,
    // as long as its dependency is still in Start.
    Step();
    EXPECT_EQ(dependency->GetState(), State::Start);
    EXPECT_EQ(dependent->GetState(), State::StartPending);
    dependency->startDone = true;
    Step(); // the dependency is stepped first and already works when the dependent's turn comes
    EXPECT_EQ(dependency->GetState(), State::Work);
    EXPECT_EQ(dependent->GetState(), State::Work);
    // This ends both, because a cancelled dependency cancels its dependents first.
    dependency->Cancel();
    Step();
    Step();
}

TEST_F(PlatformProcess, DependentProceedsWhenItsDependencyFinishes)
{
    // Not registered, so it stays in None and holds the dependent back until the test brings it in
    // below.
    Probe dependency = MakeProbe("dependency", false);
    Probe dependent = MakeProbe("dependent");
    dependent->workDone = false;
    ASSERT_TRUE(dependent->DependsOn(dependency));
    Step();
    EXPECT_EQ(dependent->GetState(), State::StartPending);
    dependency->Register();
    dependency->Cancel(); // None -> Finished; its step unlinks it
    Step();
    EXPECT_TRUE(dependent->GetDependencies().isEmpty());
    // The dependent sees the emptied list on its next turn, so one more update comes before it is
    // expected in Work.
    Step();
    EXPECT_EQ(dependent->GetState(), State::Work);
    dependent->workDone = true;
    Step();
}

TEST_F(PlatformProcess, StoppedDependencyStopsDependentsWithDependencyError)
{
    Probe dependency = MakeProbe("dependency");
    Probe dependent = MakeProbe("dependent");
    // Shows that the stop follows the links and does not reach other processes in the manager.
    Probe unrelated = MakeProbe("unrelated");
    dependency->workDone = false;
    dependent->workDone = false;
    unrelated->workDone = false;
    ASSERT_TRUE(dependent->DependsOn(dependency));
    Step();
    Step();
    ASSERT_EQ(dependent->GetState(), State::Work);
    dependency->Stop();
    for (int i = 0; i < 4; ++i)
        Step();
    EXPECT_EQ(dependent->GetState(), State::Finished);
    // The code tells a stop that was passed on from one that was asked for: the dependency itself,
    // stopped by the test, has no error.
    EXPECT_EQ(dependent->GetErrorCode(), Process::ErrorDependencyStopped);
    EXPECT_EQ(dependent->Count("OnStop"), 1);
    EXPECT_EQ(dependency->GetState(), State::Finished);
    EXPECT_FALSE(dependency->HasError());
    EXPECT_EQ(unrelated->GetState(), State::Work);
    unrelated->Cancel();
}

TEST_F(PlatformProcess, CancelledDependencyCancelsDependents)
{
    Probe dependency = MakeProbe("dependency");
    Probe dependent = MakeProbe("dependent");
    dependency->workDone = false;
    dependent->workDone = false;
    ASSERT_TRUE(dependent->DependsOn(dependency));
    Step();
    Step();
    dependency->Cancel();
    for (int i = 0; i < 4; ++i)
        Step();
    EXPECT_EQ(dependent->GetState(), State::Finished);
    EXPECT_TRUE(dependent->IsCanceled());
    EXPECT_EQ(dependent->Count("OnCancel"), 1);
    // A cancel that is passed on is no error, unlike a stop that is passed on, which leaves
    // ErrorDependencyStopped.
    EXPECT_FALSE(dependent->HasError());
    // The dependency cancels only after its dependent ended.
    EXPECT_EQ(dependency->Count("OnCancel"), 1);
}

TEST_F(PlatformProcess, EarlyCancelAndStopSkipTheEndingHooks)
{
    struct Case {
        const char* name;
        bool stepFirst; // one step: None -> StartPending (held by an unfinished dependency)
        bool useStop;
    };
    // A stop in StartPending is not among these cases, because it goes through StopPending and
    // does run the hooks, as the next test shows.
    const Case cases[] = {
        {"cancel in None", false, false},
        {"cancel in StartPending", true, false},
        {"stop in None", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe blocker = MakeProbe("blocker");
        // Keeps the blocker from reaching Work, so the process that depends on it cannot get past
        // StartPending.
        blocker->startDone = false;
        Probe p = MakeProbe("early");
        p->DependsOn(blocker);
        if (c.stepFirst) {
            Step();
            ASSERT_EQ(p->GetState(), State::StartPending);
        }
        if (c.useStop)
            p->Stop();
        else
            p->Cancel();
        EXPECT_EQ(p->GetState(), State::Finished);
        Step();
        // Neither OnCancel nor OnStop ran, and OnStart had not run either: there was nothing to
        // undo.
        EXPECT_EQ(p->calls, (std::vector<std::string>{"OnFinished"}));
        EXPECT_FALSE(gProcessManager.IsRegistered(p));
        blocker->Cancel();
        Step();
    }
}

TEST_F(PlatformProcess, StopInStartPendingStopsWithTheHooks)
{
    Probe blocker = MakeProbe("blocker");
    blocker->startDone = false;
    Probe p = MakeProbe("stopping");
    p->DependsOn(blocker);
    Step();
    p->Stop();
    // In None a stop finishes the process at once. From StartPending on it takes the long way, and
    // the stop hooks run although OnStart never did.
    EXPECT_EQ(p->GetState(), State::StopPending);
    Step();
    EXPECT_EQ(p->GetState(), State::Finished);
    EXPECT_EQ(p->calls, (std::vector<std::string>{"OnStopped", "OnStop", "OnFinished"}));
    blocker->Cancel();
    Step();
}

// A parent that waits for a child from its OnStart with chosen tasks.
struct WaitingParent : public ProbeProcess {
    // The parent is registered at construction, while the child is held by a reference and left to
    // the wait to start. The tasks stand for success, error and cancel, in this order.
    WaitingParent(Process* sub, Task onSuccess, Task onError, Task onCancel, State awaited = State::Finished)
        : ProbeProcess("parent"), child(sub), success(onSuccess), error(onError), cancel(onCancel), awaitedState(awaited)
    {
        // With both flags false the parent does not leave Start or Work by its own hooks, so a
        // change of state comes from a task of the wait or from the test.
        startDone = false;
        workDone = false;
    }
    bool OnStart(double dt) override
    {
        // OnStart runs again if the wait ends with the task None, and this flag keeps it from
        // beginning a second wait.
        if (!began) {
            began = true;
            WaitForProcess(child, success, error, cancel, awaitedState);
        }
        return ProbeProcess::OnStart(dt);
    }
    RCOReference<Process> child;
    Task success, error, cancel;
    State awaitedState;
    bool began = false;
};

TEST_F(PlatformProcess, WaitRunsTheTaskForHowTheChildEnded)
{
    struct Case {
        const char* name;
        int childError; // set by the child before it ends
        bool cancelChild;
        int parentError; // the parent's own code before the wait ends
        State parentAfter;
        int parentErrorAfter;
    };
    // The child's code replaces the parent's only if it is not 0: 7 overwrites the 5, while 0
    // leaves the 5 in place. The task is chosen by how the child ended, so the parent goes on to
    // Work even with its own 5.
    const Case cases[] = {
        {"success runs Work", 0, false, 0, State::Work, 0},
        {"success keeps the parent's code", 0, false, 5, State::Work, 5},
        {"error 7 replaces the parent's code and stops", 7, false, 5, State::Finished, 7},
        {"cancel runs the cancel task", 0, true, 0, State::Finished, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe child = MakeProbe("child", false);
        child->workDone = false;
        RCOReference<WaitingParent> parent(new WaitingParent(child, Task::Work, Task::Stop, Task::Cancel));
        Step();
        ASSERT_TRUE(parent->IsWaiting());
        ASSERT_EQ(child->GetState(), State::StartPending); // started by the wait
        // Set after the wait has begun, so that the end of the wait is what keeps or replaces it.
        if (c.parentError)
            parent->SetError(c.parentError);
        if (c.childError)
            child->SetError(c.childError);
        if (c.cancelChild)
            child->Cancel();
        else
            child->workDone = true;
        // Four updates give the child time to end and the parent time to notice it and run its
        // task.
        for (int i = 0; i < 4; ++i)
            Step();
        EXPECT_EQ(child->GetState(), State::Finished);
        EXPECT_EQ(parent->GetState(), c.parentAfter);
        EXPECT_EQ(parent->GetErrorCode(), c.parentErrorAfter);
        EXPECT_FALSE(parent->IsWaiting());
        // The wait drops its reference to the child when it ends.
        EXPECT_FALSE(parent->GetWaitedProcess());
        // Two of the rows leave the parent in Work, and it has to be ended before the next row
        // begins.
        parent->workDone = true;
        parent->Cancel();
        Step();
        Step();
    }
}

TEST_F(PlatformProcess, CancelWhileWaitingCancelsOnlyTheChild)
{
    Probe child = MakeProbe("child", false);
    child->workDone = false;
    RCOReference<WaitingParent> parent(new WaitingParent(child, Task::Work, Task::None, Task::None));
    Step();
    Step();
    ASSERT_EQ(child->GetState(), State::Work);
    // While a process waits, its Cancel goes to the child, and the waiter stays where it is until
    // the child has ended. The cancel task then decides; here it is None, so a second Cancel is
    // needed once no wait is in the way.
    parent->Cancel();
    EXPECT_EQ(parent->GetState(), State::Start);
    EXPECT_EQ(child->GetState(), State::CancelPending);
    Step();
    Step();
    EXPECT_EQ(child->GetState(), State::Finished);
    // The on-cancel task was None: the parent carries on.
    EXPECT_EQ(parent->GetState(), State::Start);
    EXPECT_FALSE(parent->IsWaiting());
    parent->Cancel();
    Step();
    EXPECT_EQ(parent->GetState(), State::Finished);
}

TEST_F(PlatformProcess, StoppingAWaiterMarksItsChildStoppedByOwner)
{
    Probe child = MakeProbe("child", false);
    child->workDone = false;
    RCOReference<WaitingParent> parent(new WaitingParent(child, Task::Work, Task::None, Task::None));
    Step();
    Step();
    // Unlike Cancel, Stop acts on both at once: the child gets the owner's code, and both go to
    // StopPending.
    parent->Stop();
    EXPECT_EQ(child->GetErrorCode(), Process::ErrorStoppedByOwner);
    EXPECT_EQ(child->GetState(), State::StopPending);
    EXPECT_EQ(parent->GetState(), State::StopPending);
    for (int i = 0; i < 4; ++i)
        Step();
    EXPECT_EQ(child->GetState(), State::Finished);
    EXPECT_EQ(parent->GetState(), State::Finished);
    // The child's code travelled back to the waiter.
    EXPECT_EQ(parent->GetErrorCode(), Process::ErrorStoppedByOwner);
}

TEST_F(PlatformProcess, StartupWaitEndsWhenTheChildWorks)
{
    Probe child = MakeProbe("child", false);
    child->workDone = false;
    // The last argument changes what is waited for: the wait ends as soon as the child reaches
    // Work and leaves it running.
    RCOReference<WaitingParent> parent(
        new WaitingParent(child, Task::Work, Task::None, Task::None, State::Work));
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_EQ(child->GetState(), State::Work);
    EXPECT_EQ(parent->GetState(), State::Work);
    EXPECT_FALSE(parent->IsWaiting());
    // The child goes on after the wait, so each of the two needs a cancel of its own.
    child->Cancel();
    parent->Cancel();
    Step();
    Step();
}

TEST_F(PlatformProcess, StopProcessAndWaitHoldsTheWaiterUntilTheChildEnds)
{
    Probe child = MakeProbe("child");
    child->workDone = false;
    // Holds the child in Stop, so that the wait can be seen to last until the hook returns true.
    child->stopDone = false;
    Probe parent = MakeProbe("parent");
    parent->workDone = false;
    Step();
    // An empty reference is refused and no wait begins.
    EXPECT_FALSE(parent->StopProcessAndWait(Probe()));
    ASSERT_TRUE(parent->StopProcessAndWait(child));
    Step();
    Step();
    EXPECT_EQ(child->GetState(), State::Stop);
    EXPECT_TRUE(parent->IsWaiting());
    // Taken during the wait, so that the larger count further down shows that the parent's work
    // hook is called again.
    const int worksWhileWaiting = parent->Count("OnWork");
    child->stopDone = true;
    Step(); // the child, registered first, ends before the waiter's check
    EXPECT_FALSE(parent->IsWaiting());
    EXPECT_FALSE(parent->StopProcessAndWait(child)); // finished
    Step();
    EXPECT_GT(parent->Count("OnWork"), worksWhileWaiting);
    parent->Cancel();
}

TEST_F(PlatformProcess, SleepSkipsUpdatesUntilItRunsOut)
{
    Probe p = MakeProbe("sleeper");
    p->workDone = false;
    Step(0.2);
    ASSERT_EQ(p->Count("OnWork"), 1);
    // After two updates 0.5 - 0.2 - 0.2 leaves 0.1. The third uses that up but is still skipped
    // itself, so OnWork runs again in the fourth.
    p->Sleep(0.5);
    Step(0.2);
    Step(0.2);
    Step(0.2);
    EXPECT_EQ(p->Count("OnWork"), 1);
    Step(0.2);
    EXPECT_EQ(p->Count("OnWork"), 2);
    // Cancel clears the sleep at once.
    p->Sleep(10.0);
    p->Cancel();
    EXPECT_EQ(p->GetSleepTime(), 0.0);
    Step(0.2);
    EXPECT_EQ(p->GetState(), State::Finished);
}

TEST_F(PlatformProcess, ClockGoingBackGivesZeroDt)
{
    Probe p = MakeProbe("clock");
    p->workDone = false;
    Step(0.1);
    // The clock is set back by hand and the manager updated directly, because Step would move the
    // time forward as well.
    process_test_clock::Now() -= 5.0;
    gProcessManager.Update();
    // OnStart and OnWork in the first update and OnWork in the second make three times.
    ASSERT_EQ(p->dts.size(), 3u);
    EXPECT_EQ(p->dts.back(), 0.0);
    // The earlier time has become the new base. The next 0.5 counts in full instead of being lost
    // until the clock has caught up the 5 seconds.
    Step(0.5);
    EXPECT_NEAR(p->dts.back(), 0.5, 1e-9);
    p->Cancel();
}

TEST_F(PlatformProcess, RestartableProcessComesBackInTheSameUpdateUntilShutDown)
{
    Probe p = MakeProbe("restartable");
    p->MakeRestartable();
    p->workDone = false;
    Step();
    // Taken while the process is registered. The same count after the restart shows that a round
    // through Stop and Start neither keeps nor loses a reference.
    const int refs = p->GetRefCount();
    p->Stop();
    // A single update runs the stop hooks, starts the process again and brings it back to Work.
    Step();
    EXPECT_EQ(p->GetState(), State::Work);
    EXPECT_EQ(p->Count("OnStop"), 1);
    EXPECT_EQ(p->Count("OnStart"), 2);
    EXPECT_EQ(p->GetRefCount(), refs);
    p->Cancel();
    Step();
    EXPECT_EQ(p->GetState(), State::Work);
    EXPECT_EQ(p->Count("OnCancel"), 1);
    EXPECT_FALSE(p->IsCanceled()); // Start() cleared it
    // Ends the restarting too: a Stop or a Cancel alone would bring the process back.
    p->Shutdown();
    Step();
    EXPECT_EQ(p->GetState(), State::Finished);
    EXPECT_FALSE(gProcessManager.IsRegistered(p));
}

TEST_F(PlatformProcess, RestartableProcessWithInstantHooksRestartsOncePerUpdate)
{
    Probe p = MakeProbe("spinner");
    p->MakeRestartable();
    Step(); // Start, Work, Stop, Stopped, Start ... Stopped: the step ends there
    EXPECT_EQ(p->GetState(), State::Stopped);
    EXPECT_EQ(p->Count("OnStart"), 2);
    Step();
    // One more start for each further update. If the step did not end at Stopped, a process whose
    // hooks finish at once would go round in a single update without end.
    EXPECT_EQ(p->Count("OnStart"), 3);
    p->Shutdown();
    Step();
    EXPECT_EQ(p->GetState(), State::Finished);
    // The process stood at Stopped, with its next start ahead, and ends with the code that a
    // refused start leaves.
    EXPECT_EQ(p->GetErrorCode(), Process::ErrorShutdown);
}

TEST_F(PlatformProcess, CyclesAreRefusedAndTheWalkEnds)
{
    Probe a = MakeProbe("a", false);
    Probe b = MakeProbe("b", false);
    Probe c = MakeProbe("c", false);
    Probe d = MakeProbe("d", false);
    // A diamond is no cycle.
    EXPECT_TRUE(a->DependsOn(b));
    EXPECT_TRUE(a->DependsOn(c));
    EXPECT_TRUE(b->DependsOn(d));
    EXPECT_TRUE(c->DependsOn(d));
    // This link would close the ring a, b, d, a. A process cannot depend on itself either.
    EXPECT_FALSE(d->DependsOn(a));
    EXPECT_FALSE(d->DependsOn(d));
    // A refused link leaves nothing behind on either side: d has no dependency and a no dependent.
    EXPECT_TRUE(d->GetDependencies().isEmpty());
    EXPECT_EQ(a->GetDependents().getCount(), 0);
    EXPECT_EQ(d->GetDependents().getCount(), 2);

    b->SetShutdownPriority(50);
    EXPECT_TRUE(a->AddChild(b)); // the child keeps its lower priority
    EXPECT_EQ(b->GetShutdownPriority(), 50);
    EXPECT_TRUE(b->AddChild(c));
    // A child takes the lower of its own and its parent's priority: c had 128 and b has 50, so c
    // gets 50.
    EXPECT_EQ(c->GetShutdownPriority(), 50);
    c->SetShutdownPriority(200);
    // a already has b as a child and b has c, so this would make a its own descendant.
    EXPECT_FALSE(c->AddChild(a));
    EXPECT_EQ(a->GetShutdownPriority(), 128); // restored
    EXPECT_TRUE(c->GetChildren().isEmpty());
    EXPECT_TRUE(a->GetParents().isEmpty());

    // Unlink by hand: these were never registered, so nobody else will.
    for (Probe* p : {&a, &b, &c, &d}) {
        (*p)->Register();
        (*p)->Cancel();
    }
    // A cancel in None leads straight to Finished, so one update is enough for the manager to step
    // all four and remove their links.
    Step();
    for (Probe* p : {&a, &b, &c, &d}) {
        EXPECT_TRUE((*p)->GetDependencies().isEmpty());
        EXPECT_TRUE((*p)->GetChildren().isEmpty());
    }
}

TEST_F(PlatformProcess, RemoveChildUnlinksBothSides)
{
    Probe parent = MakeProbe("parent", false);
    Probe child = MakeProbe("child", false);
    ASSERT_TRUE(parent->AddChild(child));
    // Taken after AddChild, so it includes the reference that the link holds. Removing the link
    // has to give back exactly that one.
    const int childRefs = child->GetRefCount();
    // Called on the child, yet the parent's list is emptied as well. The call from the parent's
    // side below then finds no link and must not release a second reference.
    child->RemoveParent(parent);
    EXPECT_TRUE(parent->GetChildren().isEmpty());
    EXPECT_TRUE(child->GetParents().isEmpty());
    EXPECT_EQ(child->GetRefCount(), childRefs - 1);
    parent->RemoveChild(child); // nothing left to remove
    EXPECT_EQ(child->GetRefCount(), childRefs - 1);
}

// A job whose completion the test controls; it runs in place.
struct ProcessTestJob : public PlatformLib::Job {
    ProcessTestJob() : Job("test") {}
    void OnRun() override { ++runs; }
    // Stays 0 if the job is cancelled before it was started.
    int runs = 0;
};

TEST_F(PlatformProcess, CancelJobAndWaitEndsWithTheWaitersOwnCancel)
{
    Probe p = MakeProbe("waiter");
    p->workDone = false;
    Step();
    RCOReference<ProcessTestJob> job(new ProcessTestJob());
    // An empty job reference is refused, as is a finished job at the end of the test.
    EXPECT_FALSE(p->CancelJobAndWait(PlatformLib::JobReference()));
    ASSERT_TRUE(p->CancelJobAndWait(job));
    EXPECT_TRUE(job->IsFinished()); // never started: finished as cancelled at once
    EXPECT_EQ(job->runs, 0);
    // The job has ended already, but the waiter learns of it only in its next update, so it is
    // still in Work here.
    EXPECT_EQ(p->GetState(), State::Work);
    Step();
    EXPECT_EQ(p->GetState(), State::Finished);
    EXPECT_TRUE(p->IsCanceled());
    EXPECT_EQ(p->Count("OnCancel"), 1);
    EXPECT_FALSE(p->CancelJobAndWait(job)); // finished
}

TEST_F(PlatformProcess, WaitForJobStartsItAndCopiesItsResult)
{
    struct FailingJob : public PlatformLib::Job {
        FailingJob() : Job("failing") {}
        // The code is set while the job runs, so the job ends as failed and the wait picks its
        // error task, not the success task.
        void OnRun() override { SetError(42); }
    };
    Probe p = MakeProbe("waiter");
    // Keeps the process in Start, so that only a task of the wait can move it on.
    p->startDone = false;
    p->workDone = false;
    Step();
    RCOReference<FailingJob> job(new FailingJob());
    p->WaitForJob(job, Task::Work, Task::Stop, Task::Cancel);
    EXPECT_TRUE(job->IsFinished()); // in place: done inside WaitForJob
    Step();
    EXPECT_EQ(p->GetErrorCode(), 42);
    EXPECT_EQ(p->GetState(), State::Finished); // the error task stopped it
    EXPECT_EQ(p->Count("OnStop"), 1);
}

TEST_F(PlatformProcess, CancelWaitWithCancelEndsTheChild)
{
    Probe child = MakeProbe("child", false);
    child->workDone = false;
    RCOReference<WaitingParent> parent(new WaitingParent(child, Task::Work, Task::None, Task::None));
    Step();
    Step();
    // The argument true cancels the child along with the wait. The wait and its reference are gone
    // when the call returns, while the child still needs an update to finish.
    parent->CancelWait(true);
    EXPECT_FALSE(parent->IsWaiting());
    EXPECT_FALSE(parent->GetWaitedProcess());
    EXPECT_EQ(child->GetState(), State::CancelPending);
    Step();
    EXPECT_EQ(child->GetState(), State::Finished);
    parent->Cancel();
    Step();
}

TEST_F(PlatformProcess, FinishedProcessIsDeletedAfterItsStepNotInsideIt)
{
    struct Counted : public Process {
        explicit Counted(int* deletions) : Process("counted", true), m_Deletions(deletions) {}
        // Counts in a variable of the test, which can still be read after the process is gone.
        ~Counted() override { ++*m_Deletions; }
        void OnFinished() override { finishedWhileAlive = *m_Deletions == 0; }
        int* m_Deletions;
        bool finishedWhileAlive = false;
    };
    int deletions = 0;
    new Counted(&deletions); // held by the manager alone
    // A process deleted in the middle of its own step would leave the rest of that step working on
    // freed memory, so the manager has to hold its reference until the step has returned.
    Step();
    EXPECT_EQ(deletions, 1);
}

TEST_F(PlatformProcess, StartAfterFinishedRunsAgain)
{
    Probe p = MakeProbe("again");
    Step();
    ASSERT_EQ(p->GetState(), State::Finished);
    // Gives Start something to clear: the old code must not carry over into the new run.
    p->SetError(3);
    p->Start();
    EXPECT_EQ(p->GetState(), State::StartPending);
    EXPECT_FALSE(p->HasError());
    EXPECT_TRUE(gProcessManager.IsPending(p));
    Step();
    // One from each run, as the probe's list is not emptied by Start.
    EXPECT_EQ(p->Count("OnFinished"), 2);
}

TEST_F(PlatformProcess, StartAfterShutdownEndsWithTheShutdownErrorInAnyState)
{
    struct Case {
        State state;
        bool stopFirst;
        bool hookDone;
    } cases[] = {
        {State::CancelPending, false, false},
        {State::Cancel, false, false},
        {State::StopPending, true, false},
        {State::Stop, true, false},
    };
    for (const Case& c : cases) {
        Probe p = MakeProbe("ending");
        p->workDone = false;
        p->cancelDone = c.hookDone;
        p->stopDone = c.hookDone;
        Step();
        ASSERT_EQ(p->GetState(), State::Work);
        if (c.stopFirst)
            p->Stop();
        // From Work this leads to CancelPending, while a process that was stopped first stays in
        // StopPending.
        p->Shutdown();
        // One more update moves the process from the pending state into Cancel or Stop, and the
        // false flags hold it there.
        if (c.state == State::Cancel || c.state == State::Stop)
            Step();
        ASSERT_EQ(p->GetState(), c.state);
        // The shutdown makes this call end the process instead of starting it. Finished is reached
        // within the call, without waiting for a cancel or stop hook that has yet to return true.
        p->Start();
        EXPECT_EQ(p->GetState(), State::Finished) << static_cast<int>(c.state);
        EXPECT_EQ(p->GetErrorCode(), Process::ErrorShutdown) << static_cast<int>(c.state);
        Step();
        EXPECT_FALSE(gProcessManager.IsRegistered(p));
    }
}

// The manager's shutdown is final, so it runs in a child process of its own.
void RunShutdownScenario()
{
    // This runs without the fixture, so the clock is installed here.
    process_test_clock::Install();
    Probe low = MakeProbe("low");
    low->workDone = false;
    low->SetShutdownPriority(10);
    Probe owner = MakeProbe("owner");
    owner->workDone = false;
    owner->SetShutdownPriority(200);
    owner->cancelDone = false; // ends one update later
    Probe owned = MakeProbe("owned");
    owned->workDone = false;
    owner->AddChild(owned); // priority 200 -> min(128, 200) stays 128
    Probe busy = MakeProbe("busy");
    busy->workDone = false;
    busy->SetShutdownPriority(5); // the last to be shut down
    process_test_clock::Step(0.1);
    Probe late = MakeProbe("late"); // still pending when the shutdown begins

    // Only begins the shutdown: the processes end in the clock steps that follow, the one with the
    // highest priority first.
    gProcessManager.Shutdown();
    int failures = 0;
    // Failures are counted and printed by hand, because the test that started this process judges
    // it by its exit code.
    auto expect = [&failures](bool ok, const char* what) {
        if (!ok) {
            ++failures;
            fprintf(stderr, "shutdown scenario: %s\n", what);
        }
    };
    expect(late->GetState() == State::Finished && late->calls.empty() && late->IsShutDown(),
           "pending process ends unstepped");
    // The owner has 200, the highest priority here, so it is the first to get its cancel.
    expect(owner->GetState() == State::CancelPending, "highest priority first");
    busy->Start();
    expect(busy->GetState() == State::Finished && busy->GetErrorCode() == Process::ErrorShutdown,
           "start of a working process during the shutdown ends it");
    expect(owned->GetState() == State::Work && low->GetState() == State::Work, "others wait");
    // cancelDone is still false, so the owner stays in Cancel during this update, and the process
    // it owns has to wait.
    process_test_clock::Step(0.1);
    expect(owned->GetState() == State::Work, "owned waits for its owner");
    owner->cancelDone = true;
    process_test_clock::Step(0.1);
    expect(owner->GetState() == State::Finished, "owner ends");
    expect(low->GetState() == State::Work, "low priority still works");
    // Gives the remaining priorities, 128 and then 10, their turns.
    for (int i = 0; i < 6; ++i)
        process_test_clock::Step(0.1);
    expect(owned->GetState() == State::Finished && low->GetState() == State::Finished, "all end");
    expect(owned->Count("OnCancel") == 1 && low->Count("OnCancel") == 1, "cancel hooks ran");
    Probe afterwards = MakeProbe("afterwards");
    process_test_clock::Step(0.1);
    expect(afterwards->GetState() == State::Finished && afterwards->IsCanceled() && afterwards->calls.empty(),
           "a process registered during the shutdown ends unstepped");
    // Never registered, so this checks that Start itself refuses, apart from the way the manager
    // ends pending processes.
    Probe restarted = MakeProbe("restarted", false);
    restarted->Start();
    expect(restarted->GetErrorCode() == Process::ErrorShutdown, "start during shutdown fails");
    // _exit leaves out the exit handlers, the static destructors and the flushing of streams, so
    // messages are written out first.
    fflush(stderr);
    _exit(failures == 0 ? 0 : 1);
}

TEST(PlatformProcessManagerDeathTest, ShutdownEndsProcessesByFallingPriority)
{
    // This style starts the test program anew for the child instead of going on from a fork. The
    // scenario then meets a manager that earlier tests have not used, and no threads of theirs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunShutdownScenario(), ::testing::ExitedWithCode(0), "");
}

} // namespace
