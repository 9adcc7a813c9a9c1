/*
 * Checks reference counting through PPtr and RCOReference handles over small probe classes. Most
 * probes report their own destruction through a pointer to a counter that the test owns, so a test
 * can read how many objects are gone after the last handle lets go. The tests cover plain release,
 * replacing a handle's target, conversion to a base and a virtual counted base, and end with four
 * threads sharing handles.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Process/PlatformLib/ReferenceCountedObject.h"

using PlatformLib::PPtr;
using PlatformLib::RCOReference;

namespace {

// The counter is held by pointer because it is read after the probe has been destroyed. The child
// handle lets one probe own another, so deleting the parent also drops a reference to the child.
struct RefProbe : public PlatformLib::ReferenceCountedObject {
    explicit RefProbe(int* deletions) : m_deletions(deletions) {}
    ~RefProbe() override { ++*m_deletions; }
    int* m_deletions;
    PPtr<RefProbe> m_child;
};

struct RefProbeDerived : public RefProbe {
    using RefProbe::RefProbe;
};

// A process-like class whose count is a virtual base shared by two bases.
struct RefVirtualA : public virtual PlatformLib::ReferenceCountedObject {};
struct RefVirtualB : public virtual PlatformLib::ReferenceCountedObject {};
// Both bases derive virtually from the counted class, so the object has a single count whichever
// base a handle points to.
struct RefDiamond : public RefVirtualA, public RefVirtualB {
    explicit RefDiamond(int* deletions) : m_deletions(deletions) {}
    ~RefDiamond() override { ++*m_deletions; }
    int* m_deletions;
};

// Here the last release calls OnFree, which only counts, so an instance may live on the stack.
struct StaticCounted : public PlatformLib::StaticReferenceCountedObject {
    int frees = 0;
    void OnFree() override { ++frees; }
};

} // namespace

TEST(PlatformRefCount, NewObjectCountsFromZeroAndLastReleaseDeletes)
{
    int deletions = 0;
    RefProbe* probe = new RefProbe(&deletions);
    EXPECT_EQ(probe->GetRefCount(), 0);
    {
        PPtr<RefProbe> ref(probe);
        EXPECT_EQ(probe->GetRefCount(), 1);
        PPtr<RefProbe> copy(ref);
        RCOReference<RefProbe> third(copy);
        // Both handle types share the count kept in the object: ref, copy and third make 3.
        EXPECT_EQ(probe->GetRefCount(), 3);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(PlatformRefCount, StaticObjectSurvivesItsLastReference)
{
    StaticCounted object;
    {
        PPtr<StaticCounted> ref(&object);
        EXPECT_EQ(object.GetRefCount(), 1);
    }
    EXPECT_EQ(object.GetRefCount(), 0);
    EXPECT_EQ(object.frees, 1);
}

TEST(PlatformRefCount, SetKeepsOrderOfTakeAndRelease)
{
    int deletions = 0;
    PPtr<RefProbe> a(new RefProbe(&deletions));
    RefProbe* raw = a;
    // Setting a handle to the object it already holds must take the new reference before releasing
    // the old one. Released first, the count would go from 1 to 0 and the probe would be deleted
    // while still needed.
    a.Set(raw);
    a = raw;
    EXPECT_EQ(raw->GetRefCount(), 1);

    // B lives only through A; moving the reference from A to B keeps B.
    a->m_child = new RefProbe(&deletions);
    RefProbe* b = a->m_child;
    EXPECT_EQ(b->GetRefCount(), 1);
    // B goes from 1 to 2 when the handle takes it, then A is released, and its destructor drops
    // m_child, bringing B back to 1.
    a.Set(b);
    EXPECT_EQ(deletions, 1); // A is gone
    EXPECT_EQ(b->GetRefCount(), 1);
    a = nullptr;
    EXPECT_EQ(deletions, 2);
}

TEST(PlatformRefCount, ConvertingAndMovingReferences)
{
    int deletions = 0;
    PPtr<RefProbeDerived> derived(new RefProbeDerived(&deletions));
    PPtr<RefProbe> base(derived);
    RCOReference<RefProbe> viaRco;
    viaRco = derived;
    EXPECT_EQ(derived->GetRefCount(), 3);
    // The cast does what std::move does. Ownership passes from base to moved, so the count stays
    // at 3 and base is left null.
    PPtr<RefProbe> moved(static_cast<PPtr<RefProbe>&&>(base));
    EXPECT_EQ(base.Get(), nullptr);
    EXPECT_EQ(derived->GetRefCount(), 3);
    moved = nullptr;
    viaRco = nullptr;
    derived = nullptr;
    EXPECT_EQ(deletions, 1);

    // A reference to an object with a virtual counted base.
    PPtr<RefVirtualA> diamond(new RefDiamond(&deletions));
    // The downcast is needed because the two bases are unrelated types; from RefDiamond the
    // pointer converts implicitly to RefVirtualB.
    PPtr<RefVirtualB> other(static_cast<RefDiamond*>(diamond.Get()));
    EXPECT_EQ(diamond->GetRefCount(), 2);
    diamond = nullptr;
    other = nullptr;
    EXPECT_EQ(deletions, 2);
}

TEST(PlatformRefCount, StaticAddRefAndRemoveRefIgnoreNull)
{
    PPtr<RefProbe>::AddRef(nullptr);
    PPtr<RefProbe>::RemoveRef(nullptr);
    int deletions = 0;
    RefProbe* probe = new RefProbe(&deletions);
    PPtr<RefProbe>::AddRef(probe);
    EXPECT_EQ(probe->GetRefCount(), 1);
    PPtr<RefProbe>::RemoveRef(probe);
    EXPECT_EQ(deletions, 1);
}

// Four threads take and drop references to shared objects at once; every
// object is deleted exactly once, by whichever thread drops the last one.
TEST(PlatformRefCount, FourThreadsShareReferences)
{
    constexpr int kObjects = 64;
    constexpr int kRounds = 2000;
    std::atomic<int> deletions{0};
    struct Shared : public PlatformLib::ReferenceCountedObject {
        explicit Shared(std::atomic<int>* d) : m_d(d) {}
        ~Shared() override { m_d->fetch_add(1); }
        std::atomic<int>* m_d;
    };
    std::vector<RCOReference<Shared>> objects;
    for (int i = 0; i < kObjects; ++i)
        objects.push_back(RCOReference<Shared>(new Shared(&deletions)));

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&objects, t] {
            for (int round = 0; round < kRounds; ++round) {
                PPtr<Shared> held(objects[(round + t) % kObjects]);
                PPtr<Shared> copy = held;
                copy.Set(objects[(round * 7 + t) % kObjects]);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (auto& object : objects)
        EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(deletions.load(), 0);

    // The last references go on four threads at once.
    std::vector<std::vector<RCOReference<Shared>>> slices(4);
    // Every slice holds every object, so once the original vector is cleared each count is 4, one
    // per thread.
    for (int i = 0; i < kObjects; ++i)
        for (int t = 0; t < 4; ++t)
            slices[t].push_back(objects[i]);
    objects.clear();
    threads.clear();
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&slices, t] { slices[t].clear(); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(deletions.load(), kObjects);
}
