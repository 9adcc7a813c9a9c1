#pragma once
// Per-class pools of equal-sized blocks for objects that are created and
// destroyed at a high rate. Freed blocks are kept and handed out again last
// in, first out. Each pool has a mutex of its own: some pools are shared
// with worker threads.
#include <cstddef>

#include "CFrond/Common/Memory/Shutdownable.h"
#include "base/dynamicarray.h"
#include "base/mutex.h"
#include "base/qvtypes.h"

class ObjectPool : public Shutdownable {
public:
    // Registers with the shutdown list and reserves room for initialCapacity
    // free blocks.
    ObjectPool(int objectSize, int initialCapacity);
    // Releases the free blocks and the list; blocks still in use are not
    // affected.
    ~ObjectPool() override;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // The most recently freed block, or a new heap block of size bytes. A
    // negative size is fatal.
    void* Alloc(int size);
    // Keeps the block for reuse; never allocates.
    void Free(void* block);
    // Makes that many blocks at once and keeps them free, for objects that
    // are expected to be alive together later: a table's loading stocks the
    // pools its display's messages take from while it plays.
    void Stock(int blocks);
    // Releases every free block and the list's storage; count 0. The pool can
    // be used again afterwards.
    void Shutdown() override;

    int GetObjectSize() const { return m_ObjectSize; }
    // Blocks handed out and not yet returned.
    Qv::s32 GetCount();
    Qv::s32 GetFreeCount();

private:
    Qv::Mutex m_Mutex;
    Qv::DynamicArray<void*> m_FreeList;
    Qv::s32 m_ObjectSize;
    Qv::s32 m_Count;
};

// The base that routes new and delete of a class T to the pool of T:
//   class Msg : public Base, public PooledObject<Msg> { ... };
// Only objects of exactly sizeof(T) use the pool; a derived class of another
// size that inherits these operators goes to the heap, so that the blocks of
// one pool are all of one size.
template<class T>
class PooledObject {
public:
    // The pool of T, made on first use and kept until the process ends.
    static ObjectPool& GetObjectPool()
    {
        static ObjectPool* pool = new ObjectPool(static_cast<int>(sizeof(T)), 16);
        return *pool;
    }

    static void* operator new(std::size_t size)
    {
        if (size == sizeof(T))
            return GetObjectPool().Alloc(static_cast<int>(size));
        return ::operator new(size);
    }
    static void operator delete(void* block, std::size_t size)
    {
        if (!block)
            return;
        if (size == sizeof(T))
            GetObjectPool().Free(block);
        else
            ::operator delete(block);
    }

    // Releases the pool's free blocks (for registration with the global
    // memory holder manager).
    static void CleanupGlobalMemory() { GetObjectPool().Shutdown(); }
};
