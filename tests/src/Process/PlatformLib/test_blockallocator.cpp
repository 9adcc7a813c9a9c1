// The game allocator: block and large pieces, alignment, destroy, and the
// sanitizer's view of the pieces' bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "Process/PlatformLib/BlockAllocator.h"

namespace {

std::uintptr_t address(void* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}

// Doubles from 1 until the size is covered or 16 is reached: 3 gives 4, 5 gives 8, 300 gives 16.
// Sizes of 0 or less give 1, which makes the alignment check hold trivially.
int alignmentFor(int size)
{
    int a = 1;
    while (a < size && a < 16)
        a <<= 1;
    return a;
}

TEST(BlockAllocator, BlockPiecesUpToTheThresholdLargeOnesApart)
{
    BlockObstackAllocator allocator;
    EXPECT_TRUE(allocator.isEmpty());
    void* small = allocator.allocate(16384);
    EXPECT_EQ(allocator.getBlockCount(), 1);
    EXPECT_EQ(allocator.getLargeCount(), 0);
    // One byte over the threshold gets a piece of its own, leaving the block count and the used
    // count untouched.
    void* large = allocator.allocate(16385);
    EXPECT_EQ(allocator.getBlockCount(), 1);
    EXPECT_EQ(allocator.getLargeCount(), 1);
    std::memset(small, 1, 16384);
    std::memset(large, 2, 16385);
    // The link slot comes first; the used count follows the pieces.
    EXPECT_EQ(allocator.getUsed(), BlockObstackAllocator::kLinkSize + 16384);
    allocator.destroy();
    EXPECT_TRUE(allocator.isEmpty());
    // Back to 0, not to the link size, because no block is left to hold a link.
    EXPECT_EQ(allocator.getUsed(), 0);
    // Usable again after destroy.
    EXPECT_NE(allocator.allocate(8), nullptr);
    EXPECT_EQ(allocator.getBlockCount(), 1);
}

TEST(BlockAllocator, AlignmentsAtBlockStartsAndBetweenPieces)
{
    for (int size = 1; size <= 16; ++size) {
        BlockObstackAllocator allocator;
        // A block's first piece, after a one-byte piece, and at the start of a
        // second block.
        void* first = allocator.allocate(size);
        EXPECT_EQ(address(first) % 16, 0u) << size;
        // A single byte moves the position off its alignment, so the next piece has to be aligned
        // anew.
        allocator.allocate(1);
        void* next = allocator.allocate(size);
        EXPECT_EQ(address(next) % std::uintptr_t(alignmentFor(size)), 0u) << size;
        // Pieces of 16384 still come from blocks, so the loop is bound to open a second one.
        while (allocator.getBlockCount() == 1)
            allocator.allocate(16384);
        allocator.allocate(1);
        void* later = allocator.allocate(size);
        EXPECT_EQ(address(later) % std::uintptr_t(alignmentFor(size)), 0u) << size;
    }
}

TEST(BlockAllocator, AFullBlockOpensTheNextOne)
{
    BlockObstackAllocator allocator;
    const int room = BlockObstackAllocator::kBlockSize - BlockObstackAllocator::kLinkSize;
    // Exactly fills the first block.
    for (int used = 0; used < room; used += 16384)
        allocator.allocate(room - used < 16384 ? room - used : 16384);
    EXPECT_EQ(allocator.getBlockCount(), 1);
    EXPECT_EQ(allocator.getUsed(), BlockObstackAllocator::kBlockSize);
    // An empty piece fits even into a full block; the single byte after it does not.
    allocator.allocate(0);
    EXPECT_EQ(allocator.getBlockCount(), 1);
    allocator.allocate(1);
    EXPECT_EQ(allocator.getBlockCount(), 2);
    // The used count covers the current block only, not the sum of both.
    EXPECT_EQ(allocator.getUsed(), BlockObstackAllocator::kLinkSize + 1);
    // Negative sizes count as 0.
    EXPECT_NE(allocator.allocate(-5), nullptr);
}

TEST(BlockAllocator, ManyMixedPiecesAndDestroy)
{
    BlockObstackAllocator allocator;
    // The fixed seed repeats the same sequence on each run.
    std::mt19937 random(95);
    int large = 0;
    for (int i = 0; i < 100000; ++i) {
        const unsigned r = random();
        // About one piece in 1024 is large, from 16385 to 66384 bytes; the others take 0 to 299.
        const int size = (r & 1023) == 0 ? 16385 + int(r % 50000) : int(r % 300);
        if (size > 16384)
            ++large;
        auto* p = static_cast<unsigned char*>(allocator.allocate(size));
        ASSERT_EQ(address(p) % std::uintptr_t(alignmentFor(size)), 0u);
        if (size > 0) {
            p[0] = 0x5A;
            p[size - 1] = 0xA5;
        }
        allocator.free(p);
    }
    // Every piece was passed to free, yet the large count still equals all those allocated: only
    // destroy gives them up.
    EXPECT_EQ(allocator.getLargeCount(), large);
    EXPECT_GT(allocator.getBlockCount(), 50);
    allocator.destroy();
    EXPECT_TRUE(allocator.isEmpty());
}

#if defined(__SANITIZE_ADDRESS__)
TEST(BlockAllocatorDeath, AWriteOneBytePastAPieceIsReported)
{
    // The threadsafe style runs the death test in a freshly started process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The second piece is aligned to 16, so it cannot start at offset 24; the write hits the
    // poisoned gap between the two.
    EXPECT_DEATH(
        {
            BlockObstackAllocator allocator;
            auto* p = static_cast<volatile unsigned char*>(allocator.allocate(24));
            allocator.allocate(24);
            p[24] = 1;
        },
        "use-after-poison");
    // Here the write lands in block space not yet handed out.
    EXPECT_DEATH(
        {
            BlockObstackAllocator allocator;
            auto* p = static_cast<volatile unsigned char*>(allocator.allocate(100));
            p[100] = 1;
        },
        "use-after-poison");
    // Above the threshold the piece is a heap allocation of its own, so the report names the heap
    // instead of poisoned memory.
    EXPECT_DEATH(
        {
            BlockObstackAllocator allocator;
            auto* p = static_cast<volatile unsigned char*>(allocator.allocate(20000));
            p[20000] = 1;
        },
        "heap-buffer-overflow");
}
#endif

} // namespace
