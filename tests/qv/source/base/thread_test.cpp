/*
 * Runs real threads against each other to check starting, joining, early destruction, the
 * recursive mutex and the event that holds one pending signal. Events keep a thread at a known
 * point, so most checks don't depend on timing. A local definition of pthread_create can make a
 * chosen number of starts fail, which lets the tests reach the error path without exhausting the
 * system.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>

#include "base/bigtime.h"
#include "base/mutex.h"
#include "base/purestring.h"
#include "base/thread.h"

// Lets a test make the next thread starts fail as if the system were out of
// resources; every other start goes to the real pthread_create.
namespace {
// Number of starts that are still to fail. It is accessed atomically because a start may happen on
// another thread than the one that set it.
int g_threadTestFailingCreates = 0;
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    // Looks up the next definition after this one, since calling pthread_create by name would end
    // up here again.
    static Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    int left = __atomic_load_n(&g_threadTestFailingCreates, __ATOMIC_ACQUIRE);
    while (left > 0) {
        // Takes one failure from the counter. If another thread changed it first, the exchange
        // reloads left and the loop decides again; at 0 the start goes through. A counter of 1
        // thus fails one start and lets the next succeed.
        if (__atomic_compare_exchange_n(&g_threadTestFailingCreates, &left, left - 1, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE)) {
            return EAGAIN;
        }
    }
    return real(thread, attributes, start, argument);
}

namespace {

// Holds a thread at a known point: it reports started, waits for release, then changes value and
// reports done. The plain int needs no lock because the test reads it only after done or a join.
struct ThreadTestGate {
    Qv::SimpleSyncEvent started;
    Qv::SimpleSyncEvent release;
    Qv::SimpleSyncEvent done;
    int value = 0;
};

void threadTestGatedFunction(void* p)
{
    ThreadTestGate* gate = static_cast<ThreadTestGate*>(p);
    gate->started.signal();
    gate->release.wait();
    gate->value += 1;
    gate->done.signal();
}

void threadTestWaitUntilStopped(const Qv::Thread& thread)
{
    // The function has returned once done is signalled; the flag follows at once.
    for (int i = 0; i < 5000 && thread.isRunning(); ++i) {
        Qv::sleep(Qv::BigTime::fromMilliseconds(1));
    }
}

class ThreadTestObject : public Qv::ThreadObject {
public:
    // The join has to happen here: run() uses release and runs, which are gone by the time the
    // base destructor starts.
    ~ThreadTestObject() override { join(); }
    void run() override
    {
        release.wait();
        runs += 1;
    }
    Qv::SimpleSyncEvent release;
    int runs = 0;
};

} // namespace

TEST(ThreadRun, RunsTheFunctionAndReportsWhileRunning)
{
    Qv::Thread thread;
    EXPECT_FALSE(thread.isRunning());
    ThreadTestGate gate;
    ASSERT_TRUE(thread.create(threadTestGatedFunction, &gate));
    gate.started.wait();
    // Certain rather than a matter of timing, since the thread can't get past release yet.
    EXPECT_TRUE(thread.isRunning());
    gate.release.signal();
    gate.done.wait();
    threadTestWaitUntilStopped(thread);
    EXPECT_FALSE(thread.isRunning()); // ended, not yet joined
    thread.join();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(gate.value, 1);
    thread.join(); // nothing left to join

    // The same object starts a second thread.
    ASSERT_TRUE(thread.create(threadTestGatedFunction, &gate));
    // May come before the thread waits; the event keeps the signal, so it isn't lost.
    gate.release.signal();
    thread.join();
    EXPECT_EQ(gate.value, 2);
}

TEST(ThreadRun, FailedStartReportsFalseAndLeavesNothingRunning)
{
    Qv::Thread thread;
    ThreadTestGate gate;
    // Exactly one start fails, so the later create on the same object goes through.
    __atomic_store_n(&g_threadTestFailingCreates, 1, __ATOMIC_RELEASE);
    EXPECT_FALSE(thread.create(threadTestGatedFunction, &gate));
    EXPECT_FALSE(thread.isRunning());
    thread.join(); // must not touch a handle that was never set
    EXPECT_EQ(gate.value, 0);

    ASSERT_TRUE(thread.create(threadTestGatedFunction, &gate));
    gate.release.signal();
    thread.join();
    EXPECT_EQ(gate.value, 1);
}

TEST(ThreadRun, ObjectDestroyedBeforeTheThreadEnds)
{
    // Declared outside the inner scope because the thread still uses it after the Thread object is
    // gone.
    ThreadTestGate gate;
    {
        Qv::Thread thread;
        ASSERT_TRUE(thread.create(threadTestGatedFunction, &gate));
        gate.started.wait();
    }
    // The thread runs on and ends without touching the destroyed object.
    gate.release.signal();
    gate.done.wait();
    EXPECT_EQ(gate.value, 1);
    // Gives the thread time to return after signalling done, while gate still exists.
    Qv::sleep(Qv::BigTime::fromMilliseconds(10));
}

TEST(ThreadObjectRun, RunsJoinsAndKeepsTheName)
{
    ThreadTestObject object;
    EXPECT_STREQ(object.getName(), "");
    // The name has 23 characters, more than the 15 that Linux keeps for a thread, so getName has
    // to return the full text from elsewhere.
    ASSERT_TRUE(object.create(Qv::ConstString("job queue worker thread")));
    EXPECT_STREQ(object.getName(), "job queue worker thread");
    EXPECT_FALSE(object.isFinished());
    object.release.signal();
    object.join();
    EXPECT_TRUE(object.isFinished());
    EXPECT_EQ(object.runs, 1);

    ASSERT_TRUE(object.create("again", 5));
    EXPECT_STREQ(object.getName(), "again");
    // Without this signal the join in the destructor would wait forever.
    object.release.signal();
    // The destructor joins.
}

TEST(ThreadObjectRun, FailedStartReportsFalse)
{
    ThreadTestObject object;
    __atomic_store_n(&g_threadTestFailingCreates, 1, __ATOMIC_RELEASE);
    EXPECT_FALSE(object.create(Qv::ConstString("x")));
    object.join();
    EXPECT_EQ(object.runs, 0);
}

namespace {

struct ThreadTestMutexProbe {
    Qv::Mutex* mutex;
    bool gotIt;
};

void threadTestTryLock(void* p)
{
    ThreadTestMutexProbe* probe = static_cast<ThreadTestMutexProbe*>(p);
    probe->gotIt = probe->mutex->tryLock();
    if (probe->gotIt) {
        probe->mutex->unlock();
    }
}

// Asks from a second thread, because the owner of a recursive mutex would always succeed. tryLock
// returns at once instead of blocking, and a lock that was gained is released again, so the mutex
// is left as it was found.
bool threadTestOtherThreadGetsLock(Qv::Mutex& mutex)
{
    ThreadTestMutexProbe probe{&mutex, false};
    Qv::Thread thread;
    EXPECT_TRUE(thread.create(threadTestTryLock, &probe));
    thread.join();
    return probe.gotIt;
}

} // namespace

TEST(RecursiveMutex, SameThreadLocksAgainOthersWait)
{
    Qv::Mutex mutex;
    // The successful tryLock counts as well, so the depth reaches 3. After two unlocks the mutex
    // is still held once, and only the third lets another thread in.
    mutex.lock();
    EXPECT_TRUE(mutex.tryLock());
    mutex.lock();
    EXPECT_FALSE(threadTestOtherThreadGetsLock(mutex));
    mutex.unlock();
    mutex.unlock();
    EXPECT_FALSE(threadTestOtherThreadGetsLock(mutex));
    mutex.unlock();
    EXPECT_TRUE(threadTestOtherThreadGetsLock(mutex));
    {
        Qv::MutexLock hold(mutex);
        EXPECT_FALSE(threadTestOtherThreadGetsLock(mutex));
    }
    EXPECT_TRUE(threadTestOtherThreadGetsLock(mutex));
}

namespace {

struct ThreadTestWaiter {
    Qv::SimpleSyncEvent* event;
    int woke;
};

void threadTestWaitOnce(void* p)
{
    ThreadTestWaiter* w = static_cast<ThreadTestWaiter*>(p);
    w->event->wait();
    __atomic_store_n(&w->woke, 1, __ATOMIC_RELEASE);
}

} // namespace

TEST(SyncEvent, KeepsOnePendingSignal)
{
    Qv::SimpleSyncEvent event;
    // A signal before the wait is not lost.
    event.signal();
    event.wait();
    // Two signals count as one: after one wait the event is clear again.
    event.signal();
    event.signal();
    event.wait();
    ThreadTestWaiter waiter{&event, 0};
    Qv::Thread thread;
    ASSERT_TRUE(thread.create(threadTestWaitOnce, &waiter));
    // If the second signal had been kept, the thread would get through in this time. A slow start
    // can't cause a false failure, as woke is then still 0.
    Qv::sleep(Qv::BigTime::fromMilliseconds(50));
    EXPECT_EQ(__atomic_load_n(&waiter.woke, __ATOMIC_ACQUIRE), 0);
    event.signal();
    thread.join();
    EXPECT_EQ(waiter.woke, 1);
}

namespace {

struct ThreadTestPingPong {
    Qv::SimpleSyncEvent ping;
    Qv::SimpleSyncEvent pong;
    int counter = 0;
    int rounds = 10000;
};

void threadTestPongSide(void* p)
{
    ThreadTestPingPong* s = static_cast<ThreadTestPingPong*>(p);
    for (int i = 0; i < s->rounds; ++i) {
        s->ping.wait();
        // The other side changes counter only between its return from pong.wait() and its next
        // ping.signal(), so the two never touch it at once.
        s->counter += 1; // plain int: the events alone order the two threads
        s->pong.signal();
    }
}

} // namespace

TEST(SyncEvent, TwoThreadsHandOverTenThousandTimes)
{
    ThreadTestPingPong state;
    Qv::Thread other;
    ASSERT_TRUE(other.create(threadTestPongSide, &state));
    // Both sides add 1 per round, so 10000 rounds give 20000. A lost signal would leave both
    // threads waiting.
    for (int i = 0; i < state.rounds; ++i) {
        state.counter += 1;
        state.ping.signal();
        state.pong.wait();
    }
    other.join();
    EXPECT_EQ(state.counter, 20000);
}
