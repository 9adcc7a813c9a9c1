#pragma once
// The process-wide pool of the table logic's small string buffers: four size
// classes of 16, 32, 64 and 128 bytes carved from 64 KiB blocks and recycled
// last in, first out; larger buffers come from the heap. Every operation
// holds the pool's mutex, so strings may be made and dropped on any thread.
#include "CFrond/Common/FRBlockAllocator.h"
#include "CFrond/Common/Memory/Shutdownable.h"
#include "base/dynamicarray.h"
#include "base/mutex.h"
#include "base/qvtypes.h"

class FRStringPool : public Shutdownable {
public:
    enum { kClassCount = 4, kLargestClass = 128 };

    // The pool, created on first use.
    static FRStringPool* Get();

    // A buffer of at least byteLength + terminatorSize bytes; byteLength 0
    // gives the pool's shared empty buffer.
    char* Alloc(unsigned byteLength, unsigned terminatorSize);
    // Takes back a buffer from Alloc with the same two sizes.
    void Free(char* buffer, unsigned byteLength, unsigned terminatorSize);

    // Releases everything the pool holds: every pooled buffer, live or free,
    // becomes invalid. For the end of the process.
    void Shutdown() override;
    // Shuts the pool down when no string holds a pooled buffer; otherwise
    // keeps everything (strings may outlive the engines).
    static void CleanupGlobalMemory();

    // The size class (0 to 3) of a request, or -1 when it comes from the heap.
    static int GetSizeClass(unsigned byteLength, unsigned terminatorSize);
    static unsigned GetClassSize(int sizeClass) { return 16u << sizeClass; }

    Qv::s32 GetLiveCount();
    Qv::s32 GetHeapCount();
    Qv::s32 GetFreeCount(int sizeClass);

private:
    FRStringPool();
    ~FRStringPool() override;

    Qv::Mutex m_Mutex;
    FRBlockAllocator m_Allocator;
    Qv::DynamicArray<char*> m_FreeLists[kClassCount];
    Qv::s32 m_LiveCount;
    Qv::s32 m_HeapCount;
};
