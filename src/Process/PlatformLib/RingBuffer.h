#pragma once
// A ring of fixed-size pages that hands out write buffers carved one after
// the other from the current page, for many short-lived buffers (network
// messages, telemetry records) without an allocation each.
//
// Every piece stays in the ring until nothing but the ring refers to it any
// more. Pieces go back oldest first, so one piece still in use holds back
// the pages of everything carved after it; a page whose pieces have all gone
// back returns to a small pool of free pages. A piece keeps its page alive
// by itself, so a buffer held past Clear stays valid.
//
// The ring counts the bytes of the pieces it has handed out and not yet
// taken back; a holder that keeps its pieces for long (the telemetry send
// queue) bounds itself by that count.
#include <deque>
#include <memory>
#include <vector>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Lock.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/qvtypes.h"

namespace PlatformLib {

class DynamicRingBufferBase {
public:
    // Page storage starts at this alignment; larger alignments are met by
    // skipping bytes.
    static constexpr int PageAlignment = 64;
    // Free pages kept for reuse; more go back to the heap.
    static constexpr int MaxPooledPages = 16;

    explicit DynamicRingBufferBase(int pageSize);
    ~DynamicRingBufferBase();
    DynamicRingBufferBase(const DynamicRingBufferBase&) = delete;
    DynamicRingBufferBase& operator=(const DynamicRingBufferBase&) = delete;

    // A write buffer of size bytes (capacity size, length 0) whose first
    // byte sits at a multiple of alignment (1 when alignment is below 1).
    // First returns the oldest pieces that nothing else refers to, stopping
    // at the first one still in use. A request larger than a page (or one
    // that the alignment would push past a fresh page) gets a buffer of its
    // own.
    RCOReference<WriteBuffer> GetBuffer(int size, int alignment);
    // Takes back the oldest pieces that nothing else refers to any more,
    // stopping at the first one still in use (GetBuffer does this first).
    void CollectGarbage();
    // Drops every piece and page; buffers still held elsewhere stay valid.
    void Clear();

    // The sizes of the pieces handed out and not yet taken back. Buffers
    // of their own (larger than a page) are not counted.
    Qv::u64 GetBytesInUse() const { return m_BytesInUse; }

    int GetPageSize() const { return m_PageSize; }
    // Pages in the ring (the current one included), free pages in the pool,
    // and pieces not yet returned.
    int GetPageCount() const { return int(m_Pages.size()); }
    int GetPooledPageCount() const { return int(m_FreePages.size()); }
    int GetPieceCount() const { return int(m_Pieces.size()); }

private:
    struct Page;
    struct Piece {
        RCOReference<WriteBuffer> buffer;
        Page* page;
        int size; // as handed out: a holder may grow the buffer off the page
    };

    // Storage of its own, outside the ring.
    static RCOReference<WriteBuffer> OwnBuffer(int size, int alignment);
    std::shared_ptr<Page> NewPage();

    int m_PageSize;
    int m_Offset; // next free byte of the current (last) page
    Qv::u64 m_BytesInUse;
    std::deque<Piece> m_Pieces;
    std::deque<std::shared_ptr<Page>> m_Pages;
    std::vector<std::shared_ptr<Page>> m_FreePages;
};

// The ring with a lock policy around its changes. Without a policy it has
// no lock of its own: its owner guards it (the telemetry lock does).
template<int PageSize, class L = NoLock>
class DynamicRingBuffer : public DynamicRingBufferBase {
public:
    DynamicRingBuffer() : DynamicRingBufferBase(PageSize) {}

    RCOReference<WriteBuffer> GetBuffer(int size, int alignment)
    {
        ScopedLock<L> lock(m_Lock);
        return DynamicRingBufferBase::GetBuffer(size, alignment);
    }
    void CollectGarbage()
    {
        ScopedLock<L> lock(m_Lock);
        DynamicRingBufferBase::CollectGarbage();
    }
    void Clear()
    {
        ScopedLock<L> lock(m_Lock);
        DynamicRingBufferBase::Clear();
    }

private:
    L m_Lock;
};

// Shared by several threads.
template<int PageSize>
using ThreadSafeDynamicRingBuffer = DynamicRingBuffer<PageSize, PLock>;
// Owned by one thread.
template<int PageSize>
using UnlockedDynamicRingBuffer = DynamicRingBuffer<PageSize, NoLock>;

} // namespace PlatformLib
