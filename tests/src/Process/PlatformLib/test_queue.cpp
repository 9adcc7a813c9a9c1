/*
 * Checks a growing ring queue against plain expected sequences, then the locks and the event that
 * threads meet on. Most queue tests run on one thread and watch the order of values, the head and
 * tail numbers, growth and wrapped contents, while a later one has a producer thread push as the
 * test pops. Expected contents are read by draining, which leaves the queue empty for the next
 * step. Objects that count their deletions show when queued references are let go.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Process/PlatformLib/Lock.h"
#include "Process/PlatformLib/Queue.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "Process/PlatformLib/ThreadEvent.h"

using PlatformLib::NoLock;
using PlatformLib::PLock;
using PlatformLib::QueueBase;

namespace {

// Empties the queue it is given; a false Pop marks the end.
template<class Q>
std::vector<int> queueDrain(Q& queue)
{
    std::vector<int> out;
    int value = 0;
    while (queue.Pop(value))
        out.push_back(value);
    return out;
}

// The counter is not owned and must outlive every item, those still queued included.
struct QueueRefItem : public PlatformLib::ReferenceCountedObject {
    explicit QueueRefItem(int* deletions) : m_deletions(deletions) {}
    ~QueueRefItem() override { ++*m_deletions; }
    int* m_deletions;
};

} // namespace

TEST(PlatformQueue, GrowsOnSeventeenthPushAndKeepsOrder)
{
    QueueBase<int, NoLock> queue(16);
    for (int i = 0; i < 16; ++i)
        queue.Push(i);
    EXPECT_EQ(queue.GetCapacity(), 16);
    queue.Push(16);
    EXPECT_EQ(queue.GetCapacity(), 32);
    std::vector<int> expected;
    for (int i = 0; i <= 16; ++i)
        expected.push_back(i);
    EXPECT_EQ(queueDrain(queue), expected);
}

// Pops that carry the head past the capacity, then growth while wrapped:
// with capacity 4, a b c d, pop, e, pop x4, then f g h i j.
TEST(PlatformQueue, KeepsPushOrderAfterHeadIsLowered)
{
    QueueBase<int, NoLock> queue(4);
    for (int v : {1, 2, 3, 4})
        queue.Push(v);
    int out = 0;
    ASSERT_TRUE(queue.Pop(out));
    EXPECT_EQ(out, 1);
    queue.Push(5);
    EXPECT_EQ(queueDrain(queue), (std::vector<int>{2, 3, 4, 5}));
    // Head and tail are both inclusive, so on the empty queue here the tail is one below the head.
    EXPECT_EQ(queue.GetTail() - queue.GetHead() + 1, queue.GetCount());
    for (int v : {6, 7, 8, 9, 10})
        queue.Push(v);
    EXPECT_EQ(queue.GetCapacity(), 8);
    EXPECT_EQ(queueDrain(queue), (std::vector<int>{6, 7, 8, 9, 10}));

    // A long mixed run against a plain model.
    std::vector<int> model;
    size_t front = 0;
    int next = 100;
    // Pushes per round cycle through 0, 2, 4, 1, 3 and pops through 0, 3, 2, 1. Round 1 pushes
    // twice and pops three times, so the empty case comes up early; with 2 against 1.5 on average
    // the queue then grows.
    for (int round = 0; round < 500; ++round) {
        const int pushes = (round * 7) % 5;
        for (int p = 0; p < pushes; ++p) {
            queue.Push(next);
            model.push_back(next++);
        }
        const int pops = (round * 3) % 4;
        for (int p = 0; p < pops; ++p) {
            int value = -1;
            const bool got = queue.Pop(value);
            ASSERT_EQ(got, front < model.size());
            if (got) {
                ASSERT_EQ(value, model[front++]);
            }
        }
        ASSERT_EQ(queue.GetTail() - queue.GetHead() + 1, queue.GetCount());
        // The head must not climb with the number of pops, however long the queue is in use.
        ASSERT_LE(queue.GetHead(), queue.GetCapacity());
    }
}

TEST(PlatformQueue, EmptyPopAndPeekLeaveOutUnchanged)
{
    QueueBase<int, NoLock> queue(2);
    int out = 42;
    EXPECT_FALSE(queue.Pop(out));
    EXPECT_FALSE(queue.Peek(out));
    EXPECT_FALSE(queue.Pop());
    EXPECT_EQ(out, 42);
    queue.Push(7);
    EXPECT_TRUE(queue.Peek(out));
    EXPECT_EQ(out, 7);
    EXPECT_EQ(queue.GetCount(), 1);
    EXPECT_TRUE(queue.Pop());
    EXPECT_TRUE(queue.IsEmpty());

    // A queue created without capacity grows on its first push.
    QueueBase<int, NoLock> none(0);
    // Doubling alone would leave a capacity of 0 at 0, so growth needs a first step of its own.
    none.Push(3);
    EXPECT_EQ(queueDrain(none), std::vector<int>{3});
}

TEST(PlatformQueue, IteratorWalksHeadToTailAndBack)
{
    QueueBase<int, NoLock> queue(4);
    QueueBase<int, NoLock>::Iterator empty(&queue);
    EXPECT_FALSE(empty.First());
    EXPECT_FALSE(empty.Last());

    for (int v : {1, 2, 3, 4})
        queue.Push(v);
    queue.Pop();
    queue.Pop();
    for (int v : {5, 6})
        queue.Push(v); // wrapped around: slots 0 and 1

    QueueBase<int, NoLock>::Iterator it(&queue);
    std::vector<int> forward;
    // Next past the tail makes the iterator invalid, which ends the loop. Last can still set it on
    // an element again afterwards.
    for (bool ok = it.First(); ok && it.IsValid(); it.Next())
        forward.push_back(it.GetValue());
    EXPECT_EQ(forward, (std::vector<int>{3, 4, 5, 6}));
    EXPECT_FALSE(it.Next()); // beyond the tail

    std::vector<int> backward;
    ASSERT_TRUE(it.Last());
    backward.push_back(it.GetValue());
    while (it.Prev())
        backward.push_back(it.GetValue());
    EXPECT_EQ(backward, (std::vector<int>{6, 5, 4, 3}));
}

TEST(PlatformQueue, CopyAndReferenceElements)
{
    QueueBase<int, NoLock> queue(4);
    for (int v : {1, 2, 3, 4, 5})
        queue.Push(v);
    queue.Pop();
    // The copy takes over the head and tail numbers instead of counting from 0 again, and draining
    // it leaves the original whole.
    QueueBase<int, NoLock> copy(queue);
    EXPECT_EQ(copy.GetHead(), queue.GetHead());
    EXPECT_EQ(copy.GetTail(), queue.GetTail());
    EXPECT_EQ(queueDrain(copy), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(queueDrain(queue), (std::vector<int>{2, 3, 4, 5}));

    // Queued references hold their objects; popping and destroying release them.
    int deletions = 0;
    {
        // Five pushes into a capacity of 2 force growth. No deletion by then means that the
        // references survived the move to larger storage.
        QueueBase<PlatformLib::RCOReference<QueueRefItem>, PLock> refs(2);
        for (int i = 0; i < 5; ++i)
            refs.Push(PlatformLib::RCOReference<QueueRefItem>(new QueueRefItem(&deletions)));
        EXPECT_EQ(deletions, 0);
        PlatformLib::RCOReference<QueueRefItem> out;
        ASSERT_TRUE(refs.Pop(out));
        // A count of 1 means that the popped slot let go of its reference at once, rather than
        // holding the object until the slot is used again.
        EXPECT_EQ(out->GetRefCount(), 1);
        out = nullptr;
        EXPECT_EQ(deletions, 1);
        refs.Pop();
        EXPECT_EQ(deletions, 2);
    }
    // Two were popped and three were still queued when refs went out of scope.
    EXPECT_EQ(deletions, 5);
}

TEST(PlatformQueue, LockedQueueCarriesValuesBetweenThreadsInOrder)
{
    QueueBase<int, PLock> queue(16);
    constexpr int kValues = 20000;
    std::thread producer([&queue] {
        for (int i = 0; i < kValues; ++i)
            queue.Push(i);
    });
    int expected = 0;
    while (expected < kValues) {
        int value = -1;
        // A failed Pop only means that the producer is behind, so the loop tries again.
        if (queue.Pop(value)) {
            ASSERT_EQ(value, expected);
            ++expected;
        }
    }
    producer.join();
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(PlatformLock, TryLockFailsWhileAnotherThreadHoldsIt)
{
    PLock lock;
    ASSERT_TRUE(lock.Lock(true));
    EXPECT_TRUE(lock.Lock(false)); // recursive on the holding thread
    // Two locks need two unlocks. This one undoes the inner, so the lock is still held when the
    // other thread tries.
    lock.Unlock();

    // Starts as true, so a false afterwards must come from the thread.
    bool otherGot = true;
    std::thread other([&] {
        otherGot = lock.Lock(false);
        if (otherGot)
            lock.Unlock();
    });
    other.join();
    EXPECT_FALSE(otherGot);
    lock.Unlock();

    std::thread again([&] {
        otherGot = lock.Lock(false);
        if (otherGot)
            lock.Unlock();
    });
    again.join();
    EXPECT_TRUE(otherGot);

    NoLock none;
    EXPECT_TRUE(none.Lock(false));
    none.Unlock();
}

TEST(PlatformThreadEvent, EarlySignalReleasesExactlyOneWait)
{
    PlatformLib::ThreadEvent event;
    event.Signal();
    event.Signal(); // no more than one signal is pending
    std::atomic<int> passed{0};
    std::thread waiter([&] {
        event.Wait();
        passed = 1;
        event.Wait();
        passed = 2;
    });
    // The first Wait must have used up the pending signal before the next Signal is sent. Sent too
    // early, the two would merge and the waiter would never finish.
    while (passed.load() < 1)
        std::this_thread::yield();
    // Gives the waiter time to get through the second Wait, should the two early signals have been
    // counted separately.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(passed.load(), 1);
    event.Signal();
    waiter.join();
    EXPECT_EQ(passed.load(), 2);
}
