/*
 * Hands out and takes back string buffers, using a recycled buffer, a fresh piece of an allocator
 * block or the heap, by size alone. Nothing in a buffer records its origin, so Free works out the
 * size class again from the two lengths that Alloc was given. The live count decides whether
 * cleanup may release the blocks.
 */
#include "CFrond/Common/FRStringPool.h"

#include "CFrond/Common/FRGlobalMemoryHolderManager.h"
#include "base/syserror.h"

namespace {

// Zeroed and large enough for any terminator.
alignas(16) char g_PoolEmptyBuffer[16] = {};

bool g_StringPoolCleanupRegistered = false;
const bool g_StringPoolCleanupRegistration =
    FRGlobalMemoryHolderManager::RegisterOnce(&FRStringPool::CleanupGlobalMemory, g_StringPoolCleanupRegistered);

} // namespace

FRStringPool::FRStringPool()
    : m_Allocator(FRBlockAllocator::kDefaultBlockSize, false, false), m_LiveCount(0), m_HeapCount(0)
{
}

FRStringPool::~FRStringPool() = default;

FRStringPool* FRStringPool::Get()
{
    // Never destroyed: strings are released until the very end of the process.
    static FRStringPool* pool = new FRStringPool();
    return pool;
}

int FRStringPool::GetSizeClass(unsigned byteLength, unsigned terminatorSize)
{
    // Widened to 64 bits so that a length near the unsigned maximum cannot wrap into a small
    // class. With a 1-byte terminator, 31 characters fit class 1 (32 bytes) and 32 need class 2.
    const Qv::u64 size = Qv::u64(byteLength) + terminatorSize;
    for (int c = 0; c < kClassCount; ++c) {
        if (size <= GetClassSize(c))
            return c;
    }
    return -1;
}

char* FRStringPool::Alloc(unsigned byteLength, unsigned terminatorSize)
{
    // Empty requests are not counted as live, which matches the early return in Free.
    if (byteLength == 0)
        return g_PoolEmptyBuffer;
    Qv::MutexLock lock(m_Mutex);
    ++m_LiveCount;
    const int sizeClass = GetSizeClass(byteLength, terminatorSize);
    if (sizeClass >= 0) {
        Qv::DynamicArray<char*>& freeList = m_FreeLists[sizeClass];
        if (freeList.getCount() > 0) {
            char* buffer = freeList.last();
            freeList.chop(freeList.getCount() - 1);
            return buffer;
        }
        return static_cast<char*>(m_Allocator.AllocateMemory(GetClassSize(sizeClass)));
    }
    const Qv::u64 size = Qv::u64(byteLength) + terminatorSize;
    Qv::fatalUnless(size <= 0x7FFFFFFFu, "string pool request too large");
    ++m_HeapCount;
    return new char[size];
}

void FRStringPool::Free(char* buffer, unsigned byteLength, unsigned terminatorSize)
{
    if (!buffer || byteLength == 0 || buffer == g_PoolEmptyBuffer)
        return;
    Qv::MutexLock lock(m_Mutex);
    --m_LiveCount;
    const int sizeClass = GetSizeClass(byteLength, terminatorSize);
    if (sizeClass >= 0) {
        m_FreeLists[sizeClass].add(buffer);
        return;
    }
    delete[] buffer;
    --m_HeapCount;
}

void FRStringPool::Shutdown()
{
    Qv::MutexLock lock(m_Mutex);
    // The free lists point into the allocator's blocks, so they are emptied along with them.
    for (Qv::DynamicArray<char*>& freeList : m_FreeLists)
        freeList.destroy();
    m_Allocator.Shutdown();
    m_LiveCount = 0;
    m_HeapCount = 0;
}

void FRStringPool::CleanupGlobalMemory()
{
    FRStringPool* pool = Get();
    // Held across the test and the shutdown, so no string can take a buffer in between; Shutdown
    // locks the same mutex again on this thread.
    Qv::MutexLock lock(pool->m_Mutex);
    if (pool->m_LiveCount == 0)
        pool->Shutdown();
}

Qv::s32 FRStringPool::GetLiveCount()
{
    Qv::MutexLock lock(m_Mutex);
    return m_LiveCount;
}

Qv::s32 FRStringPool::GetHeapCount()
{
    Qv::MutexLock lock(m_Mutex);
    return m_HeapCount;
}

Qv::s32 FRStringPool::GetFreeCount(int sizeClass)
{
    Qv::MutexLock lock(m_Mutex);
    return sizeClass >= 0 && sizeClass < kClassCount ? m_FreeLists[sizeClass].getCount() : 0;
}
