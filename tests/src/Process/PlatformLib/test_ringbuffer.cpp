// The ring of 64 KiB pages that network messages are carved from.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Process/PlatformLib/RingBuffer.h"

using PlatformLib::RCOReference;
using PlatformLib::ThreadSafeDynamicRingBuffer;
using PlatformLib::UnlockedDynamicRingBuffer;
using PlatformLib::WriteBuffer;

namespace {

using Ring = ThreadSafeDynamicRingBuffer<65536>;

bool Aligned(const WriteBuffer& b, int alignment)
{
    return uintptr_t(b.GetData()) % uintptr_t(alignment) == 0;
}

} // namespace

TEST(RingBuffer, PiecesFollowEachOtherInOnePageAtTheirAlignment)
{
    Ring ring;
    RCOReference<WriteBuffer> a = ring.GetBuffer(10, 4);
    RCOReference<WriteBuffer> b = ring.GetBuffer(7, 4);
    RCOReference<WriteBuffer> c = ring.GetBuffer(1, 16);
    RCOReference<WriteBuffer> d = ring.GetBuffer(3, 1);
    EXPECT_EQ(ring.GetPageCount(), 1);
    EXPECT_EQ(b->GetData(), a->GetData() + 12);
    EXPECT_EQ(c->GetData(), a->GetData() + 32);
    EXPECT_EQ(d->GetData(), c->GetData() + 1);
    for (auto& [buffer, alignment] : {std::pair{a, 4}, {b, 4}, {c, 16}, {d, 1}})
        EXPECT_TRUE(Aligned(*buffer, alignment));
    EXPECT_EQ(a->GetMaxLength(), 10);
    EXPECT_EQ(a->GetLength(), 0);
    EXPECT_EQ(a->GetWritePosition(), 0);
}

TEST(RingBuffer, AlignmentsHoldForEveryPieceSize)
{
    Ring ring;
    std::vector<RCOReference<WriteBuffer>> held;
    const int alignments[] = {1, 2, 4, 8, 16, 64, 128, 4096};
    for (int i = 0; i < 400; ++i) {
        const int alignment = alignments[i % 8];
        RCOReference<WriteBuffer> b = ring.GetBuffer(1 + (i * 37) % 3000, alignment);
        ASSERT_TRUE(Aligned(*b, alignment)) << i;
        held.push_back(b);
    }
    // 0 and negative alignments are taken as 1; a piece the size of a page fits a fresh one.
    EXPECT_NE(ring.GetBuffer(5, 0), nullptr);
    EXPECT_NE(ring.GetBuffer(5, -8), nullptr);
    RCOReference<WriteBuffer> whole = ring.GetBuffer(65536, 64);
    EXPECT_EQ(whole->GetMaxLength(), 65536);
}

TEST(RingBuffer, WritesStayInsideTheirPiece)
{
    Ring ring;
    RCOReference<WriteBuffer> a = ring.GetBuffer(8, 4);
    RCOReference<WriteBuffer> b = ring.GetBuffer(8, 4);
    b->Write(8, "BBBBBBBB");
    a->Write(8, "AAAAAAAA");
    EXPECT_EQ(std::memcmp(a->GetData(), "AAAAAAAA", 8), 0);
    EXPECT_EQ(std::memcmp(b->GetData(), "BBBBBBBB", 8), 0);
    // Writing past the piece moves that buffer to storage of its own and
    // leaves its neighbour alone.
    a->Write(4, "xxxx");
    EXPECT_EQ(a->GetLength(), 12);
    EXPECT_EQ(std::memcmp(b->GetData(), "BBBBBBBB", 8), 0);
}

TEST(RingBuffer, PiecesReturnOldestFirstAndStopAtOneInUse)
{
    Ring ring;
    // Three pages of 30,000-byte pieces (two to a page).
    std::vector<RCOReference<WriteBuffer>> pieces;
    for (int i = 0; i < 6; ++i)
        pieces.push_back(ring.GetBuffer(30000, 4));
    EXPECT_EQ(ring.GetPageCount(), 3);

    // The oldest piece is still held: nothing comes back, though later ones are free.
    for (int i = 1; i < 6; ++i)
        pieces[i] = nullptr;
    RCOReference<WriteBuffer> next = ring.GetBuffer(30000, 4);
    EXPECT_EQ(ring.GetPieceCount(), 7);
    EXPECT_EQ(ring.GetPageCount(), 4);
    EXPECT_EQ(ring.GetPooledPageCount(), 0);

    // Once it goes, everything before the held newest piece returns and its
    // pages go to the pool.
    pieces[0] = nullptr;
    RCOReference<WriteBuffer> after = ring.GetBuffer(100, 4);
    EXPECT_EQ(ring.GetPieceCount(), 2);
    EXPECT_EQ(ring.GetPageCount(), 1);
    EXPECT_EQ(ring.GetPooledPageCount(), 3);
    EXPECT_EQ(after->GetData(), next->GetData() + 30000);

    // All free: the current page starts over, and pooled pages are used again.
    next = nullptr;
    after = nullptr;
    RCOReference<WriteBuffer> again = ring.GetBuffer(60000, 4);
    RCOReference<WriteBuffer> another = ring.GetBuffer(60000, 4);
    EXPECT_EQ(ring.GetPageCount(), 2);
    EXPECT_EQ(ring.GetPooledPageCount(), 2);
}

