/*
 * Recycles heap blocks through a free list used as a stack, with each operation on the list or the
 * count under the pool's mutex. The list's capacity is kept ahead of the blocks made, so returning
 * one needs no allocation.
 */
#include "CFrond/Common/Memory/ObjectPool.h"

#include <new>

#include "base/syserror.h"

ObjectPool::ObjectPool(int objectSize, int initialCapacity) : m_ObjectSize(objectSize), m_Count(0)
{
    if (initialCapacity > 0)
        m_FreeList.reserve(initialCapacity);
}

ObjectPool::~ObjectPool()
{
    // Nothing can hand the free blocks out any more.
    Shutdown();
}

// A reused block is handed out without looking at size, so callers of one pool must all ask for
// the same size.
void* ObjectPool::Alloc(int size)
{
    Qv::fatalUnless(size >= 0, "object pool: negative size");
    Qv::MutexLock lock(m_Mutex);
    // Counted first, so the capacity test includes the block about to be made: with capacity 16,
    // the 17th block in use reserves 34.
    ++m_Count;
    if (m_FreeList.getCount() > 0) {
        void* block = m_FreeList.last();
        m_FreeList.chop(m_FreeList.getCount() - 1);
        return block;
    }
    // The free list grows with the blocks made, here where a block is made
    // anyway: freeing never allocates.
    if (m_FreeList.getCapacity() < m_Count)
        m_FreeList.reserve(2 * m_Count);
    return ::operator new(static_cast<std::size_t>(size));
}

void ObjectPool::Free(void* block)
{
    if (!block)
        return;
    Qv::MutexLock lock(m_Mutex);
    m_FreeList.add(block);
    --m_Count;
}

void ObjectPool::Stock(int blocks)
{
    if (blocks <= 0)
        return;
    Qv::MutexLock lock(m_Mutex);
    // Blocks in use, free and new together, as all of them may lie in the list at once.
    const Qv::s32 made = m_Count + m_FreeList.getCount() + blocks;
    if (m_FreeList.getCapacity() < made)
        m_FreeList.reserve(made);
    for (int i = 0; i < blocks; ++i)
        m_FreeList.add(::operator new(static_cast<std::size_t>(m_ObjectSize)));
}

void ObjectPool::Shutdown()
{
    Qv::MutexLock lock(m_Mutex);
    for (void* block : m_FreeList)
        ::operator delete(block);
    m_FreeList.destroy();
    m_Count = 0;
}

Qv::s32 ObjectPool::GetCount()
{
    Qv::MutexLock lock(m_Mutex);
    return m_Count;
}

Qv::s32 ObjectPool::GetFreeCount()
{
    Qv::MutexLock lock(m_Mutex);
    return m_FreeList.getCount();
}
