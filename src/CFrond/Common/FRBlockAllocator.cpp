#include "CFrond/Common/FRBlockAllocator.h"

#include <cstring>
#include <new>

#include "base/syserror.h"

namespace {

// The bytes of a piece of n characters of the given width, with room for a
// terminator when asked; a size beyond 32 bits is a caller error.
unsigned frPieceBytes(unsigned n, unsigned width, bool terminate)
{
    const Qv::u64 bytes = (Qv::u64(n) + (terminate ? 1 : 0)) * width;
    Qv::fatalUnless(bytes <= 0xFFFFFFF0u, "block allocator request too large");
    return static_cast<unsigned>(bytes);
}

} // namespace

FRBlockAllocator::FRBlockAllocator(unsigned blockSize, bool terminate, bool unused)
    : m_Terminate(terminate), m_CurrentBlock(nullptr), m_Used(0), m_BlockSize(blockSize), m_NumAllocations(0),
      m_TotalBlockBytes(0), m_TotalRequested(0), m_RoundingLoss(0), m_Unused(unused)
{
}

FRBlockAllocator::~FRBlockAllocator()
{
    DeleteAll();
}

char* FRBlockAllocator::NewBlock(unsigned bytes)
{
    return static_cast<char*>(::operator new(bytes > 0 ? bytes : 1, std::align_val_t(kAlignment)));
}

void* FRBlockAllocator::AllocateMemory(unsigned n)
{
    // Only requests that fit a block use the rounded size, so it fits 32 bits
    // whenever it is used.
    const Qv::u64 rounded64 = (Qv::u64(n) + 15) & ~Qv::u64(15);
    const unsigned rounded = static_cast<unsigned>(rounded64);
    char* piece;
    if (n > m_BlockSize) {
        // Too large for any block: a block of its own, kept in the list; the
        // current block stays open for the requests that follow.
        piece = NewBlock(n);
        m_Blocks.add(piece);
        m_TotalBlockBytes += n;
    } else if (m_CurrentBlock && Qv::u64(m_Used) + n <= m_BlockSize) {
        piece = m_CurrentBlock + m_Used;
        m_Used += rounded;
    } else {
        piece = NewBlock(m_BlockSize);
        m_Blocks.add(piece);
        m_CurrentBlock = piece;
        m_TotalBlockBytes += m_BlockSize;
        m_Used = rounded;
    }
    ++m_NumAllocations;
    m_TotalRequested += n;
    m_RoundingLoss += static_cast<unsigned>(rounded64 - n);
    return piece;
}

FRStr FRBlockAllocator::Allocate(const char* text, unsigned n)
{
    char* piece = static_cast<char*>(AllocateMemory(frPieceBytes(n, 1, m_Terminate)));
    if (text && n > 0)
        std::memcpy(piece, text, n);
    if (m_Terminate)
        piece[n] = 0;
    FRStr result;
    result.Attach(piece, n);
    return result;
}

FRUcs2 FRBlockAllocator::AllocateUcs2(const unsigned short* text, unsigned n)
{
    FRUcs2 result;
    if (!text)
        return result;
    unsigned short* piece = static_cast<unsigned short*>(AllocateMemory(frPieceBytes(n, 2, m_Terminate)));
    if (n > 0)
        std::memcpy(piece, text, 2 * std::size_t(n));
    if (m_Terminate)
        piece[n] = 0;
    result.Attach(piece, n);
    return result;
}

FRUcs2 FRBlockAllocator::AllocateUcs2(const char* text, unsigned n)
{
    FRUcs2 result;
    if (!text)
        return result;
    unsigned short* piece = static_cast<unsigned short*>(AllocateMemory(frPieceBytes(n, 2, m_Terminate)));
    for (unsigned i = 0; i < n; ++i)
        piece[i] = static_cast<unsigned char>(text[i]);
    if (m_Terminate)
        piece[n] = 0;
    result.Attach(piece, n);
    return result;
}

void FRBlockAllocator::DeleteAll()
{
    for (char* block : m_Blocks)
        ::operator delete(block, std::align_val_t(kAlignment));
    m_Blocks.removeAll();
    m_CurrentBlock = nullptr;
    m_Used = 0;
    m_NumAllocations = 0;
    m_TotalBlockBytes = 0;
    m_TotalRequested = 0;
    m_RoundingLoss = 0;
}

void FRBlockAllocator::Shutdown()
{
    DeleteAll();
    m_Blocks.destroy();
}

FRBlockAllocator& FRBlockAllocator::GetGlobalAllocator()
{
    static FRBlockAllocator allocator(kDefaultBlockSize, true, false);
    return allocator;
}
