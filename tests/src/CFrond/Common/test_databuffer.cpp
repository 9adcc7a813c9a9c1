/*
 * Exercises a fixed-capacity, reference-counted byte buffer and the handler that moves typed
 * fields in and out of it at a running position. The round trips write through one handler,
 * compare the raw bytes, then open a second handler on the same buffer, which starts at position 0
 * and has to read the fields in the order they were written. The other tests cover the edges:
 * fields that do not fit, lengths that promise more than the buffer holds, and texts longer than a
 * length byte can count. Buffers are shared through counted references, and the last test changes
 * that count from several threads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "base/ucs2.h"
#include "base/qvstring.h"
#include "support/logic/logicsupport.h"

namespace {

using zztest::hexBytes;

RCOReference<DataBuffer> dbBuffer(unsigned capacity)
{
    return RCOReference<DataBuffer>(new DataBuffer(capacity));
}

// Counts its own destruction in an int owned by the test, so the deletion can still be seen once
// the object is gone. That int has to outlive the probe.
struct DbProbe : public ReferenceCountedObject {
    explicit DbProbe(int* deletions) : m_deletions(deletions) {}
    ~DbProbe() override { ++*m_deletions; }
    int* m_deletions;
};

} // namespace

TEST(FRDataBufferTest, ReferencesCountAndRelease)
{
    int deletions = 0;
    DbProbe* probe = new DbProbe(&deletions);
    // A new object starts at zero and the first reference raises it to one, so an object that no
    // reference ever takes is not released by counting.
    EXPECT_EQ(probe->GetRefCount(), 0);
    RCOReference<DbProbe> ref(probe);
    EXPECT_EQ(probe->GetRefCount(), 1);
    // Both lines store the object the reference already holds. If the old count were dropped to
    // zero before the new one was taken, the probe would be deleted here and the next check would
    // read freed memory.
    ref.Set(probe);
    ref = probe;
    EXPECT_EQ(probe->GetRefCount(), 1);
    {
        RCOReference<DbProbe> copy(ref);
        EXPECT_EQ(probe->GetRefCount(), 2);
    }
    // Clearing the last reference deletes the probe, so from here on only the counter may be read,
    // not the raw pointer.
    ref = nullptr;
    EXPECT_EQ(deletions, 1);

    RCOReference<DataBuffer> buffer = dbBuffer(8);
    EXPECT_EQ(buffer->GetSize(), 8u);
    EXPECT_FALSE(buffer->IsFilled());
    buffer->SetSize(100);
    EXPECT_EQ(buffer->GetSize(), 8u); // never beyond the capacity
    buffer->SetSize(5);
    // The handler takes its own reference, hence a count of 2, and copies the size as it is at
    // this moment.
    DataBufferIOHandler handler(buffer);
    EXPECT_EQ(buffer->GetRefCount(), 2);
    EXPECT_EQ(handler.GetSize(), 5u);
    buffer->SetSize(8); // later changes do not reach the handler
    EXPECT_EQ(handler.GetSize(), 5u);
}

TEST(FRDataBufferTest, GoldenBytesInBothByteOrders)
{
    for (int order : {int(DataBufferIOHandler::kByteOrderNative), int(DataBufferIOHandler::kByteOrderSwapped)}) {
        SCOPED_TRACE(order);
        RCOReference<DataBuffer> buffer = dbBuffer(64);
        DataBufferIOHandler w(buffer);
        w.SetByteOrder(order);
        w.se_write<short>(static_cast<short>(0x1234));
        w.se_write<unsigned int>(0xA1B2C3D4u);
        w.se_write<long long>(0x0102030405060708LL);
        w.se_write<unsigned char>(0xEE);
        const float one = 1.0f;
        w.WriteRaw(&one, 4); // raw bytes keep the native order
        w.Write_str(Qv::PureString("abc"));
        const unsigned char block[] = {9, 8};
        // The template argument is the type of the length prefix, not of the elements: the same
        // two bytes take 1 + 2 bytes here and 4 + 2 with the unsigned int prefix below.
        w.Write_ldata<unsigned char>(block, 2);
        w.Write_ldata<unsigned int>(block, 2);
        EXPECT_FALSE(w.HasOverflowed());
        const unsigned written = w.GetPosition();
        EXPECT_EQ(written, 2u + 4 + 8 + 1 + 4 + 4 + 3 + 6);

        // Only the multi-byte integers and the 4-byte length change between the two rows. The
        // native row is the little-endian one, so these bytes hold on a little-endian machine.
        const std::string expected = order == 0
            ? "34 12 D4 C3 B2 A1 08 07 06 05 04 03 02 01 EE 00 00 80 3F 03 61 62 63 02 09 08 02 00 00 00 09 08"
            : "12 34 A1 B2 C3 D4 01 02 03 04 05 06 07 08 EE 00 00 80 3F 03 61 62 63 02 09 08 00 00 00 02 09 08";
        EXPECT_EQ(hexBytes(buffer, written), expected);

        DataBufferIOHandler r(buffer);
        // The bytes carry no mark of their order, so the reader has to be set to the one the
        // writer used.
        r.SetByteOrder(order);
        EXPECT_EQ(r.se_read<short>(), 0x1234);
        EXPECT_EQ(r.se_read<unsigned int>(), 0xA1B2C3D4u);
        EXPECT_EQ(r.se_read<long long>(), 0x0102030405060708LL);
        EXPECT_EQ(r.se_read<unsigned char>(), 0xEE);
        float back = 0;
        EXPECT_TRUE(r.ReadRaw(&back, 4));
        EXPECT_EQ(back, 1.0f);
        EXPECT_TRUE(r.Read_str() == Qv::PureString("abc"));
        // The read allocates the array and leaves it to the caller, who frees it with delete[]
        // before the pointer is reused for the next block.
        unsigned char* bytes = nullptr;
        unsigned count = 0;
        r.Read_ldata<unsigned char>(bytes, count);
        ASSERT_EQ(count, 2u);
        EXPECT_EQ(bytes[1], 8);
        delete[] bytes;
        r.Read_ldata<unsigned int>(bytes, count);
        ASSERT_EQ(count, 2u);
        EXPECT_EQ(bytes[0], 9);
        delete[] bytes;
        EXPECT_EQ(r.GetPosition(), written);
        EXPECT_FALSE(r.HasReadPastEnd());
    }
}

TEST(FRDataBufferTest, FieldsThatDoNotFitAreLeftOut)
{
    RCOReference<DataBuffer> buffer = dbBuffer(7);
    DataBufferIOHandler w(buffer);
    w.se_write<int>(1);
    EXPECT_FALSE(w.HasOverflowed());
    w.se_write<int>(2); // 3 bytes left: dropped
    EXPECT_EQ(w.GetPosition(), 4u);
    EXPECT_TRUE(w.HasOverflowed());
    w.se_write<short>(0x0505); // still fits
    EXPECT_EQ(w.GetPosition(), 6u);
    // A reader will later find a length of 2 with no text behind it, because the length byte is
    // not taken back.
    w.Write_str(Qv::PureString("xy")); // the length byte fits, the text not
    EXPECT_EQ(w.GetPosition(), 7u);
    EXPECT_EQ(hexBytes(buffer, 7), "01 00 00 00 05 05 02");

    DataBufferIOHandler r(buffer);
    r.SetPosition(3);
    EXPECT_EQ(r.se_read<long long>(), 0); // 4 left
    EXPECT_EQ(r.GetPosition(), 3u);
    EXPECT_TRUE(r.HasReadPastEnd());
    // Starts at a non-zero value so that the 0.0 below proves a failed raw read clears its
    // destination.
    double raw = 5.0;
    EXPECT_FALSE(r.ReadRaw(&raw, 8));
    EXPECT_EQ(raw, 0.0);
    EXPECT_EQ(r.GetPosition(), 3u);
    r.SetPosition(100); // beyond the end: every read gives zero
    EXPECT_EQ(r.se_read<unsigned char>(), 0);
    EXPECT_EQ(r.Read_str().length(), 0);
    EXPECT_EQ(r.GetRemaining(), 0u);

    // An empty block is its single length byte.
    RCOReference<DataBuffer> one = dbBuffer(1);
    DataBufferIOHandler w1(one);
    w1.Write_ldata<unsigned char>(nullptr, 0);
    EXPECT_EQ(hexBytes(one, 1), "00");
    EXPECT_EQ(w1.GetPosition(), 1u);
    EXPECT_FALSE(w1.HasOverflowed());
}

TEST(FRDataBufferTest, TruncatedReadsZeroFill)
{
    // Length byte 5 with only 2 bytes left.
    RCOReference<DataBuffer> buffer = dbBuffer(3);
    buffer->GetData()[0] = 5;
    buffer->GetData()[1] = 'h';
    buffer->GetData()[2] = 'i';
    {
        DataBufferIOHandler r(buffer);
        Qv::String text = r.Read_str();
        // The length is the announced 5, not the 2 bytes found. The comparison gives its own
        // length because the expected text contains zero bytes.
        ASSERT_EQ(text.length(), 5);
        EXPECT_EQ(std::string(text.chars(), 5), std::string("hi\0\0\0", 5));
        EXPECT_EQ(r.GetPosition(), 3u);
        EXPECT_TRUE(r.HasReadPastEnd());
    }
    {
        DataBufferIOHandler r(buffer);
        unsigned char* bytes = nullptr;
        // For blocks the count gives the bytes really read, 2, while the array still has the
        // announced 5 elements, so index 4 may be read and is zero.
        unsigned count = 9;
        r.Read_ldata<unsigned char>(bytes, count);
        EXPECT_EQ(count, 2u);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(bytes[1], 'i');
        EXPECT_EQ(bytes[4], 0);
        delete[] bytes;
    }
    {
        DataBufferIOHandler r(buffer);
        // A one-byte prefix announces at most 255 elements, so this size holds any block. The 0x77
        // fill shows that the tail is really zeroed.
        unsigned char destination[255];
        std::memset(destination, 0x77, sizeof(destination));
        unsigned count = 0;
        r.Read_ldata_ToBuffer<unsigned char>(destination, count);
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(destination[0], 'h');
        EXPECT_EQ(destination[2], 0);
    }
    {
        // A UCS-2 text of 3 units with one and a half units left.
        RCOReference<DataBuffer> wide = dbBuffer(4);
        // Three units need 6 bytes and 3 are there: 41 00 gives the first unit, the lone 42
        // becomes the low byte of the second, and the third is zero.
        const unsigned char bytes[] = {3, 0x41, 0x00, 0x42};
        std::memcpy(wide->GetData(), bytes, 4);
        DataBufferIOHandler r(wide);
        Qv::Ucs2 text = r.Read_ucs2();
        ASSERT_EQ(text.length(), 3);
        EXPECT_EQ(text.units()[0], 0x41);
        EXPECT_EQ(text.units()[1], 0x42);
        EXPECT_EQ(text.units()[2], 0);
    }
    {
        // Read of 10 bytes with 4 left.
        RCOReference<DataBuffer> source = dbBuffer(6);
        for (unsigned i = 0; i < 6; ++i)
            source->GetData()[i] = static_cast<Qv::u8>(i + 1);
        DataBufferIOHandler r(source);
        r.SetPosition(2);
        RCOReference<DataBuffer> part = r.Read(10);
        EXPECT_EQ(part->GetSize(), 10u);
        EXPECT_EQ(hexBytes(part, 10), "03 04 05 06 00 00 00 00 00 00");
        EXPECT_EQ(r.GetPosition(), 6u);
        EXPECT_EQ(part->GetRefCount(), 1);
    }
    {
        // A 4-byte block length larger than the data allocates only what is there.
        RCOReference<DataBuffer> source = dbBuffer(6);
        // The prefix reads as 0x7FFFFFFF, so an array of the announced size would take about 2 GiB
        // for 2 bytes of data.
        const unsigned char bytes[] = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2};
        std::memcpy(source->GetData(), bytes, 6);
        DataBufferIOHandler r(source);
        unsigned char* data = nullptr;
        unsigned count = 0;
        r.Read_ldata<unsigned int>(data, count);
        EXPECT_EQ(count, 2u);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data[1], 2);
        delete[] data;
    }
}

TEST(FRDataBufferTest, LongTextsAreCutToTheLengthByte)
{
    // 254 ASCII bytes then a 2-byte character: the cut keeps the character whole
    // only when it fits in 255 bytes.
    std::string text(254, 'a');
    text += "\xC3\xA9";
    text += std::string(40, 'b');
    RCOReference<DataBuffer> buffer = dbBuffer(2048);
    DataBufferIOHandler w(buffer);
    w.Write_str(Qv::PureString(text.data(), static_cast<Qv::s32>(text.size())));
    // A marker straight after the text: it reads back correctly only if writer and reader agree on
    // where the cut text ends.
    w.se_write<unsigned short>(0xBEEF);
    EXPECT_EQ(buffer->GetData()[0], 254);
    EXPECT_EQ(w.GetPosition(), 1u + 254 + 2);

    std::string ascii(300, 'z');
    w.Write_str(Qv::PureString(ascii.data(), 300));
    // The limit counts units, not bytes, so 255 units take 1 + 510 bytes. All fields together
    // reach 257 + 256 + 511 + 256 + 2 = 1282 bytes, well inside the 2048.
    std::vector<Qv::u16> units(300, 0x263A);
    w.Write_ucs2(Qv::PureUcs2(units.data(), 300));
    std::vector<unsigned char> block(300, 7);
    w.Write_ldata<unsigned char>(block.data(), 300);
    w.se_write<short>(-2);
    EXPECT_FALSE(w.HasOverflowed());

    DataBufferIOHandler r(buffer);
    EXPECT_EQ(r.Read_str().length(), 254);
    EXPECT_EQ(r.se_read<unsigned short>(), 0xBEEF);
    EXPECT_EQ(r.Read_str().length(), 255);
    Qv::Ucs2 wide = r.Read_ucs2();
    EXPECT_EQ(wide.length(), 255);
    EXPECT_EQ(wide.units()[254], 0x263A);
    unsigned char* bytes = nullptr;
    unsigned count = 0;
    r.Read_ldata<unsigned char>(bytes, count);
    EXPECT_EQ(count, 255u);
    delete[] bytes;
    EXPECT_EQ(r.se_read<short>(), -2);
}

TEST(FRDataBufferTest, BufferReferencesFromSeveralThreads)
{
    RCOReference<DataBuffer> buffer = dbBuffer(16);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Captured by value, so each thread owns a reference besides the two it takes and drops on
        // every pass. A count changed without atomic steps could lose updates and end at something
        // other than 1.
        threads.emplace_back([buffer] {
            for (int i = 0; i < 5000; ++i) {
                RCOReference<DataBuffer> copy(buffer);
                DataBufferIOHandler handler(copy);
                (void)handler.GetSize();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(buffer->GetRefCount(), 1);
}
