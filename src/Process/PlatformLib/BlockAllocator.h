#pragma once
// The game allocator: memory handed out piece by piece from blocks of
// 256 KiB, never freed one piece at a time; everything goes back at once
// with destroy. Pieces above 16 KiB get a heap block of their own. A piece is
// aligned to the smallest power of two not below its size, at most 16.
//
// Each block starts with the link to the next block of the chain, in a slot
// of max(sizeof(void*), 16) bytes so the first piece keeps its alignment. In
// the AddressSanitizer build the unused parts of each block (the padding
// between pieces, the free tail, blocks given back) are poisoned, so a write
// past a piece is reported as it would be for a heap block.
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

class BlockObstackAllocator {
public:
    static constexpr int kBlockSize = 262144;
    static constexpr int kLargeThreshold = 16384;
    static constexpr int kLinkSize = sizeof(void*) > 16 ? int(sizeof(void*)) : 16;

    BlockObstackAllocator() = default;
    // Gives back everything still held.
    ~BlockObstackAllocator();
    BlockObstackAllocator(const BlockObstackAllocator&) = delete;
    BlockObstackAllocator& operator=(const BlockObstackAllocator&) = delete;

    // Memory for size bytes (a size below 0 counts as 0).
    void* allocate(int size);
    // Nothing: the memory goes back with destroy.
    void free(void*) {}
    // Frees every block of the chain and every large piece.
    void destroy();
    // Exchanges what the two allocators hold.
    void swap(BlockObstackAllocator& other);

    // Blocks of the chain and large pieces held now.
    Qv::s32 getBlockCount() const;
    Qv::s32 getLargeCount() const { return m_Large.getCount(); }
    bool isEmpty() const { return !m_Head && m_Large.getCount() == 0; }
    // Bytes used of the current block (the link slot included).
    int getUsed() const { return m_Used; }

private:
    Qv::u8* m_Head = nullptr;
    Qv::u8* m_Current = nullptr;
    int m_Used = 0;
    Qv::DynamicArray<Qv::u8*> m_Large;
};

// The allocator of every dot-matrix object and its dot data; the main menu
// gives it all back.
extern BlockObstackAllocator gameAllocator;
