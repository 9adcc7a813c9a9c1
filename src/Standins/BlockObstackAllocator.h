#pragma once
// Stands in for the application's game allocator until the application shell
// has it: memory handed out piece by piece whose single frees do nothing; it
// all goes back at once with destroy. Every piece is a heap block of its own
// here, so the sanitizers know the bounds of each.
#include "base/dynamicarray.h"

class BlockObstackAllocator {
public:
    BlockObstackAllocator() = default;
    // Gives back everything still held.
    ~BlockObstackAllocator();
    BlockObstackAllocator(const BlockObstackAllocator&) = delete;
    BlockObstackAllocator& operator=(const BlockObstackAllocator&) = delete;

    // Memory for size bytes (a negative or zero size gets a block of one
    // byte), aligned for any object.
    void* allocate(int size);
    // Nothing: the memory goes back with destroy.
    void free(void*) {}
    // Frees every piece handed out so far.
    void destroy();

    // The pieces held now.
    Qv::s32 getPieceCount() const { return m_pieces.getCount(); }

private:
    Qv::DynamicArray<Qv::u8*> m_pieces;
};

// The allocator of every dot-matrix object and its dot data.
extern BlockObstackAllocator gameAllocator;
