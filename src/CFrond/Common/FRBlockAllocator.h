#pragma once
// A bump allocator over large blocks. Pieces are never freed one by one; all
// blocks go together. The engine carves its nodes and the texts that live as
// long as it from one of these.
#include "CFrond/Common/FRStr.h"
#include "CFrond/Common/Memory/Shutdownable.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

class FRBlockAllocator : public Shutdownable {
public:
    enum { kDefaultBlockSize = 65536, kAlignment = 16 };

    // terminate: whether Allocate and AllocateUcs2 reserve and write a
    // terminating zero character. The third argument is kept and not used.
    FRBlockAllocator(unsigned blockSize, bool terminate, bool unused = false);
    ~FRBlockAllocator() override;
    FRBlockAllocator(const FRBlockAllocator&) = delete;
    FRBlockAllocator& operator=(const FRBlockAllocator&) = delete;

    // n bytes of uninitialised memory, aligned to 16 bytes. A request larger
    // than the block size gets a block of its own.
    void* AllocateMemory(unsigned n);

    // A string borrowing a piece of n bytes (n + 1 when terminating), filled
    // from text when it is not null (a writable buffer otherwise).
    FRStr Allocate(const char* text, unsigned n);
    // A string borrowing a piece of n units (n + 1 when terminating); a null
    // text gives the empty string.
    FRUcs2 AllocateUcs2(const unsigned short* text, unsigned n);
    // The same with each byte widened to one unit (bytes taken as Latin-1).
    FRUcs2 AllocateUcs2(const char* text, unsigned n);

    // Releases every block; the list keeps its storage.
    void DeleteAll();
    // DeleteAll and releases the storage of the block list.
    void Shutdown() override;

    // The process-wide allocator (64 KiB blocks, terminating) for texts that
    // live as long as the process.
    static FRBlockAllocator& GetGlobalAllocator();

    unsigned GetBlockSize() const { return m_BlockSize; }
    bool IsTerminating() const { return m_Terminate; }
    Qv::s32 GetBlockCount() const { return m_Blocks.getCount(); }
    unsigned GetUsed() const { return m_Used; }
    unsigned GetAllocationCount() const { return m_NumAllocations; }
    unsigned GetTotalBlockBytes() const { return m_TotalBlockBytes; }
    unsigned GetTotalRequested() const { return m_TotalRequested; }
    unsigned GetRoundingLoss() const { return m_RoundingLoss; }

private:
    static char* NewBlock(unsigned bytes);

    bool m_Terminate;
    Qv::DynamicArray<char*> m_Blocks;
    char* m_CurrentBlock;
    unsigned m_Used;
    unsigned m_BlockSize;
    unsigned m_NumAllocations;
    unsigned m_TotalBlockBytes;
    unsigned m_TotalRequested;
    unsigned m_RoundingLoss;
    bool m_Unused;
};
