/*
 * Hands out separate heap blocks and remembers each pointer, so that destroy can free them
 * together.
 */
#include "Standins/BlockObstackAllocator.h"

BlockObstackAllocator gameAllocator;

BlockObstackAllocator::~BlockObstackAllocator()
{
    destroy();
}

void* BlockObstackAllocator::allocate(int size)
{
    Qv::u8* piece = new Qv::u8[size > 0 ? size_t(size) : 1u];
    m_pieces.add(piece);
    return piece;
}

void BlockObstackAllocator::destroy()
{
    for (Qv::u8* piece : m_pieces)
        delete[] piece;
    // Emptying the list keeps a later destroy, such as the destructor's, from deleting the same
    // pieces twice.
    m_pieces.removeAll();
}
