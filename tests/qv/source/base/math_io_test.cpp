/*
 * Checks the stream and random-number helpers around the math types. Known floats are laid out as
 * bytes in either order, read into a math type and compared in memory order; a collecting output
 * stream serves the native write and read forms. For random vectors and shuffling, two generators
 * start from one seed: the tested function draws from the first, the test repeats the draws by
 * hand on the second, and results and final states are compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "base/dynamicarray.h"
#include "base/math_io.h"
#include "base/memoryinputstream.h"
#include "base/outputstream.h"
#include "base/random.h"
#include "base/randomvector.h"
#include "base/shuffle.h"

namespace {

// The floats 1.5, -2.25, 3, ... as little- or big-endian bytes.
std::vector<Qv::u8> floatBytes(int count, bool bigEndian)
{
    std::vector<Qv::u8> bytes;
    for (int i = 0; i < count; ++i) {
        // These values are small multiples of 0.75 and so exact in a float, which allows
        // comparison with EXPECT_EQ. 1.5 is 0x3FC00000: the bytes are 00 00 C0 3F in little-endian
        // order and 3F C0 00 00 in big-endian order.
        const float f = (i % 2 ? -1.0f : 1.0f) * (1.5f + 0.75f * float(i));
        Qv::u32 bits;
        std::memcpy(&bits, &f, 4);
        for (int b = 0; b < 4; ++b)
            bytes.push_back(Qv::u8(bits >> (bigEndian ? 24 - 8 * b : 8 * b)));
    }
    return bytes;
}

// Repeats the formula of floatBytes; the two must change together.
float expectedFloat(int i)
{
    return (i % 2 ? -1.0f : 1.0f) * (1.5f + 0.75f * float(i));
}

template<class T>
std::vector<float> floatsOf(const T& value, int count)
{
    std::vector<float> out(size_t(count), 0.0f);
    // Reads the object's bytes as they lie in memory, so T must be trivially copyable and hold at
    // least count floats without padding.
    std::memcpy(out.data(), &value, sizeof(float) * size_t(count));
    return out;
}

template<class T>
void expectReadsBothOrders(int count)
{
    for (const bool bigEndian : {false, true}) {
        // One float more than T needs, so reading too much would not run dry but show up in the
        // position below.
        const std::vector<Qv::u8> bytes = floatBytes(count + 1, bigEndian);
        Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
        T value;
        if (bigEndian)
            Qv::read_be(value, stream);
        else
            Qv::read_le(value, stream);
        const std::vector<float> got = floatsOf(value, count);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(got[size_t(i)], expectedFloat(i)) << i << (bigEndian ? " be" : " le");
        // Exactly count floats were taken.
        EXPECT_EQ(stream.position(), Qv::s64(4 * count));
    }
}

TEST(MathStreams, ReadLittleAndBigEndianForms)
{
    expectReadsBothOrders<Qv::Matrix_float>(16);
    expectReadsBothOrders<Qv::Tuple3_float>(3);
    expectReadsBothOrders<Qv::Point3_float>(3);
    expectReadsBothOrders<Qv::Tuple4_float>(4);
    expectReadsBothOrders<Qv::ColorRgba4f>(4);
    expectReadsBothOrders<Qv::Quaternion_float>(4);
    expectReadsBothOrders<Qv::BoundingSphere_float>(4);
    expectReadsBothOrders<Qv::Aabb_float>(6);
}

// Collects written bytes.
class ByteSink : public Qv::OutputStream {
public:
    void close() override {}
    Qv::s32 writeRaw(const void* data, Qv::s32 count) override
    {
        writeSafe(data, count);
        return count;
    }
    // Appends the whole block, so a write never falls short and writeRaw can report the full
    // count.
    void writeSafe(const void* data, Qv::s32 count) override
    {
        const Qv::u8* p = static_cast<const Qv::u8*>(data);
        bytes.insert(bytes.end(), p, p + count);
    }
    Qv::s32 position() const override { return Qv::s32(bytes.size()); }
    std::vector<Qv::u8> bytes;
};

TEST(MathStreams, NativeFormsRoundTrip)
{
    ByteSink sink;
    const Qv::Tuple3_float t(1.0f, -2.5f, 1e-30f);
    const Qv::Quaternion_float q(0.5f, -0.5f, 0.25f, 0.75f);
    Qv::write_native(t, sink);
    Qv::write_native(q, sink);
    // Three floats and four floats: 12 + 16 = 28 bytes, with no header or padding between them.
    ASSERT_EQ(sink.bytes.size(), 28u);
    // Native order on this system is the little-endian file order.
    Qv::MemoryInputStream le(sink.bytes.data(), Qv::s32(sink.bytes.size()));
    Qv::Tuple3_float t2;
    Qv::read_le(t2, le);
    EXPECT_EQ(t2, t);

    Qv::MemoryInputStream stream(sink.bytes.data(), Qv::s32(sink.bytes.size()));
    Qv::Tuple3_float t3;
    Qv::Quaternion_float q3;
    Qv::read_native(t3, stream);
    Qv::read_native(q3, stream);
    EXPECT_EQ(t3, t);
    EXPECT_EQ(floatsOf(q3, 4), floatsOf(q, 4));
}

TEST(MathStreamsDeathTest, ShortReadsStop)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 15 floats are 60 bytes, 4 short of the 64 that a matrix takes.
    const std::vector<Qv::u8> bytes = floatBytes(15, false);
    EXPECT_DEATH(
        {
            Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
            Qv::Matrix_float m;
            Qv::read_le(m, stream);
        },
        "fatal stop");
}

TEST(MathRandomVectors, DrawTwoStatesInOrder)
{
    Qv::FastRandom generator(12345u);
    Qv::FastRandom reference(12345u);
    for (int i = 0; i < 200; ++i) {
        Qv::Vector3_float v;
        Qv::setToRandom_unit(v, generator);
        // The draws are separate statements because C++ leaves the order of evaluating function
        // arguments open, and swapped states give another vector.
        const Qv::u32 s1 = reference.getU32();
        const Qv::u32 s2 = reference.getU32();
        Qv::Vector3_float expected;
        expected.setToRandom_unit_fromStates(s1, s2);
        EXPECT_EQ(v, expected) << i;
        EXPECT_NEAR(v.length(), 1.0f, 1e-5f);
    }
    // Equal states show that a vector costs exactly two draws. They also let the second loop go on
    // with the same pair of generators.
    EXPECT_EQ(generator.getState(), reference.getState());

    const float a1 = 0.2f, a2 = 0.6f;
    for (int i = 0; i < 200; ++i) {
        Qv::Vector3_float v;
        Qv::setToRandom_unit_z(v, generator, a1, a2);
        const Qv::u32 s1 = reference.getU32();
        const Qv::u32 s2 = reference.getU32();
        Qv::Vector3_float expected;
        expected.setToRandom_unit_z_fromStates(s1, s2, a1, a2);
        EXPECT_EQ(v, expected) << i;
        // The angles are measured from the z axis and cosine falls as they grow, so a1 gives the
        // upper bound: z lies between cos 0.6 = 0.825 and cos 0.2 = 0.980.
        EXPECT_LE(v.z, std::cos(a1) + 1e-6f);
        EXPECT_GE(v.z, std::cos(a2) - 1e-6f);
    }
}

TEST(EngineShuffle, SwapsWithDrawsUpToTheRemainingCount)
{
    Qv::DynamicArray<int> items;
    for (int i = 0; i < 10; ++i)
        items.add(i);
    Qv::Random generator(99u);
    Qv::Random reference(99u);
    Qv::shuffle(generator, items);

    std::vector<int> expected(10);
    std::iota(expected.begin(), expected.end(), 0);
    // The bound passed is the distance to the last index: 9 for i = 0, down to 1 for i = 8. That
    // makes nine draws, as the last item has nothing left to swap with.
    for (int i = 0; i + 1 < 10; ++i)
        std::swap(expected[size_t(i)], expected[size_t(i) + reference.getU32(Qv::u32(10 - 1 - i))]);
    std::vector<int> got(items.begin(), items.end());
    EXPECT_EQ(got, expected);
    // This looks at the values alone, so it tells a lost or doubled item from a mere change in the
    // order of draws.
    EXPECT_TRUE(std::is_permutation(got.begin(), got.end(), std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}.begin()));

    // Fewer than two items: unchanged, no draw.
    Qv::DynamicArray<int> one;
    one.add(5);
    Qv::FastRandom fast(7u);
    Qv::shuffle(fast, one);
    EXPECT_EQ(one[0], 5);
    // The state is still the seed, so nothing was drawn.
    EXPECT_EQ(fast.getState(), 7u);
    Qv::DynamicArray<int> none;
    Qv::shuffle(fast, none);
    EXPECT_EQ(fast.getState(), 7u);
}

} // namespace
