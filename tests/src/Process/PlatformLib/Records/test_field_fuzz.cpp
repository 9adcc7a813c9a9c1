// Every field kind of the game-server records reads random and cut buffers:
// each read answers true or false, never moves past the end, keeps a view
// inside the data and never holds more than a fixed array's capacity (the
// sanitizers watch the rest).
#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "records_test_support.h"

using namespace recordtest;

namespace {

// A buffer that looks like a field's form often enough to get past the
// length and count checks: a small or huge header, then random bytes, cut
// anywhere.
Bytes fuzzBuffer(std::mt19937& random)
{
    Bytes bytes;
    switch (random() % 4) {
    case 0: // random bytes
        bytes.resize(random() % 24);
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(random());
        break;
    case 1: { // a u32 count, small or huge, and random elements
        const Qv::u32 count = random() % 2 ? random() % 10 : static_cast<Qv::u32>(random());
        bytes = {static_cast<unsigned char>(count >> 24), static_cast<unsigned char>(count >> 16),
                 static_cast<unsigned char>(count >> 8), static_cast<unsigned char>(count)};
        const size_t tail = random() % 80;
        for (size_t i = 0; i < tail; ++i)
            bytes.push_back(static_cast<unsigned char>(random() % 3 ? random() % 4 : random()));
        break;
    }
    case 2: { // a text length with fewer, as many or more bytes
        const unsigned length = random() % 300;
        if (random() % 2)
            bytes.push_back(static_cast<unsigned char>(length >> 8));
        bytes.push_back(static_cast<unsigned char>(length));
        const size_t tail = random() % 320;
        for (size_t i = 0; i < tail; ++i)
            bytes.push_back(static_cast<unsigned char>('a' + random() % 26));
        break;
    }
    default: // a data length, maybe negative
        bytes = {static_cast<unsigned char>(random() % 2 ? 0xFF : 0), 0, 0, static_cast<unsigned char>(random() % 8)};
        bytes.resize(bytes.size() + random() % 10, 0x5A);
        break;
    }
    if (!bytes.empty() && random() % 3 == 0)
        bytes.resize(random() % bytes.size());
    return bytes;
}

template<class V>
void checkValue(const V&, const ReadBuffer&) {}

void checkValue(const Qv::ConstString& value, const ReadBuffer& reader)
{
    if (value.length() == 0)
        return;
    const char* begin = reader.GetData();
    EXPECT_GE(value.chars(), begin);
    EXPECT_LE(value.chars() + value.length(), begin + reader.GetLength());
}

template<class T, Qv::s32 N>
void checkValue(const Qv::EmbeddedFenceArray<T, N>& value, const ReadBuffer& reader)
{
    ASSERT_GE(value.getCount(), 0);
    ASSERT_LE(value.getCount(), N);
    for (Qv::s32 i = 0; i < value.getCount(); ++i)
        checkValue(value[i], reader);
}

template<class P>
void fuzzRead(const P& property, const Bytes& bytes)
{
    typename P::ValueType value{};
    ReadBuffer reader = readerOf(bytes);
    const bool ok = property.Read(reader, value);
    EXPECT_LE(reader.GetPosition(), reader.GetLength()) << str(property.GetSignature());
    if (!ok && property.IsBasicProperty() && property.GetMinSize() == static_cast<int>(sizeof(value))) {
        EXPECT_EQ(reader.GetPosition(), 0) << str(property.GetSignature());
    }
    checkValue(value, reader);
    // What was read writes and reads again.
    if (ok) {
        RCOReference<WriteBuffer> out(new WriteBuffer());
        property.Write(*out, value);
        EXPECT_EQ(out->GetLength(), property.GetSize(value)) << str(property.GetSignature());
    }
}

} // namespace

TEST(RecordFieldFuzz, EveryKindReadsRandomAndCutBuffers)
{
    const std::tuple<UInt8Property, UInt16Property, UInt32Property, UInt64Property, Int8Property, Int32Property,
                     Int64Property, Float32Property, BoolProperty, ConstStringProperty1L, ConstStringProperty2L,
                     StringProperty2L, DateTimeProperty, DataProperty, ByteListProperty, Int64ArrayProperty8,
                     ConstStringArrayProperty4, StringArrayProperty4, EnumProperty<EnumScoreboardProperty>,
                     EnumProperty<EnumScoreboardFilterOperator>, EnumProperty<EnumScoreboardVisibility>,
                     EnumProperty<EnumScoreboardType>, EnumProperty<EnumScoreboardResetType>,
                     EnumProperty<EnumScoreboardStatusFilter>, EnumProperty<EnumMatchupDifficulty>>
        kinds;
    std::mt19937 random(0x5EC0DE);
    for (int round = 0; round < 100000; ++round) {
        const Bytes bytes = fuzzBuffer(random);
        std::apply([&](const auto&... kind) { (fuzzRead(kind, bytes), ...); }, kinds);
        if (HasFailure())
            FAIL() << "round " << round;
    }
}
