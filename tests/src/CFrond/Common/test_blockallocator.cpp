/*
 * Checks the memory helpers from the block allocator up to process-wide cleanup, and a few number
 * and text utilities. The allocator tests follow addresses and counters to show how pieces are
 * rounded, when a new block opens and how strings borrow their memory from it. The shutdown tests
 * work on lists shared by the whole process, so they compare counts with a value read beforehand
 * instead of fixed totals. The memory holder test ends by replacing the global instance, which
 * drops all functions registered until then.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "CFrond/Common/FRBlockAllocator.h"
#include "CFrond/Common/FRGlobalMemoryHolderManager.h"
#include "CFrond/Common/FRStringPool.h"
#include "CFrond/Common/FRUtil.h"
#include "CFrond/Common/Memory/Shutdownable.h"

namespace {

// Pointers have no remainder operator, so alignment is checked on the address as an integer.
std::uintptr_t blkAddress(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}

} // namespace

TEST(FRBlockAllocatorTest, PiecesAreRoundedAndAligned)
{
    FRBlockAllocator allocator(65536, false);
    char* first = static_cast<char*>(allocator.AllocateMemory(1));
    char* second = static_cast<char*>(allocator.AllocateMemory(1));
    EXPECT_EQ(blkAddress(first) % 16, 0u);
    EXPECT_EQ(second, first + 16);
    // 17 bytes take two units of 16, so this piece covers offsets 32 to 63 and the next one starts
    // at 64.
    char* third = static_cast<char*>(allocator.AllocateMemory(17));
    EXPECT_EQ(third, first + 32);
    EXPECT_EQ(static_cast<char*>(allocator.AllocateMemory(5)), first + 64);
    EXPECT_EQ(allocator.GetAllocationCount(), 4u);
    // The requests as asked for: 1 + 1 + 17 + 5 = 24. With the rounding loss of 56 that makes 80
    // bytes, or five units of 16.
    EXPECT_EQ(allocator.GetTotalRequested(), 24u);
    EXPECT_EQ(allocator.GetRoundingLoss(), 15u + 15u + 15u + 11u);
    EXPECT_EQ(allocator.GetTotalBlockBytes(), 65536u);
    EXPECT_EQ(allocator.GetBlockCount(), 1);
}

TEST(FRBlockAllocatorTest, FullBlocksAndOversizedRequests)
{
    FRBlockAllocator allocator(65536, false);
    char* whole = static_cast<char*>(allocator.AllocateMemory(65536));
    // Writing every byte shows that the whole block can be used by the caller.
    std::memset(whole, 0xAB, 65536);
    EXPECT_EQ(allocator.GetBlockCount(), 1);
    // The first block is filled to its last byte, so even one byte more needs a second block.
    char* next = static_cast<char*>(allocator.AllocateMemory(1));
    EXPECT_EQ(allocator.GetBlockCount(), 2);
    EXPECT_NE(next, whole);

    // A piece that ends exactly at the block's end still fits; the next
    // request opens a block.
    FRBlockAllocator tight(65536, false);
    char* a = static_cast<char*>(tight.AllocateMemory(1));
    // The first byte took up 16, which leaves exactly 65520 of the 65536 bytes.
    char* b = static_cast<char*>(tight.AllocateMemory(65520));
    EXPECT_EQ(b, a + 16);
    EXPECT_EQ(tight.GetUsed(), 65536u);
    tight.AllocateMemory(1);
    EXPECT_EQ(tight.GetBlockCount(), 2);

    // A request larger than a block gets a block of its own; the current
    // block stays open for later requests.
    FRBlockAllocator small(256, false);
    char* start = static_cast<char*>(small.AllocateMemory(16));
    char* big = static_cast<char*>(small.AllocateMemory(1000));
    std::memset(big, 0xCD, 1000);
    EXPECT_EQ(blkAddress(big) % 16, 0u);
    EXPECT_EQ(small.GetBlockCount(), 2);
    // Lands right behind the first piece, which proves that the oversized request did not replace
    // the open block.
    EXPECT_EQ(static_cast<char*>(small.AllocateMemory(16)), start + 16);
    // The large block counts with the 1000 bytes requested, not with 1008, the next multiple of
    // 16.
    EXPECT_EQ(small.GetTotalBlockBytes(), 256u + 1000u);

    small.DeleteAll();
    EXPECT_EQ(small.GetBlockCount(), 0);
    EXPECT_EQ(small.GetAllocationCount(), 0u);
    EXPECT_EQ(small.GetTotalBlockBytes(), 0u);
    // The allocator stays usable after DeleteAll and opens a block again on demand.
    EXPECT_NE(small.AllocateMemory(8), nullptr);
    small.Shutdown();
    EXPECT_EQ(small.GetBlockCount(), 0);
}

TEST(FRBlockAllocatorTest, StringsBorrowPieces)
{
    FRBlockAllocator terminating(65536, true);
    // Takes 4 of the 9 characters; the zero checked below comes from the allocator, since the
    // source goes on with "_name".
    FRStr name = terminating.Allocate("node_name", 4);
    EXPECT_EQ(name.GetStorage(), FRStorage_Borrowed);
    EXPECT_EQ(std::string(name.GetText(), name.GetLength()), "node");
    EXPECT_EQ(name.GetText()[4], 0);

    // A null source reserves room for 3 characters that the caller fills in, with the terminator
    // already in place behind them.
    FRStr writable = terminating.Allocate(nullptr, 3);
    EXPECT_EQ(writable.GetLength(), 3u);
    writable.GetBufferPointer()[0] = 'x';
    EXPECT_EQ(writable.GetText()[3], 0);

    // 0x20AC does not fit in one byte, so it shows that units are copied at their full width.
    static const unsigned short units[] = {0x41, 0x20AC, 0x42};
    FRUcs2 wide = terminating.AllocateUcs2(units, 3);
    EXPECT_EQ(wide.GetStorage(), FRStorage_Borrowed);
    EXPECT_EQ(wide.GetText()[1], 0x20AC);
    EXPECT_EQ(wide.GetText()[3], 0);
    // The cast selects the 16-bit overload. There a null source gives an empty string, unlike the
    // byte version above, which hands out a writable piece.
    EXPECT_EQ(terminating.AllocateUcs2(static_cast<const unsigned short*>(nullptr), 3).GetStorage(), FRStorage_Empty);

    FRUcs2 widened = terminating.AllocateUcs2("a\xE9", 2);
    EXPECT_EQ(widened.GetText()[0], 'a');
    EXPECT_EQ(widened.GetText()[1], 0xE9); // bytes are taken as Latin-1
    EXPECT_EQ(widened.GetText()[2], 0);

    FRBlockAllocator plain(65536, false);
    FRStr a = plain.Allocate("abc", 3);
    FRStr b = plain.Allocate("d", 1);
    // Without a terminator the pieces still start 16 bytes apart.
    EXPECT_EQ(b.GetText(), a.GetText() + 16);

    // The process-wide allocator terminates its texts.
    FRBlockAllocator& global = FRBlockAllocator::GetGlobalAllocator();
    EXPECT_TRUE(global.IsTerminating());
    EXPECT_EQ(global.GetBlockSize(), 65536u);
    EXPECT_EQ(&global, &FRBlockAllocator::GetGlobalAllocator());
}

TEST(FRShutdownTest, ListTracksLiveObjects)
{
    // Created on the heap so that the test decides when it is destroyed.
    FRBlockAllocator* allocator = new FRBlockAllocator(1024, false);
    EXPECT_TRUE(ShutdownHandler::Contains(allocator));
    // Other objects of the process are in the list too, so only the change against this count
    // means anything.
    const Qv::s32 count = ShutdownHandler::Get().getCount();
    {
        FRBlockAllocator second(1024, false);
        // The constructor alone adds the object to the list, and leaving the scope takes it out
        // again.
        EXPECT_EQ(ShutdownHandler::Get().getCount(), count + 1);
    }
    EXPECT_EQ(ShutdownHandler::Get().getCount(), count);
    delete allocator;
    EXPECT_FALSE(ShutdownHandler::Contains(allocator));
    EXPECT_TRUE(ShutdownHandler::Contains(FRStringPool::Get()));
}

namespace {
int g_blkCleanupCalls = 0;
void blkCleanup()
{
    ++g_blkCleanupCalls;
}
} // namespace

TEST(FRShutdownTest, GlobalMemoryHolderKeepsCleanupFunctions)
{
    FRGlobalMemoryHolderManager* manager = FRGlobalMemoryHolderManager::Get();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager, FRGlobalMemoryHolderManager::Get());

    // The string pool registered itself at start-up.
    bool poolFound = false;
    // The position of the pool's function depends on what else has registered, so the whole list
    // is searched.
    for (Qv::s32 i = 0; i < manager->GetCount(); ++i)
        poolFound = poolFound || manager->GetFunction(i) == &FRStringPool::CleanupGlobalMemory;
    EXPECT_TRUE(poolFound);

    const Qv::s32 before = manager->GetCount();
    bool registered = false;
    EXPECT_TRUE(FRGlobalMemoryHolderManager::RegisterOnce(&blkCleanup, registered));
    // The flag set by the first call makes this one succeed without adding a second entry, hence a
    // count of just one more.
    EXPECT_TRUE(FRGlobalMemoryHolderManager::RegisterOnce(&blkCleanup, registered));
    EXPECT_EQ(manager->GetCount(), before + 1);
    // New functions go to the end, so the old count is the index of blkCleanup.
    manager->GetFunction(before)();
    EXPECT_EQ(g_blkCleanupCalls, 1);
    // Indices on either side of the list give null, so callers can probe without a range check.
    EXPECT_EQ(manager->GetFunction(-1), nullptr);
    EXPECT_EQ(manager->GetFunction(manager->GetCount()), nullptr);

    // No more than 64 functions are kept.
    while (manager->GetCount() < FRGlobalMemoryHolderManager::kMaxFunctions)
        EXPECT_TRUE(manager->Register(&blkCleanup));
    // Register accepts the same function repeatedly, which the loop above relies on to fill the
    // list; once full, it reports failure and leaves the count as it is.
    EXPECT_FALSE(manager->Register(&blkCleanup));
    EXPECT_EQ(manager->GetCount(), FRGlobalMemoryHolderManager::kMaxFunctions);

    // Shutdown deletes the instance; the next Get makes a fresh one.
    manager->Shutdown();
    // The old pointer must not be used from here on. The new instance starts empty, so the string
    // pool's entry is gone as well.
    FRGlobalMemoryHolderManager* fresh = FRGlobalMemoryHolderManager::Get();
    EXPECT_EQ(fresh->GetCount(), 0);
}

TEST(FRUtilTest, BitsRoundingAndText)
{
    EXPECT_EQ(GetFirstBit(0), -1);
    EXPECT_EQ(GetFirstBit(1), 0);
    // 12 is binary 1100, so the lowest set bit is number 2, counted from 0.
    EXPECT_EQ(GetFirstBit(12), 2);
    // The sign bit counts like any other: a negative number with nothing else set gives 31.
    EXPECT_EQ(GetFirstBit(static_cast<int>(0x80000000u)), 31);
    EXPECT_EQ(GetBitNum(0), 0);
    EXPECT_EQ(GetBitNum(-1), 32);
    EXPECT_EQ(GetBitNum(0x0F0F), 8);

    EXPECT_TRUE(IsNumeric('0'));
    EXPECT_TRUE(IsNumeric('9'));
    EXPECT_FALSE(IsNumeric('a'));
    // '/' comes directly before '0' in ASCII and so tests the lower edge of the range.
    EXPECT_FALSE(IsNumeric('/'));

    EXPECT_EQ(StrLen("abc"), 3u);
    EXPECT_EQ(StrLen(""), 0u);
    EXPECT_EQ(StrLen(nullptr), 0u);

    // Halves go away from zero on both sides: -2.5 gives -3 and 2.5 gives 3.
    EXPECT_EQ(Round(-2.5f), -3);
    EXPECT_EQ(Round(2.4f), 2);
    EXPECT_EQ(Round(2.5f), 3);
    EXPECT_EQ(Round(-0.4f), 0);
    // 1e20 is beyond the range of long long, about 9.2e18, so the result stops at the nearest
    // limit instead of overflowing.
    EXPECT_EQ(Round(1e20f), std::numeric_limits<long long>::max());
    EXPECT_EQ(Round(-1e20f), std::numeric_limits<long long>::min());
    EXPECT_EQ(Round(std::nanf("")), 0);
    // This value needs 37 bits and has no exact float form, so it shows that integers are not sent
    // through float.
    EXPECT_EQ(Round(123456789012LL), 123456789012LL);
}
