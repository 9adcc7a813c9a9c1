/*
 * Checks that memory pools hand freed blocks out again and keep their two counts right: blocks in
 * use and free blocks kept. Some tests drive an ObjectPool directly, others go through new and
 * delete of classes derived from PooledObject, which share one pool per class. Those class pools
 * outlive a test, so their tests compare with the count read at the start instead of with 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "CFrond/Common/Memory/ObjectPool.h"
#include "CFrond/Common/Memory/Shutdownable.h"

namespace {

struct PoolMsg : public PooledObject<PoolMsg> {
    int payload[6] = {};
};

// A polymorphic pooled class: deleting through the base returns the block.
struct PoolNodeBase {
    // The virtual destructor makes a delete through this base use the operator delete of the real
    // class, which gives the block back to its pool.
    virtual ~PoolNodeBase() = default;
};
struct PoolNode : public PoolNodeBase, public PooledObject<PoolNode> {
    explicit PoolNode(int v) : value(v) {}
    int value;
};

// A larger class that inherits the pooled operators keeps off the pool.
struct PoolNodeLarge : public PoolNode {
    PoolNodeLarge() : PoolNode(0) {}
    // Makes the object larger than the block size of the PoolNode pool, which it would otherwise
    // use through the inherited operators.
    char extra[64] = {};
};

struct PoolTwoThreads : public PooledObject<PoolTwoThreads> {
    long long value = 0;
};

} // namespace

TEST(FRObjectPoolTest, DeletedObjectAddressIsReused)
{
    ObjectPool& pool = PoolMsg::GetObjectPool();
    EXPECT_EQ(pool.GetObjectSize(), static_cast<int>(sizeof(PoolMsg)));
    const Qv::s32 count = pool.GetCount();

    PoolMsg* first = new PoolMsg();
    EXPECT_EQ(pool.GetCount(), count + 1);
    delete first;
    EXPECT_EQ(pool.GetCount(), count);
    PoolMsg* second = new PoolMsg();
    EXPECT_EQ(second, first);

    // A, B deleted in this order come back as B, A.
    PoolMsg* a = new PoolMsg();
    // Frees the first block while a is still in use, so b takes that block and the two are
    // distinct.
    delete second;
    PoolMsg* b = new PoolMsg();
    delete a;
    delete b;
    EXPECT_EQ(new PoolMsg(), b);
    PoolMsg* again = new PoolMsg();
    EXPECT_EQ(again, a);
    delete again;
    // The object made inside the expectation above lives at the address b holds, so this deletes
    // that object.
    delete b;
    EXPECT_EQ(pool.GetCount(), count);
}

TEST(FRObjectPoolTest, CountFollowsAllocAndFree)
{
    ObjectPool pool(24, 4);
    // The constructor alone registers the pool for shutdown.
    EXPECT_TRUE(ShutdownHandler::Contains(&pool));
    void* a = pool.Alloc(24);
    void* b = pool.Alloc(24);
    EXPECT_EQ(pool.GetCount(), 2);
    pool.Free(a);
    EXPECT_EQ(pool.GetCount(), 1);
    EXPECT_EQ(pool.GetFreeCount(), 1);
    void* c = pool.Alloc(24); // reused, still counted
    EXPECT_EQ(c, a);
    EXPECT_EQ(pool.GetCount(), 2);
    pool.Free(b);
    pool.Free(c);
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_EQ(pool.GetFreeCount(), 2);

    // After Shutdown the pool starts again with nothing kept.
    pool.Shutdown();
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_EQ(pool.GetFreeCount(), 0);
    void* fresh = pool.Alloc(24);
    EXPECT_EQ(pool.GetCount(), 1);
    pool.Free(fresh);
}

TEST(FRObjectPoolTest, StockedBlocksAreHandedOutBeforeNewOnes)
{
    ObjectPool pool(40, 1);
    void* held = pool.Alloc(40);
    pool.Stock(3);
    // Zero and negative amounts add nothing, so the free count stays at 3.
    pool.Stock(0);
    pool.Stock(-2);
    // Stocked blocks are free, not in use, so only the held one counts.
    EXPECT_EQ(pool.GetCount(), 1);
    EXPECT_EQ(pool.GetFreeCount(), 3);
    // The three stocked blocks come out, distinct and usable, then the
    // freed ones go back with the held one.
    void* blocks[3];
    for (void*& block : blocks) {
        block = pool.Alloc(40);
        std::memset(block, 0xA5, 40);
    }
    EXPECT_EQ(pool.GetFreeCount(), 0);
    EXPECT_EQ(pool.GetCount(), 4);
    EXPECT_NE(blocks[0], blocks[1]);
    EXPECT_NE(blocks[1], blocks[2]);
    EXPECT_NE(blocks[0], held);
    for (void* block : blocks)
        pool.Free(block);
    pool.Free(held);
    EXPECT_EQ(pool.GetCount(), 0);
    // The three stocked blocks and the held one.
    EXPECT_EQ(pool.GetFreeCount(), 4);
    pool.Shutdown();
    EXPECT_EQ(pool.GetFreeCount(), 0);
}

TEST(FRObjectPoolTest, PolymorphicAndDerivedObjects)
{
    ObjectPool& pool = PoolNode::GetObjectPool();
    const Qv::s32 count = pool.GetCount();
    PoolNodeBase* node = new PoolNode(5);
    EXPECT_EQ(pool.GetCount(), count + 1);
    delete node;
    EXPECT_EQ(pool.GetCount(), count);

    PoolNodeBase* large = new PoolNodeLarge();
    // The larger object came from elsewhere, so the count must not move, neither here nor after
    // its delete.
    EXPECT_EQ(pool.GetCount(), count);
    static_cast<PoolNodeLarge*>(large)->extra[63] = 1;
    delete large;
    EXPECT_EQ(pool.GetCount(), count);

    PoolNode::CleanupGlobalMemory();
    EXPECT_EQ(pool.GetFreeCount(), 0);
}

TEST(FRObjectPoolTest, TwoThreadsBalanceTheCount)
{
    ObjectPool& pool = PoolTwoThreads::GetObjectPool();
    const Qv::s32 count = pool.GetCount();
    auto worker = [] {
        std::vector<PoolTwoThreads*> held;
        for (int i = 0; i < 10000; ++i) {
            PoolTwoThreads* object = new PoolTwoThreads();
            object->value = i;
            held.push_back(object);
            // Each thread has at most 4 objects alive, so both together need no more than 8
            // blocks, which is the bound on the free count below. As 10000 is a multiple of 4, the
            // list is empty when the loop ends.
            if (held.size() == 4) {
                for (PoolTwoThreads* h : held)
                    delete h;
                held.clear();
            }
        }
        for (PoolTwoThreads* h : held)
            delete h;
    };
    std::thread first(worker);
    std::thread second(worker);
    first.join();
    second.join();
    // Read after both joins, when no thread changes the pool any more.
    EXPECT_EQ(pool.GetCount(), count);
    EXPECT_LE(pool.GetFreeCount(), 8);
}

TEST(FRObjectPoolDeathTest, NegativeSizeStops)
{
    // The statement runs in a child process that must die; the empty pattern accepts whatever it
    // prints.
    EXPECT_DEATH(
        {
            ObjectPool pool(8, 1);
            pool.Alloc(-1);
        },
        "");
}
