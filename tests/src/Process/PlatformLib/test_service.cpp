/*
 * Exercises singletons, services and the shutdown list against the real process manager, with a
 * test clock supplying the updates. Small helper types count their own constructions, hooks and
 * deletions, so a test can tell what the library did even after an object is gone. Service tests
 * follow one path: Get creates the service, each Step runs an update, Shutdown ends it, and
 * Shutdown_AtExit then drops the self-reference. That order matters, because the last call may
 * delete the object. The counters and the shutdown list outlive single tests, so checks on them
 * compare with a value read beforehand or use a local counter.
 */
#include <gtest/gtest.h>

#include "Process/PlatformLib/ProcessManager.h"
#include "Process/PlatformLib/Service.h"
#include "Process/PlatformLib/Singleton.h"
#include "support/process_test_clock.h"

using PlatformLib::eProcessState;
using PlatformLib::gProcessManager;
using PlatformLib::RCOReference;
using PlatformLib::Service;
using PlatformLib::Singleton;

namespace {

// Named in this file's namespace: the common library's shutdown list has the
// same name at global scope.
using PlatformLib::ShutdownHandler;

int g_plainConstructions = 0;

struct ServiceTestPlain : public Singleton<ServiceTestPlain> {
    ServiceTestPlain() { ++g_plainConstructions; }
};

struct ServiceTestSafe : public PlatformLib::ThreadSafeSingleton<ServiceTestSafe> {
    int value = 7;
};

// A service reached through its singleton; counts its hooks and deletion.
struct ServiceTestWatcher : public Service, public Singleton<ServiceTestWatcher> {
    // The flag makes the service restartable: after a stop it goes back to Work instead of
    // finishing.
    ServiceTestWatcher() : Service("Watcher", true) {}
    ~ServiceTestWatcher() override { ++deletions; }
    bool OnStart(double) override
    {
        ++starts;
        return true;
    }
    // Returning false keeps the service in Work; the tests end it from outside.
    bool OnWork(double) override
    {
        ++works;
        return false;
    }
    bool OnStop(double) override
    {
        ++stops;
        return true;
    }
    int starts = 0;
    int works = 0;
    int stops = 0;
    // Static, because it is read after the instance it counts has been deleted.
    static int deletions;
};
int ServiceTestWatcher::deletions = 0;

// A service with a no-op lifetime, for the self-reference tests.
struct ServiceTestIdle : public Service {
    // The counter belongs to the test, since the object cannot report its own deletion afterwards.
    explicit ServiceTestIdle(int* deletions) : Service("Idle", false), m_Deletions(deletions) {}
    ~ServiceTestIdle() override { ++*m_Deletions; }
    int* m_Deletions;
};

struct ServiceTestShutdownable : public PlatformLib::Shutdownable {
    void Shutdown_AtExit() override {}
};

class PlatformService : public ::testing::Test {
protected:
    void SetUp() override { process_test_clock::Install(); }
    void TearDown() override { process_test_clock::Remove(); }
    static void Step(double dt = 0.1) { process_test_clock::Step(dt); }
};

TEST(PlatformSingleton, GetCreatesOnceAndDestructionClearsTheInstance)
{
    // The counter is global, so only the growth from here on is meaningful, even when tests repeat
    // in one process.
    const int before = g_plainConstructions;
    ServiceTestPlain* first = ServiceTestPlain::Get();
    EXPECT_EQ(ServiceTestPlain::Get(), first);
    EXPECT_EQ(g_plainConstructions, before + 1);
    delete first;
    EXPECT_EQ(ServiceTestPlain::GetIfCreated(), nullptr);
    ServiceTestPlain* second = ServiceTestPlain::Get();
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(g_plainConstructions, before + 2);
    // Destroying some other instance leaves the registered one alone.
    ServiceTestPlain* stray = new ServiceTestPlain();
    // Neither building nor deleting a second object may touch the registered pointer; clearing it
    // unconditionally would make GetIfCreated return null here.
    delete stray;
    EXPECT_EQ(ServiceTestPlain::GetIfCreated(), second);
    delete second;
}

TEST(PlatformSingleton, ThreadSafeGetReturnsTheSameInstance)
{
    ServiceTestSafe* a = ServiceTestSafe::Get();
    EXPECT_EQ(ServiceTestSafe::Get(), a);
    EXPECT_EQ(a->value, 7);
    delete a;
}

TEST_F(PlatformService, ServiceFromGetStartsInTheNextUpdateAndRestartsAfterStop)
{
    ServiceTestWatcher* service = ServiceTestWatcher::Get();
    // Creating the service was enough to queue it with the manager; no hook runs before the first
    // update.
    EXPECT_TRUE(gProcessManager.IsPending(service));
    EXPECT_TRUE(service->IsRestartable());
    EXPECT_EQ(service->starts, 0);
    Step();
    EXPECT_EQ(service->GetState(), eProcessState::Work);
    EXPECT_EQ(service->starts, 1);

    // Taken while working, so the later comparison shows that a stop and restart neither leaks nor
    // loses a reference.
    const int refs = service->GetRefCount();
    service->Stop();
    Step();
    // Stopped and back to work within the one update.
    EXPECT_EQ(service->stops, 1);
    EXPECT_EQ(service->starts, 2);
    EXPECT_EQ(service->GetState(), eProcessState::Work);
    EXPECT_EQ(service->GetRefCount(), refs);

    // Cancelling ends a service through its OnStop too.
    service->Cancel();
    Step();
    EXPECT_EQ(service->stops, 2);
    EXPECT_EQ(service->GetState(), eProcessState::Work);

    // Only Shutdown ends it; dropping the self-reference then deletes it.
    service->Shutdown();
    Step();
    EXPECT_EQ(service->GetState(), eProcessState::Finished);
    EXPECT_FALSE(gProcessManager.IsRegistered(service));
    const int deletions = ServiceTestWatcher::deletions;
    // The manager has let go of the service by now, so this drops the last reference and the
    // pointer is dangling afterwards.
    service->Shutdown_AtExit();
    EXPECT_EQ(ServiceTestWatcher::deletions, deletions + 1);
    EXPECT_EQ(ServiceTestWatcher::GetIfCreated(), nullptr);
}

TEST_F(PlatformService, StoppedServiceWaitsForItsDependencyToWorkAgain)
{
    ServiceTestWatcher* service = ServiceTestWatcher::Get();
    // A plain process that works until told otherwise.
    struct Gate : public PlatformLib::Process {
        Gate() : Process("gate", true) {}
        bool OnWork(double) override { return false; }
    };
    RCOReference<Gate> gate(new Gate());
    // Linked before the first update, so the service has its dependency from the start.
    service->DependsOn(gate);
    Step();
    Step();
    ASSERT_EQ(service->GetState(), eProcessState::Work);
    gate->Stop();
    Step();
    Step();
    // The dependency's stop reached the service as -1000; it waits in Stopped.
    EXPECT_EQ(service->GetState(), eProcessState::Stopped);
    EXPECT_EQ(service->GetErrorCode(), PlatformLib::Process::ErrorDependencyStopped);
    EXPECT_TRUE(service->GetDependencies().isEmpty()); // the finished gate unlinked itself
    // With the finished gate gone from the list nothing holds the service back, so one more update
    // restarts it and clears the error.
    Step();
    EXPECT_EQ(service->GetState(), eProcessState::Work);
    EXPECT_FALSE(service->HasError());
    service->Shutdown();
    Step();
    EXPECT_EQ(service->GetState(), eProcessState::Finished);
    service->Shutdown_AtExit();
}

TEST(PlatformServiceSelf, ShutdownAtExitDeletesOnlyAnUnreferencedService)
{
    int deletions = 0;
    ServiceTestIdle* alone = new ServiceTestIdle(&deletions);
    EXPECT_EQ(alone->GetRefCount(), 1); // the self-reference
    alone->Shutdown_AtExit();
    EXPECT_EQ(deletions, 1);

    // Two references exist now, the service's own and held. Shutdown_AtExit takes the count from 2
    // to 1, and clearing held takes it to 0 and deletes.
    RCOReference<ServiceTestIdle> held(new ServiceTestIdle(&deletions));
    held->Shutdown_AtExit();
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(held->GetRefCount(), 1);
    held = nullptr;
    EXPECT_EQ(deletions, 2);
}

TEST(PlatformServiceSelf, ShutdownableListsItselfForItsLifetime)
{
    // Other objects may already be listed, so positions and counts are relative to this value.
    const int before = ShutdownHandler::Get().getCount();
    {
        ServiceTestShutdownable a;
        ServiceTestShutdownable b;
        ASSERT_EQ(ShutdownHandler::Get().getCount(), before + 2);
        // Entries are appended in construction order: with before at 3, a sits at index 3 and b at
        // index 4.
        EXPECT_EQ(ShutdownHandler::Get()[before], &a);
        EXPECT_EQ(ShutdownHandler::Get()[before + 1], &b);
    }
    EXPECT_EQ(ShutdownHandler::Get().getCount(), before);
    int deletions = 0;
    // An owner that destroys a service directly does not free it twice.
    ServiceTestIdle* direct = new ServiceTestIdle(&deletions);
    EXPECT_EQ(ShutdownHandler::Get().getCount(), before + 1);
    // The destructor must take the entry off the list, or a later walk through it would reach a
    // deleted service.
    delete direct;
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(ShutdownHandler::Get().getCount(), before);
}

} // namespace
