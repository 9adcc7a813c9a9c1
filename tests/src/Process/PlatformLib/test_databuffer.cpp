/*
 * Pins down the byte-level behaviour of the platform's buffers: what each write leaves in memory,
 * what each read returns and where the position ends, above all at the edges of the data.
 * DataBuffer is called with a position that the caller keeps, WriteBuffer carries its own write
 * position, and ReadBuffer reads through a window on a shared buffer. Later tests build packages
 * in memory, intact or damaged, and unpack members through a reader. Near the end the nothrow
 * array new is replaced for the whole program, so that a test can see how much storage is asked
 * for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Process/PlatformLib/DataBuffer.h"
#include "base/crc32.h"
#include "base/format.h"
#include "base/log.h"
#include "base/qvp.h"
#include "base/qvpformat.h"
#include "base/random.h"
#include "qvpackwriter.h"

using PlatformLib::DataBuffer;
using PlatformLib::PPtr;
using PlatformLib::RCOReference;
using PlatformLib::ReadBuffer;
using PlatformLib::SubBuffer;
using PlatformLib::WriteBuffer;

namespace {

// Bytes are compared as unsigned, so that values such as 0xFE do not turn negative where char is
// signed.
std::vector<unsigned char> bufferBytes(const DataBuffer& buffer)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(buffer.GetData());
    return std::vector<unsigned char>(p, p + buffer.GetLength());
}

// The length is checked first, so a null text gives an empty string and its pointer is not used.
std::string viewText(const Qv::PureString& s)
{
    return s.length() > 0 ? std::string(s.chars(), static_cast<size_t>(s.length())) : std::string();
}

RCOReference<DataBuffer> bufferOf(const std::vector<unsigned char>& bytes)
{
    return DataBuffer::Copy(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// Low byte first: 0x105 is appended as 05 01 00 00.
void putLe32(std::vector<unsigned char>& out, Qv::u32 v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A package of stored members in the version-1 layout, or version 2 with
// check words and the table's CRC-32.
std::vector<unsigned char> craftPackage(const std::vector<std::pair<std::string, std::string>>& members, int version = 1)
{
    const size_t headerSize = version == 1 ? Qv::kQvpHeaderSizeV1 : Qv::kQvpHeaderSizeV2;
    // The table size must be known before the table is written, because its entries hold member
    // offsets and the member data begin behind it. An entry is ten bytes and its name, rounded up
    // to a multiple of four: "a.cfg" needs 15 and takes 16.
    size_t tableSize = 0;
    for (const auto& m : members)
        tableSize = (tableSize + Qv::kQvpEntryFixedSize + m.first.size() + 3) & ~size_t(3);
    std::vector<unsigned char> table;
    // Offsets count from the start of the package, not from the buffer it may later be placed in.
    size_t offset = headerSize + tableSize;
    for (const auto& m : members) {
        putLe32(table, static_cast<Qv::u32>(offset));
        putLe32(table, static_cast<Qv::u32>(m.second.size()));
        table.push_back(0);
        // The name length has one byte, so a name here may be at most 255 bytes long.
        table.push_back(static_cast<unsigned char>(m.first.size()));
        table.insert(table.end(), m.first.begin(), m.first.end());
        while (table.size() % 4 != 0)
            table.push_back(0);
        // Members lie end to end without padding, in the order of the table; the last loop writes
        // them the same way.
        offset += m.second.size();
    }
    const Qv::u32 length = static_cast<Qv::u32>(table.size());
    std::vector<unsigned char> out;
    putLe32(out, Qv::kContainerMagic);
    putLe32(out, Qv::kContainerTypePackage);
    putLe32(out, static_cast<Qv::u32>(version));
    putLe32(out, 0);
    putLe32(out, length);
    if (version == 2) {
        // The table length is repeated three times, each time combined with another mask, so a
        // reader can check the length before it relies on it.
        putLe32(out, length ^ Qv::kQvpCheckMask1);
        putLe32(out, length ^ Qv::kQvpCheckMask2);
        putLe32(out, length ^ Qv::kQvpCheckMask3);
        putLe32(out, 0);
        // The CRC covers the table with its padding bytes, but neither the header nor the member
        // data.
        putLe32(out, Qv::crc32(table.data(), static_cast<Qv::s32>(table.size())));
    }
    out.insert(out.end(), table.begin(), table.end());
    for (const auto& m : members)
        out.insert(out.end(), m.second.begin(), m.second.end());
    return out;
}

// The package manager's slots, as start-up sizes them.
class PackageInBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Qv::Log::update();
        // The manager is shared by the whole test program, so a size that is already set is kept.
        if (Qv::qvpManager.getSize() == 0)
            Qv::qvpManager.setSize(16);
    }

    // Copies a member out as text. A refusal gives "<null>", which keeps it apart from an empty
    // member, and an empty name asks for the first member. The count limits how many bytes from
    // the reader's position belong to the package; the default of -1 sets no limit of its own.
    static std::string unpack(ReadBuffer& reader, const char* member, int count = -1)
    {
        RCOReference<DataBuffer> content = reader.UnQVP(Qv::PureString(member), count);
        if (!content)
            return "<null>";
        return std::string(content->GetData(), static_cast<size_t>(content->GetLength()));
    }
};

} // namespace

TEST(PlatformDataBuffer, ExactBytesThenReadBack)
{
    RCOReference<WriteBuffer> writer(new WriteBuffer());
    writer->WriteUInt32(1);
    writer->WriteUInt32L(1);
    writer->WriteFloat32(1.0f);
    const std::string text(300, 'x');
    writer->WriteQvString1L(Qv::PureString(text.data(), 300));

    // The number 1 appears high byte first, then low byte first from the L form. The float 1.0 is
    // 0x3F800000, stored low byte first. The 0xFF is the length byte of the text, which is cut
    // from 300 to 255 bytes.
    std::vector<unsigned char> expected = {0, 0, 0, 1, 1, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F, 0xFF};
    expected.insert(expected.end(), 255, 'x');
    EXPECT_EQ(bufferBytes(*writer), expected);
    EXPECT_EQ(writer->GetWritePosition(), 13 + 255);

    // The reader is made after the last write, because its window takes the length the buffer has
    // at this moment.
    ReadBuffer reader{PPtr<WriteBuffer>(writer)};
    EXPECT_EQ(reader.ReadUInt32(), 1u);
    EXPECT_EQ(reader.ReadUInt32L(), 1u);
    EXPECT_EQ(reader.ReadFloat32(), 1.0f);
    EXPECT_EQ(viewText(reader.ReadQvString1L()), std::string(255, 'x'));
    EXPECT_EQ(reader.GetPosition(), reader.GetLength());
}

TEST(PlatformDataBuffer, IntegerFormsRoundTrip)
{
    RCOReference<DataBuffer> buffer(new DataBuffer());
    // One position runs through all the writes, and each call moves it past its own bytes.
    int w = 0;
    buffer->WriteInt8(w, -2);
    buffer->WriteUInt8(w, 0xFE);
    buffer->WriteInt16(w, -2);
    buffer->WriteUInt16(w, 0x1234);
    buffer->WriteInt32(w, -2);
    buffer->WriteInt64(w, -2);
    buffer->WriteUInt64(w, 0x0102030405060708ull);
    buffer->WriteUInt16L(w, 0x1234);
    buffer->WriteUInt64L(w, 0x0102030405060708ull);
    // In two's complement -2 is FF in every byte but the lowest, which is FE; that shows which end
    // is written first.
    const std::vector<unsigned char> expected = {
        0xFE, 0xFE, 0xFF, 0xFE, 0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFE, 1, 2, 3, 4, 5, 6, 7, 8, 0x34, 0x12, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(bufferBytes(*buffer), expected);

    int r = 0;
    EXPECT_EQ(buffer->ReadInt8(r), -2);
    EXPECT_EQ(buffer->ReadUInt8(r), 0xFE);
    EXPECT_EQ(buffer->ReadInt16(r), -2);
    EXPECT_EQ(buffer->ReadUInt16(r), 0x1234);
    EXPECT_EQ(buffer->ReadInt32(r), -2);
    EXPECT_EQ(buffer->ReadInt64(r), -2);
    EXPECT_EQ(buffer->ReadUInt64(r), 0x0102030405060708ull);
    EXPECT_EQ(buffer->ReadUInt16L(r), 0x1234);
    EXPECT_EQ(buffer->ReadUInt64L(r), 0x0102030405060708ull);
    // Reading in the order of writing must end at the same place, here 36 bytes in.
    EXPECT_EQ(r, w);

    // Doubles have a reader only: eight little-endian bytes.
    const double value = -1.5;
    // The bytes come straight from the double in memory, so they are in the expected order on a
    // little-endian machine.
    RCOReference<DataBuffer> d = DataBuffer::Copy(reinterpret_cast<const char*>(&value), 8);
    int p = 0;
    EXPECT_EQ(d->ReadFloat64(p), -1.5);
}

TEST(PlatformDataBuffer, GrowthDoublesFromOneAndSetLengthIsExact)
{
    RCOReference<DataBuffer> buffer(new DataBuffer());
    int position = 0;
    std::vector<int> capacities;
    for (int i = 0; i < 5; ++i) {
        buffer->WriteUInt8(position, static_cast<Qv::u8>(i));
        capacities.push_back(buffer->GetMaxLength());
    }
    // The capacity doubles only when a byte no longer fits: the fourth byte still has room in 4,
    // and the fifth takes it to 8.
    EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 4, 8}));
    for (int i = 5; i < 9; ++i)
        buffer->WriteUInt8(position, static_cast<Qv::u8>(i));
    // The ninth byte finds all eight places taken and doubles them.
    EXPECT_EQ(buffer->GetMaxLength(), 16);

    RCOReference<DataBuffer> sized(new WriteBuffer(64));
    sized->SetLength(100);
    // SetLength takes just the 100 bytes asked for, where growth by writing would have doubled 64
    // to 128.
    EXPECT_EQ(sized->GetMaxLength(), 100);
    EXPECT_EQ(sized->GetLength(), 100);

    // Resize never cuts the content.
    buffer->Resize(3);
    // A wish for 3 is raised to the nine bytes in use, so the capacity falls from 16 to 9 and no
    // content is lost.
    EXPECT_EQ(buffer->GetMaxLength(), 9);
    EXPECT_EQ(buffer->GetLength(), 9);
    EXPECT_EQ(bufferBytes(*buffer), (std::vector<unsigned char>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(PlatformDataBuffer, LengthPrefixedStringsAreCut)
{
    RCOReference<WriteBuffer> writer(new WriteBuffer());
    writer->WriteQvString1L(Qv::PureString());
    writer->WriteQvString1L(Qv::PureString("", 0));
    writer->WriteQvString2L(Qv::PureString());
    // Null and empty texts write the length alone: one byte for each 1L call and two for the 2L
    // call. A reader can no longer tell the two apart.
    EXPECT_EQ(bufferBytes(*writer), (std::vector<unsigned char>{0, 0, 0, 0}));

    RCOReference<WriteBuffer> big(new WriteBuffer());
    const std::string text(70000, 'q');
    big->WriteQvString2L(Qv::PureString(text.data(), 70000));
    // Two bytes of length can state 65535 at most, so the last 4465 of the 70000 bytes are
    // dropped.
    ASSERT_EQ(big->GetLength(), 2 + 65535);
    EXPECT_EQ(static_cast<unsigned char>(big->GetData()[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(big->GetData()[1]), 0xFF);
    ReadBuffer reader{PPtr<WriteBuffer>(big)};
    EXPECT_EQ(reader.ReadQvString2L().length(), 65535);
}

TEST(PlatformDataBuffer, ZeroBytesInTextBecomeQuestionMarksInTheBufferOnly)
{
    const char text[] = {'a', '\0', 'b'};
    RCOReference<WriteBuffer> writer(new WriteBuffer());
    writer->WriteQvString(Qv::PureString(text, 3));
    writer->WriteQvString(Qv::PureString());
    // A zero inside the text would end it early when it is read back, since the zero is the
    // terminator; hence the question mark. The null text writes its terminator alone, which makes
    // five bytes.
    EXPECT_EQ(bufferBytes(*writer), (std::vector<unsigned char>{'a', '?', 'b', 0, 0}));
    // The change is made in the buffer's copy, so the caller's text keeps its zero.
    EXPECT_EQ(text[1], '\0');

    // A text from read-only storage is fine too.
    static const char kConstant[] = "x\0y";
    writer->WriteQvString(Qv::PureString(kConstant, 3));
    // Five bytes from before, three of text and one terminator.
    EXPECT_EQ(writer->GetLength(), 9);
}

TEST(PlatformDataBuffer, ShortAndPastTheEndReads)
{
    // A 32-bit read with two bytes left takes them; the missing bytes are zero.
    RCOReference<DataBuffer> two = bufferOf({0x12, 0x34});
    int p = 0;
    // The bytes present count as the high ones, since the read is high byte first: 12 34 becomes
    // 0x12340000.
    EXPECT_EQ(two->ReadInt32(p), 0x12340000);
    EXPECT_EQ(p, 2);
    EXPECT_EQ(two->ReadUInt16(p), 0);
    // At the end a read gives zero and leaves the position, so a loop that waits for the position
    // to move would not end.
    EXPECT_EQ(p, 2);

    // Text without a terminator: the position ends one past the length.
    RCOReference<DataBuffer> ab = bufferOf({'a', 'b'});
    p = 0;
    EXPECT_EQ(viewText(ab->ReadQvPureString(p)), "ab");
    // The absent terminator is counted as if it had been read: two letters and one make 3, beyond
    // the length of 2. Code that compares positions must allow for this.
    EXPECT_EQ(p, 3);
    EXPECT_EQ(ab->ReadUInt8(p), 0);
    // Once past the end, further reads of either kind leave the position where it is.
    EXPECT_EQ(p, 3);
    EXPECT_TRUE(ab->ReadQvPureString(p).isEmpty());
    EXPECT_EQ(p, 3);

    RCOReference<DataBuffer> terminated = bufferOf({'h', 'i', 0, 'x'});
    p = 0;
    EXPECT_EQ(viewText(terminated->ReadQvPureString(p)), "hi");
    // Here the terminator is real; the position stands behind it, on the "x".
    EXPECT_EQ(p, 3);

    // 1L at the end consumes nothing; a zero length consumes its byte.
    RCOReference<DataBuffer> zero = bufferOf({0});
    p = 0;
    EXPECT_TRUE(zero->ReadQvString1L(p).isEmpty());
    EXPECT_EQ(p, 1);
    EXPECT_TRUE(zero->ReadQvString1L(p).isEmpty());
    EXPECT_EQ(p, 1);

    // Lengths that run past the data give a clamped view and end at the length.
    RCOReference<DataBuffer> cut1 = bufferOf({10, 'a', 'b', 'c'});
    p = 0;
    EXPECT_EQ(viewText(cut1->ReadQvString1L(p)), "abc");
    // The prefix claims ten bytes and three are there, so the position is 1 + 3 and not 1 + 10.
    EXPECT_EQ(p, 4);
    RCOReference<DataBuffer> cut2 = bufferOf({0xFF, 0xFF, 'a', 'b'});
    p = 0;
    EXPECT_EQ(viewText(cut2->ReadQvString2L(p)), "ab");
    EXPECT_EQ(p, 4);
    RCOReference<DataBuffer> half = bufferOf({0x01});
    p = 0;
    EXPECT_TRUE(half->ReadQvString2L(p).isEmpty());
    // Half of a two-byte length is used up, yet gives an empty text.
    EXPECT_EQ(p, 1);

    // A negative position reads and writes nothing.
    p = -1;
    EXPECT_EQ(ab->ReadUInt8(p), 0);
    EXPECT_TRUE(ab->ReadQvString1L(p).isEmpty());
    ab->WriteUInt32(p, 7);
    EXPECT_EQ(p, -1);
    // The write at -1 neither stored bytes nor made the buffer longer.
    EXPECT_EQ(ab->GetLength(), 2);
}

TEST(PlatformDataBuffer, ReadIntoNewBufferZeroFillsTheTail)
{
    RCOReference<DataBuffer> data = bufferOf({1, 2, 3, 4, 5, 6});
    int p = 2;
    RCOReference<DataBuffer> part = data->Read(p, 10);
    ASSERT_TRUE(part);
    // The position moves by the four bytes that were there, not by the ten asked for; the new
    // buffer has all ten, the rest zero.
    EXPECT_EQ(p, 6);
    EXPECT_EQ(bufferBytes(*part), (std::vector<unsigned char>{3, 4, 5, 6, 0, 0, 0, 0, 0, 0}));

    p = 0;
    // A negative count gives no buffer at all and leaves the position alone.
    EXPECT_FALSE(data->Read(p, -1));
    EXPECT_EQ(p, 0);

    char out[4] = {9, 9, 9, 9};
    p = 4;
    // The form that reads into the caller's memory returns the number of bytes copied and fills
    // nothing up: out[2] keeps its 9.
    EXPECT_EQ(data->Read(p, 4, out), 2);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
    EXPECT_EQ(out[2], 9);
}

TEST(PlatformDataBuffer, WritesBeyondTheLengthZeroTheGapAndAppendToItself)
{
    RCOReference<DataBuffer> buffer(new DataBuffer());
    int p = 5;
    buffer->WriteUInt8(p, 0xAA);
    // The write at 5 makes an empty buffer six bytes long, and the five bytes before it must be
    // zero rather than whatever the new storage held.
    EXPECT_EQ(bufferBytes(*buffer), (std::vector<unsigned char>{0, 0, 0, 0, 0, 0xAA}));

    // The source is the buffer's own storage, which the growth replaces.
    RCOReference<DataBuffer> self = bufferOf({1, 2, 3});
    p = 3;
    self->Write(p, self);
    // The pointer is taken before the call, and the growth inside it replaces the storage it
    // points to. The bytes must therefore be copied before the old storage is let go. The length
    // goes from 3 to 6 and then to 12.
    self->Write(p, 6, self->GetData());
    EXPECT_EQ(bufferBytes(*self), (std::vector<unsigned char>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));

    // Writing in the middle overwrites and keeps the length.
    p = 1;
    // The two bytes land on places 1 and 2, inside the content, so nothing is appended.
    self->WriteUInt16(p, 0x0909);
    EXPECT_EQ(self->GetLength(), 12);
    EXPECT_EQ(static_cast<int>(self->GetData()[2]), 9);
}

TEST(PlatformDataBuffer, ConstructionAndStorageOwnership)
{
    // With true as the second argument the whole size counts as content at once and is set to
    // zero.
    RCOReference<DataBuffer> cleared(new DataBuffer(16, true));
    EXPECT_EQ(cleared->GetLength(), 16);
    EXPECT_EQ(bufferBytes(*cleared), std::vector<unsigned char>(16, 0));

    // The buffer takes over this array, so it must come from the array new and is not deleted
    // here.
    char* adopted = new char[3]{'a', 'b', 'c'};
    RCOReference<DataBuffer> owner(new DataBuffer(adopted, 3));
    EXPECT_TRUE(owner->OwnsData());
    EXPECT_EQ(owner->GetMaxLength(), 3);

    // A null source gives no buffer, while an empty text with a real pointer gives a buffer of
    // length zero; the caller can tell failure from emptiness.
    EXPECT_FALSE(DataBuffer::Copy(nullptr, 4));
    RCOReference<DataBuffer> empty = DataBuffer::Copy("", 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetLength(), 0);

    char outside[4] = {'w', 'x', 'y', 'z'};
    // Attach only borrows the memory, so outside must live as long as the buffer uses it.
    RCOReference<DataBuffer> attached = DataBuffer::Attach(outside, 4);
    EXPECT_FALSE(attached->OwnsData());
    EXPECT_EQ(attached->GetData(), outside);
    // Growing moves an attached buffer into storage of its own.
    int p = 4;
    // All four borrowed bytes are in use, so the fifth forces growth: the content is copied to
    // storage the buffer owns, and pointers from an earlier GetData no longer show it.
    attached->WriteUInt8(p, '!');
    EXPECT_TRUE(attached->OwnsData());
    EXPECT_NE(attached->GetData(), outside);
    EXPECT_EQ(std::string(attached->GetData(), 5), "wxyz!");

    attached->Clear();
    EXPECT_EQ(attached->GetLength(), 0);
    // Clear gives up the storage too, not the length alone.
    EXPECT_EQ(attached->GetMaxLength(), 0);
    EXPECT_EQ(attached->GetData(), nullptr);
}

TEST(PlatformDataBuffer, IsQvpNeedsTheWholePackageHeader)
{
    // Four bytes of signature are followed by the container type as a little-endian number, which
    // is 5 for a package. Any offset that leaves fewer than these eight bytes is refused, as is
    // the other type below.
    RCOReference<DataBuffer> header = bufferOf({0x51, 0x56, 0x1A, 0xCD, 0x05, 0x00, 0x00, 0x00});
    EXPECT_TRUE(header->IsQVP(0));
    EXPECT_FALSE(header->IsQVP(1));
    EXPECT_FALSE(header->IsQVP(-1));
    RCOReference<DataBuffer> shorter = bufferOf({0x51, 0x56, 0x1A, 0xCD, 0x05, 0x00, 0x00});
    EXPECT_FALSE(shorter->IsQVP(0));
    RCOReference<DataBuffer> texture = bufferOf({0x51, 0x56, 0x1A, 0xCD, 0x10, 0x00, 0x00, 0x00});
    EXPECT_FALSE(texture->IsQVP(0));
    RCOReference<DataBuffer> later = bufferOf({9, 0x51, 0x56, 0x1A, 0xCD, 0x05, 0x00, 0x00, 0x00});
    EXPECT_TRUE(later->IsQVP(1));
}

TEST(PlatformDataBuffer, Md5OfContent)
{
    RCOReference<DataBuffer> abc = DataBuffer::Copy("abc", 3);
    EXPECT_EQ(viewText(abc->GetMD5HashHex()), "900150983CD24FB0D6963F7D28E17F72");
    // Bytes 0-7 and 8-15 as little-endian numbers, added.
    EXPECT_EQ(abc->GetMD5Hash(), 0xB04FD23C98500190ull + 0x727FE1287D3F96D6ull);
}

TEST(PlatformDataBuffer, BuffersComeFromTheirOwnPools)
{
    ObjectPool& dataPool = PooledObject<DataBuffer>::GetObjectPool();
    ObjectPool& writePool = WriteBuffer::GetObjectPool();
    // WriteBuffer is a DataBuffer too, so without a pool of its own its blocks would come from the
    // pool of the base class.
    ASSERT_NE(&dataPool, &writePool);
    // Counts are compared with their values from before, since other buffers may be alive at this
    // point.
    const int dataBefore = dataPool.GetCount();
    const int writeBefore = writePool.GetCount();
    DataBuffer* raw = nullptr;
    {
        RCOReference<DataBuffer> a(new DataBuffer(8));
        RCOReference<WriteBuffer> b(new WriteBuffer(8));
        EXPECT_EQ(dataPool.GetCount(), dataBefore + 1);
        EXPECT_EQ(writePool.GetCount(), writeBefore + 1);
        // Kept only to compare addresses later; the object is gone when the block ends.
        raw = a.Get();
    }
    EXPECT_EQ(dataPool.GetCount(), dataBefore);
    EXPECT_EQ(writePool.GetCount(), writeBefore);
    // The block freed last is handed out first.
    RCOReference<DataBuffer> again(new DataBuffer());
    // The equality holds only while nothing else takes a DataBuffer between the release and this
    // allocation.
    EXPECT_EQ(again.Get(), raw);
}

TEST(PlatformWriteBuffer, CopyAttachAndTakeOver)
{
    RCOReference<WriteBuffer> copy = WriteBuffer::Copy("abcd", 4);
    EXPECT_EQ(copy->GetLength(), 4);
    // Copy sets the write position behind the content, so the next write appends.
    EXPECT_EQ(copy->GetWritePosition(), 4);
    copy->WriteUInt8('e');
    EXPECT_EQ(std::string(copy->GetData(), 5), "abcde");
    EXPECT_FALSE(WriteBuffer::Copy(nullptr, 1));

    char area[8] = {};
    RCOReference<WriteBuffer> attached = WriteBuffer::Attach(area, 8);
    // For a WriteBuffer the attached memory is room to write in, not content: the length starts at
    // 0 and the capacity at 8.
    EXPECT_EQ(attached->GetLength(), 0);
    EXPECT_EQ(attached->GetMaxLength(), 8);
    attached->WriteUInt32(0x41424344);
    EXPECT_EQ(std::string(area, 4), "ABCD");
    // Four bytes fit in the eight, so they went straight into area and no storage of its own was
    // needed.
    EXPECT_EQ(attached->GetData(), area);

    RCOReference<DataBuffer> source(new DataBuffer(10, true));
    const char* storage = source->GetData();
    RCOReference<WriteBuffer> taken = WriteBuffer::TakeOver(source);
    EXPECT_EQ(taken->GetLength(), 10);
    EXPECT_EQ(taken->GetMaxLength(), 10);
    // Unlike after Copy, writing starts at 0, so the first write would go over the content taken
    // over.
    EXPECT_EQ(taken->GetWritePosition(), 0);
    // The storage itself changed hands without a copy, and the source is left empty so that it is
    // not freed twice.
    EXPECT_EQ(taken->GetData(), storage);
    EXPECT_EQ(source->GetLength(), 0);
    EXPECT_EQ(source->GetMaxLength(), 0);
    EXPECT_EQ(source->GetData(), nullptr);

    // Borrowed storage is copied, never adopted.
    char borrowed[3] = {'x', 'y', 'z'};
    RCOReference<DataBuffer> view = DataBuffer::Attach(borrowed, 3);
    RCOReference<WriteBuffer> fromView = WriteBuffer::TakeOver(view);
    EXPECT_TRUE(fromView->OwnsData());
    EXPECT_NE(fromView->GetData(), borrowed);
    EXPECT_EQ(std::string(fromView->GetData(), 3), "xyz");
    // The view is emptied here as well, so a source is empty after TakeOver whether its bytes were
    // moved or copied.
    EXPECT_EQ(view->GetLength(), 0);
    EXPECT_FALSE(WriteBuffer::TakeOver(PPtr<DataBuffer>()));
}

TEST(PlatformWriteBuffer, OutputStreamAndPositions)
{
    RCOReference<WriteBuffer> writer(new WriteBuffer(4));
    // The buffer is itself an output stream, so formatted printing writes at its write position.
    Qv::OutputStream& stream = *writer;
    const int answer = 42;
    const Qv::FormatParameter parameter(answer);
    Qv::print(stream, "n=%n;", 1, &parameter);
    // "n=42;" has five bytes, one more than the four asked for at the start, so the buffer has
    // grown while printing.
    EXPECT_EQ(stream.position(), 5);
    stream.fill('-', 3);
    EXPECT_EQ(std::string(writer->GetData(), static_cast<size_t>(writer->GetLength())), "n=42;---");
    EXPECT_EQ(stream.writeRaw("ab", 2), 2);
    EXPECT_EQ(writer->GetLength(), 10);

    // Reads run at the write position too.
    writer->SetWritePosition(2);
    // Place 2 of "n=42;" holds the 4, and reading it moves the position that the next write would
    // use.
    EXPECT_EQ(writer->ReadUInt8(), '4');
    EXPECT_EQ(writer->GetWritePosition(), 3);
    writer->SetWritePosition(100);
    // Positions are held between 0 and the length: 100 becomes 10 and -5 becomes 0.
    EXPECT_EQ(writer->GetWritePosition(), 10);
    writer->SetWritePosition(-5);
    EXPECT_EQ(writer->GetWritePosition(), 0);
}

TEST(PlatformWriteBuffer, WriteRandomTakesWordsThenBits16To23)
{
    Qv::goodRandom.setSeed(77);
    // A second generator with the same seed gives the same numbers, so the expected bytes can be
    // worked out beside the writer. It works only if both draw in the same order and nothing else
    // draws from the shared one in between.
    Qv::GoodRandom expected(77);
    RCOReference<WriteBuffer> writer(new WriteBuffer());
    // Six bytes take three draws: one whole word, high byte first, then one draw for each of the
    // two bytes left over.
    writer->WriteRandom(6);
    ASSERT_EQ(writer->GetLength(), 6);
    const Qv::u32 word = expected.getU32();
    const Qv::u32 extra1 = expected.getU32();
    const Qv::u32 extra2 = expected.getU32();
    const std::vector<unsigned char> bytes = {static_cast<unsigned char>(word >> 24), static_cast<unsigned char>(word >> 16),
                                              static_cast<unsigned char>(word >> 8),  static_cast<unsigned char>(word),
                                              static_cast<unsigned char>(extra1 >> 16), static_cast<unsigned char>(extra2 >> 16)};
    EXPECT_EQ(bufferBytes(*writer), bytes);
}

TEST(PlatformReadBuffer, WindowsCopiesAndCopyAllTo)
{
    RCOReference<DataBuffer> data = DataBuffer::Copy("0123456789", 10);
    SubBuffer window;
    window.Set(data, 2, 5);
    EXPECT_EQ(window.GetLength(), 5);
    EXPECT_EQ(window.GetOffset(), 2);
    EXPECT_EQ(std::string(window.GetWindow().GetData(), 5), "23456");

    // Out-of-range windows are cut to the shared buffer.
    SubBuffer clipped;
    clipped.Set(data, 8, 100);
    // Ten bytes less the start at 8 leaves two of the hundred asked for; a start beyond the end or
    // a null buffer leaves none.
    EXPECT_EQ(clipped.GetLength(), 2);
    clipped.Set(data, 50, 1);
    EXPECT_EQ(clipped.GetLength(), 0);
    clipped.Set(PPtr<DataBuffer>(), 0, 5);
    EXPECT_EQ(clipped.GetLength(), 0);

    // A copy shows the same bytes and keeps the shared buffer alive.
    SubBuffer copy(window);
    // Counted while data, window and copy all hold the buffer. Letting go of data takes off
    // exactly one, which shows that the windows hold references of their own.
    const int refs = data->GetRefCount();
    data = nullptr;
    EXPECT_EQ(std::string(copy.GetWindow().GetData(), 5), "23456");
    EXPECT_EQ(copy.GetBuffer()->GetRefCount(), refs - 1);
    SubBuffer assigned;
    assigned = copy;
    EXPECT_EQ(assigned.GetOffset(), 2);

    // The literal is split so that the "a" is not read as a further digit of the hex escape before
    // it.
    RCOReference<DataBuffer> source = DataBuffer::Copy("\x00\x01" "abc", 5);
    ReadBuffer reader(source);
    EXPECT_EQ(reader.ReadUInt16(), 1);
    RCOReference<WriteBuffer> sink(new WriteBuffer());
    sink->WriteUInt8('>');
    // Copies from the reader's position to its end, not the whole window: the two bytes read above
    // are left out. The text lands behind the ">" and the reader ends at 5.
    reader.CopyAllTo(sink);
    EXPECT_EQ(reader.GetPosition(), 5);
    EXPECT_EQ(std::string(sink->GetData(), 4), ">abc");

    ReadBuffer again(source);
    again.SetPosition(2);
    // Writing a reader does the same as CopyAllTo and also uses the reader up.
    sink->Write(again);
    EXPECT_EQ(again.GetPosition(), 5);
    EXPECT_EQ(std::string(sink->GetData(), 7), ">abcabc");

    // The window is fixed when the reader is made.
    RCOReference<WriteBuffer> growing(new WriteBuffer());
    growing->WriteUInt8(1);
    ReadBuffer early{PPtr<WriteBuffer>(growing)};
    EXPECT_EQ(early.GetLength(), 1);

    ReadBuffer attached = ReadBuffer::Attach("xy", 2);
    EXPECT_EQ(attached.ReadUInt8(), 'x');
    EXPECT_EQ(attached.GetRemaining(), 1);
    ReadBuffer none;
    // A reader without a buffer answers like one at its end: zero, and the position stays.
    EXPECT_EQ(none.ReadUInt32(), 0u);
    EXPECT_EQ(none.GetPosition(), 0);
}

TEST_F(PackageInBufferTest, MembersOfAPackageInMemory)
{
    // Foreign bytes stand before and behind the package, so the members are found only if their
    // offsets are counted from the package's start at 3.
    std::vector<unsigned char> bytes = {'x', 'y', 'z'};
    const std::vector<unsigned char> package = craftPackage({{"a.cfg", "alpha"}, {"dir/b.txt", "bravo!"}, {"empty", ""}});
    bytes.insert(bytes.end(), package.begin(), package.end());
    bytes.push_back('!');
    RCOReference<DataBuffer> data = bufferOf(bytes);
    EXPECT_TRUE(data->IsQVP(3));

    ReadBuffer reader(data);
    reader.SetPosition(3);
    EXPECT_EQ(unpack(reader, "dir/b.txt"), "bravo!");
    EXPECT_EQ(unpack(reader, ""), "alpha");
    EXPECT_EQ(unpack(reader, "empty"), "");
    // The count is the exact size of the package and leaves out the "!" behind it.
    EXPECT_EQ(unpack(reader, "a.cfg", static_cast<int>(package.size())), "alpha");
    EXPECT_EQ(unpack(reader, "missing"), "<null>");
    // Unpacking leaves the reader's position alone, which is why the calls above can follow one
    // another.
    EXPECT_EQ(reader.GetPosition(), 3);

    // Another package under the same internal name is read afresh.
    RCOReference<DataBuffer> other = bufferOf(craftPackage({{"a.cfg", "second"}}, 2));
    ReadBuffer second(other);
    EXPECT_EQ(unpack(second, "a.cfg"), "second");
    // The first reader must still get its own content after the second package, which has a member
    // of the same name, was opened.
    EXPECT_EQ(unpack(reader, "a.cfg"), "alpha");
}

TEST_F(PackageInBufferTest, DamagedPackagesGiveNull)
{
    const std::vector<unsigned char> good = craftPackage({{"a.cfg", "alpha"}, {"b.txt", "bravo"}}, 2);
    RCOReference<DataBuffer> data = bufferOf(good);
    ReadBuffer reader(data);
    // Shows that the undamaged package works, so the refusals below come from the damage alone.
    ASSERT_EQ(unpack(reader, "b.txt"), "bravo");

    // Cut inside the table, cut inside the member data.
    EXPECT_EQ(unpack(reader, "a.cfg", 30), "<null>");
    EXPECT_EQ(unpack(reader, "", 30), "<null>");
    // The table is whole here; only the last two letters of "bravo" are missing, and no shortened
    // member is returned.
    EXPECT_EQ(unpack(reader, "b.txt", static_cast<int>(good.size()) - 2), "<null>");

    // A changed table byte fails its CRC.
    std::vector<unsigned char> flipped = good;
    // Byte 4 of the table is the low byte of the first member's size and goes from 5 to 4. That is
    // a believable size, so only the CRC gives the change away, and it refuses the whole package.
    flipped[Qv::kQvpHeaderSizeV2 + 4] ^= 0x01;
    ReadBuffer flippedReader(bufferOf(flipped));
    EXPECT_EQ(unpack(flippedReader, "a.cfg"), "<null>");
    EXPECT_EQ(unpack(flippedReader, ""), "<null>");

    // A member that claims more bytes than the package holds.
    std::vector<unsigned char> oversized = craftPackage({{"a.cfg", "alpha"}});
    // Version 1 has no CRC over the table, so the size itself must be checked: it now claims 240
    // bytes in a package of 41.
    oversized[Qv::kQvpHeaderSizeV1 + 4] = 0xF0;
    ReadBuffer oversizedReader(bufferOf(oversized));
    EXPECT_EQ(unpack(oversizedReader, "a.cfg"), "<null>");

    // Not a package at all, and nothing.
    ReadBuffer text = ReadBuffer::Attach("plain text, no package", 22);
    // Without the signature even the request for the first member gives null.
    EXPECT_EQ(unpack(text, ""), "<null>");
    EXPECT_EQ(unpack(text, "a.cfg"), "<null>");
    ReadBuffer none;
    EXPECT_EQ(unpack(none, ""), "<null>");
}

TEST_F(PackageInBufferTest, CompressedMembersOfAVersion3Package)
{
    std::string text;
    // The lines repeat after every 37, which gives the compression long matches to work with.
    for (int i = 0; i < 2000; ++i)
        text += "table " + std::to_string(i % 37) + "\n";
    QvpTool::MemberDesc plain;
    plain.name = "cfg/plain.cfg";
    plain.data = {'p', 'l', 'a', 'i', 'n'};
    QvpTool::MemberDesc packed;
    packed.name = "cfg/packed.txt";
    packed.data.assign(text.begin(), text.end());
    packed.mode = 1;
    packed.checked = true;
    QvpTool::PackOptions options;
    options.version = 3;
    std::vector<Qv::u8> bytes;
    std::string error;
    ASSERT_TRUE(QvpTool::buildPackage({plain, packed}, options, bytes, &error)) << error;

    ReadBuffer reader(bufferOf(bytes));
    EXPECT_EQ(unpack(reader, "cfg/packed.txt"), text);
    EXPECT_EQ(unpack(reader, ""), "plain");

    // A changed byte inside the compressed data fails its block check.
    const std::string needle = "plain";
    auto at = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
    ASSERT_NE(at, bytes.end());
    // The change is made in a copy of the package, so bytes stays whole.
    std::vector<Qv::u8> damaged = bytes;
    damaged[static_cast<size_t>(at - bytes.begin()) + needle.size() + 20] ^= 0x40;
    ReadBuffer damagedReader(bufferOf(damaged));
    EXPECT_EQ(unpack(damagedReader, "cfg/packed.txt"), "<null>");
    // The damage costs only the member it lies in; the other one is still delivered.
    EXPECT_EQ(unpack(damagedReader, "cfg/plain.cfg"), "plain");
}

namespace {

// The largest array the data buffers ask for while a test watches: their
// storage comes from the nothrow array new, seen here on its way to the
// ordinary one.
std::atomic<bool> g_WatchArrays{false};
// Atomic, because allocations from other threads may pass through the operator below at the same
// time.
std::atomic<size_t> g_LargestArray{0};

} // namespace

// Replaces the nothrow array new for the whole program, so it has to stand outside any namespace.
// When nobody watches it only passes the request on.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (g_WatchArrays.load()) {
        size_t largest = g_LargestArray.load();
        // A failed exchange loads the current value into largest, so the loop ends once the stored
        // size is at least this one. The body has nothing to do.
        while (size > largest && !g_LargestArray.compare_exchange_weak(largest, size)) {
        }
    }
    try {
        // The memory comes from the ordinary array new, so the ordinary delete[] fits it.
        return ::operator new[](size);
    } catch (...) {
        // The function is noexcept and its callers test for null; an exception leaving it would
        // end the program.
        return nullptr;
    }
}

// Found by fuzzing: a 1.9 GB size in the table of a small package made the
// reader zero-fill that much before reading. The member's bytes end long
// before; only what arrives is held.
TEST_F(PackageInBufferTest, AMemberSizeTheBytesCannotHoldAllocatesOnlyWhatIsRead)
{
    QvpTool::MemberDesc liar;
    liar.name = "big.bin";
    liar.verbatim = true;
    liar.verbatimFlags = 1;              // mode 1, one raw block of five bytes
    liar.data = {0, 5, 0, 'h', 'e', 'l', 'l', 'o'};
    // The size still fits a signed 32-bit number, whose limit is 2147483647, so it does not show
    // up as negative.
    liar.verbatimSize = 1900000000u;
    QvpTool::MemberDesc stored;
    stored.name = "stored.bin";
    stored.verbatim = true;
    stored.data = {'s', 't'};
    stored.verbatimSize = 2;
    QvpTool::PackOptions options;
    options.version = 1;
    std::vector<Qv::u8> bytes;
    std::string error;
    ASSERT_TRUE(QvpTool::buildPackage({liar, stored}, options, bytes, &error)) << error;
    // The package itself must be small, or the claimed size would not be out of proportion to it.
    ASSERT_LT(bytes.size(), 200u);

    ReadBuffer reader(bufferOf(bytes));
    // Reset just before the watch begins, so that the buffers made for the package itself do not
    // count.
    g_LargestArray = 0;
    g_WatchArrays = true;
    EXPECT_EQ(unpack(reader, "big.bin"), "<null>");
    g_WatchArrays = false;
    // The limit is 1 MiB, far below the 1.9 billion bytes the table claims and far above what the
    // few real bytes need.
    EXPECT_LT(g_LargestArray.load(), size_t(1) << 20);
    // The refused member leaves the reader and the package usable for the other one.
    EXPECT_EQ(unpack(reader, "stored.bin"), "st");
}

TEST(PlatformDataBufferDeathTest, GrowthPastTwoGigabytesStops)
{
    RCOReference<DataBuffer> buffer(new DataBuffer());
    // Four bytes from here would end at 0x80000002, beyond the largest int, 0x7FFFFFFF.
    int position = 0x7FFFFFFE;
    // GoogleTest runs the write in a child process, so the stop does not end the test program; the
    // message must match as well.
    EXPECT_DEATH(buffer->WriteUInt32(position, 1), "data buffer: size over 2 GiB");
}
