/*
 * Serves small pieces by moving an offset through the newest block and chains a new block when a
 * piece does not fit. m_Head starts the chain, m_Current is its last block and m_Used belongs to
 * that block alone, so the tail left in an earlier block is not used again. After destroy the
 * allocator is empty and can be used anew.
 */
#include "Process/PlatformLib/BlockAllocator.h"

#include <cstring>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ZZ_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define ZZ_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define ZZ_POISON(address, size) ((void)(address), (void)(size))
#define ZZ_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

BlockObstackAllocator gameAllocator;

namespace {

Qv::u8* nextOf(Qv::u8* block)
{
    Qv::u8* next;
    // The link lies in raw bytes, so it is copied instead of read through a cast pointer.
    std::memcpy(&next, block, sizeof(next));
    return next;
}

void setNext(Qv::u8* block, Qv::u8* next)
{
    std::memcpy(block, &next, sizeof(next));
}

} // namespace

BlockObstackAllocator::~BlockObstackAllocator()
{
    destroy();
}

void* BlockObstackAllocator::allocate(int size)
{
    if (size < 0)
        size = 0;
    if (size > kLargeThreshold) {
        Qv::u8* piece = new Qv::u8[size_t(size)];
        m_Large.add(piece);
        return piece;
    }
    int alignment = 1;
    // With m_Used at 21, a piece of 5 bytes gets alignment 8, starts at 24 and leaves m_Used at
    // 29.
    while (alignment < size && alignment < 16)
        alignment <<= 1;
    const int offset = (m_Used + alignment - 1) & ~(alignment - 1);
    Qv::u8* piece;
    if (m_Current && offset + size <= kBlockSize) {
        piece = m_Current + offset;
        m_Used = offset + size;
    } else {
        Qv::u8* block = new Qv::u8[kBlockSize];
        setNext(block, nullptr);
        ZZ_POISON(block + kLinkSize, kBlockSize - kLinkSize);
        if (m_Current)
            setNext(m_Current, block);
        else
            m_Head = block;
        m_Current = block;
        piece = block + kLinkSize;
        m_Used = kLinkSize + size;
    }
    ZZ_UNPOISON(piece, size);
    return piece;
}

void BlockObstackAllocator::destroy()
{
    Qv::u8* block = m_Head;
    while (block) {
        Qv::u8* next = block == m_Current ? nullptr : nextOf(block);
        // The poison must be lifted before the block returns to the heap, link slot and padding
        // included.
        ZZ_UNPOISON(block, kBlockSize);
        delete[] block;
        block = next;
    }
    m_Head = nullptr;
    m_Current = nullptr;
    m_Used = 0;
    for (Qv::u8* piece : m_Large)
        delete[] piece;
    m_Large.removeAll();
}

void BlockObstackAllocator::swap(BlockObstackAllocator& other)
{
    std::swap(m_Head, other.m_Head);
    std::swap(m_Current, other.m_Current);
    std::swap(m_Used, other.m_Used);
    std::swap(m_Large, other.m_Large);
}

Qv::s32 BlockObstackAllocator::getBlockCount() const
{
    Qv::s32 count = 0;
    for (Qv::u8* block = m_Head; block; block = block == m_Current ? nullptr : nextOf(block))
        ++count;
    return count;
}
