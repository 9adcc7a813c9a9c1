#pragma once
// Allocation policies of the engine containers, and the raw allocator interface
// that texture and pixel loaders accept (null meaning plain array new).
#include <cstddef>
#include <new>

#include "base/qvtypes.h"

namespace Qv {

// Raw storage for n elements of T (not constructed), released with free.
struct DefaultMemoryAllocator {
    template<class T>
    static T* allocate(s32 n)
    {
        const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(n > 0 ? n : 0);
        if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            return static_cast<T*>(::operator new[](bytes, std::align_val_t(alignof(T))));
        else
            return static_cast<T*>(::operator new[](bytes));
    }

    template<class T>
    static void free(T* p)
    {
        if (!p)
            return;
        if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            ::operator delete[](static_cast<void*>(p), std::align_val_t(alignof(T)));
        else
            ::operator delete[](static_cast<void*>(p));
    }
};

// An allocator object passed by pointer; callers pass null for plain array new.
class VMemoryAllocator_Raw {
public:
    virtual ~VMemoryAllocator_Raw() = default;
    virtual void* allocate(std::size_t bytes) = 0;
    virtual void free(void* p) = 0;

    // Allocates through the allocator, or with plain array new when it is null.
    static void* allocateWith(VMemoryAllocator_Raw* allocator, std::size_t bytes)
    {
        return allocator ? allocator->allocate(bytes) : static_cast<void*>(new u8[bytes]);
    }
    static void freeWith(VMemoryAllocator_Raw* allocator, void* p)
    {
        if (allocator)
            allocator->free(p);
        else
            delete[] static_cast<u8*>(p);
    }
};

} // namespace Qv