TEST(RingBuffer, BytesInUseComeBackOldestFirst)
{
    // The variant without a lock of its own, as the telemetry client keeps it.
    PlatformLib::DynamicRingBuffer<65536> ring;
    RCOReference<WriteBuffer> a = ring.GetBuffer(10240, 1);
    RCOReference<WriteBuffer> b = ring.GetBuffer(10240, 1);
    RCOReference<WriteBuffer> c = ring.GetBuffer(70000, 1); // its own storage: not counted
    EXPECT_EQ(ring.GetBytesInUse(), 20480u);

    // The newer piece is free, the older still held: nothing comes back.
    b = nullptr;
    ring.CollectGarbage();
    EXPECT_EQ(ring.GetBytesInUse(), 20480u);

    // A holder growing its piece off the page still gives back what it took.
    a->Write(10240, std::string(10240, 'a').data());
    a->WriteUInt8(1);
    a = nullptr;
    ring.CollectGarbage();
    EXPECT_EQ(ring.GetBytesInUse(), 0u);
    EXPECT_EQ(ring.GetPieceCount(), 0);

    RCOReference<WriteBuffer> d = ring.GetBuffer(100, 1);
    EXPECT_EQ(ring.GetBytesInUse(), 100u);
    ring.Clear();
    EXPECT_EQ(ring.GetBytesInUse(), 0u);
}

TEST(RingBuffer, RequestAboveAPageGetsItsOwnBuffer)
{
    Ring ring;
    RCOReference<WriteBuffer> small = ring.GetBuffer(100, 4);
    RCOReference<WriteBuffer> big = ring.GetBuffer(65537, 16);
    EXPECT_EQ(big->GetMaxLength(), 65537);
    EXPECT_TRUE(Aligned(*big, 16));
    EXPECT_EQ(ring.GetPieceCount(), 1);
    EXPECT_EQ(ring.GetPageCount(), 1);
    std::memset(big->GetData(), 0x5A, 65537);
    // The next piece still follows the small one.
    RCOReference<WriteBuffer> next = ring.GetBuffer(4, 4);
    EXPECT_EQ(next->GetData(), small->GetData() + 100);
}

TEST(RingBuffer, BufferHeldPastClearStaysValid)
{
    RCOReference<WriteBuffer> kept;
    {
        UnlockedDynamicRingBuffer<4096> ring;
        kept = ring.GetBuffer(100, 8);
        ring.GetBuffer(200, 8);
        ring.Clear();
        EXPECT_EQ(ring.GetPageCount(), 0);
        EXPECT_EQ(ring.GetPieceCount(), 0);
        // The ring goes on after Clear with a new page.
        RCOReference<WriteBuffer> fresh = ring.GetBuffer(100, 8);
        EXPECT_NE(fresh->GetData(), kept->GetData());
    }
    kept->Write(100, std::string(100, 'k').data()); // ASan would see a freed page
    EXPECT_EQ(kept->GetData()[99], 'k');
}

TEST(RingBuffer, FourThreadsTakeBuffersAtOnce)
{
    Ring ring;
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&ring, &failures, t] {
            std::vector<RCOReference<WriteBuffer>> held;
            for (int i = 0; i < 2000; ++i) {
                const int size = 1 + (i * 131 + t * 17) % 5000;
                RCOReference<WriteBuffer> b = ring.GetBuffer(size, 4);
                std::memset(b->GetData(), t + 1, size_t(size));
                held.push_back(b);
                if (held.size() > 20) {
                    // Another thread's piece in the same place would have changed the bytes.
                    const RCOReference<WriteBuffer>& old = held.front();
                    for (int k = 0; k < old->GetMaxLength(); ++k)
                        if (old->GetData()[k] != char(t + 1)) {
                            ++failures[size_t(t)];
                            break;
                        }
                    held.erase(held.begin());
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(failures[size_t(t)], 0) << t;
}
