/*
 * Checks the random generators against models built inside the tests. A twin generator with the
 * same seed supplies raw outputs, from which the test rebuilds the expected result by shifting,
 * masking and rejecting. Both objects must use up the same number of outputs, so a comparison also
 * catches a draw too many or too few. The last test works on the shared global generators and
 * leaves them randomized.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "base/random.h"

TEST(GoodRandomGenerator, SetSeedStates)
{
    for (Qv::u32 seed : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
        Qv::GoodRandom g;
        g.setSeed(seed);
        // These two components come out the same for all four seeds, so a seed can make a
        // difference only through the others.
        EXPECT_EQ(g.m_z3, 18087960u);
        EXPECT_EQ(g.m_z4, 144703526u);
    }
    Qv::GoodRandom a(77);
    Qv::GoodRandom b;
    // Seeding after construction must give the same sequence as passing the seed to the
    // constructor.
    b.setSeed(77);
    Qv::GoodRandom c(78);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        Qv::u32 x = a.getU32();
        EXPECT_EQ(x, b.getU32());
        // Two different seeds may still agree on a single output, so one difference in 1000 draws
        // is enough.
        differs |= (x != c.getU32());
    }
    EXPECT_TRUE(differs);
}

TEST(GoodRandomGenerator, OutputIsTheXorOfFourSteppedComponents)
{
    Qv::GoodRandom g(5);
    // Copied before the draw, because getU32 advances the components it reads.
    Qv::u32 z1 = g.m_z1, z2 = g.m_z2, z3 = g.m_z3, z4 = g.m_z4;
    // The masks clear the low 1, 3, 4 and 7 bits of the four components before the left shift.
    z1 = ((z1 & 0xFFFFFFFEu) << 18) ^ (((z1 << 6) ^ z1) >> 13);
    z2 = ((z2 & 0xFFFFFFF8u) << 2) ^ (((z2 << 2) ^ z2) >> 27);
    z3 = ((z3 & 0xFFFFFFF0u) << 7) ^ (((z3 << 13) ^ z3) >> 21);
    z4 = ((z4 & 0xFFFFFF80u) << 13) ^ (((z4 << 3) ^ z4) >> 12);
    EXPECT_EQ(g.getU32(), z1 ^ z2 ^ z3 ^ z4);
}

TEST(GoodRandomGenerator, BoundedDrawsRejectAboveTheBound)
{
    // Each bounded draw is the first raw output, masked, that is not above n.
    for (Qv::u32 n : {0u, 1u, 5u, 6u, 100u, 0x80000000u, 0xFFFFFFFFu}) {
        Qv::GoodRandom g(9);
        Qv::GoodRandom twin(9);
        // The mask has to keep every bit that n can use; a narrower one would make some permitted
        // values unreachable.
        Qv::u32 mask = Qv::randomMaskCovering(n);
        for (int i = 0; i < 200; ++i) {
            Qv::u32 v = g.getU32(n);
            Qv::u32 raw;
            do {
                raw = twin.getU32() & mask;
            } while (raw > n);
            // Stops at the first mismatch, since the two generators are out of step from there on.
            ASSERT_EQ(v, raw) << n;
            ASSERT_LE(v, n);
        }
    }
    // n = 0 gives 0 and still advances.
    Qv::GoodRandom g(3);
    Qv::GoodRandom twin(3);
    EXPECT_EQ(g.getU32(0), 0u);
    twin.getU32();
    EXPECT_EQ(g.getU32(), twin.getU32());
}

TEST(GoodRandomGenerator, SixteenAndSixtyFourBitDraws)
{
    Qv::GoodRandom g(11);
    Qv::GoodRandom twin(11);
    // 16 bits from the upper half of each output.
    for (int i = 0; i < 100; ++i) {
        Qv::u16 v = g.getU16(999);
        Qv::u32 raw;
        do {
            // 999 needs ten bits, hence the mask 1023; candidates from 1000 to 1023 are drawn
            // again.
            raw = (twin.getU32() >> 16) & 1023u;
        } while (raw > 999);
        ASSERT_EQ(v, raw);
    }
    // 64 bits: low word first.
    Qv::u64 big = (Qv::u64(1) << 40) + 3;
    for (int i = 0; i < 100; ++i) {
        Qv::u64 v = g.getU64(big);
        Qv::u64 raw;
        do {
            // Separate statements fix the order of the two draws; inside one expression it would
            // be unspecified.
            Qv::u64 low = twin.getU32();
            Qv::u64 high = twin.getU32();
            raw = (low | (high << 32)) & ((Qv::u64(1) << 41) - 1);
        } while (raw > big);
        ASSERT_EQ(v, raw);
    }
    EXPECT_EQ(g.getU64(0), 0u);
    std::set<Qv::u16> seen;
    for (int i = 0; i < 2000; ++i) {
        seen.insert(g.getU16(15));
    }
    // Exactly 16 distinct values means that 0 to 15 all turned up and nothing else did.
    EXPECT_EQ(seen.size(), 16u);
}

TEST(FastRandomGenerator, LinearCongruentialSequence)
{
    Qv::FastRandom f;
    EXPECT_EQ(f.getU32(), 1013904223u);
    EXPECT_EQ(f.getU32(), 1196435762u);
    EXPECT_EQ(f.getU32(), 3519870697u);
    // The state is the last full output, so it is enough to resume the sequence.
    EXPECT_EQ(f.getState(), 3519870697u);
    f.setState(0);
    // getU16 takes the upper 16 bits of each new state: 0x3C6E, then 0x4750.
    EXPECT_EQ(f.getU16(0xFFFF), 1013904223u >> 16);
    EXPECT_EQ(f.getU16(0x7FFF), (1196435762u >> 16) & 0x7FFF);
}

TEST(FastRandomGenerator, RangesAndWideDraws)
{
    Qv::FastRandom f(42);
    std::set<Qv::s32> seen;
    for (int i = 0; i < 1000; ++i) {
        Qv::s32 v = f.getS32(-5, 5);
        ASSERT_GE(v, -5);
        ASSERT_LE(v, 5);
        seen.insert(v);
    }
    // Both ends are included: -5 to 5 makes 11 values.
    EXPECT_EQ(seen.size(), 11u);
    for (int i = 0; i < 100; ++i) {
        f.getS32(INT_MIN, INT_MAX); // the whole range: no overflow
    }
    EXPECT_EQ(f.getS32(7, 7), 7);
    EXPECT_EQ(f.getU32(0), 0u);

    Qv::FastRandom twin(f.getState());
    // With all bits set in the bound no candidate can be rejected, so exactly two outputs are
    // used.
    Qv::u64 v = f.getU64(~Qv::u64(0));
    Qv::u64 low = twin.getU32();
    Qv::u64 high = twin.getU32();
    EXPECT_EQ(v, low | (high << 32));
    for (int i = 0; i < 100; ++i) {
        ASSERT_LE(f.getU64(1000000000000ull), 1000000000000ull);
    }
}

TEST(RandomGenerator, TwoComponents)
{
    Qv::Random r(1234);
    Qv::Random twin(1234);
    Qv::u32 z1 = twin.m_z1, z2 = twin.m_z2;
    z1 = ((z1 & 0xFFFFFFFEu) << 18) ^ (((z1 << 6) ^ z1) >> 13);
    z2 = ((z2 & 0xFFFFFFF8u) << 2) ^ (((z2 << 2) ^ z2) >> 27);
    EXPECT_EQ(r.getU32(), z1 ^ z2);
    // Brings the twin level with r, which has already made one draw.
    twin.getU32();
    Qv::u64 wide = r.getU64();
    Qv::u64 low = twin.getU32();
    Qv::u64 high = twin.getU32();
    EXPECT_EQ(wide, low | (high << 32));
    for (int i = 0; i < 1000; ++i) {
        ASSERT_LE(r.getU32(6), 6u);
    }
    EXPECT_EQ(r.getU32(0), 0u);
}

TEST(RandomGlobals, SeededAndRandomizable)
{
    // The components of the Tausworthe generators must never be all zero.
    EXPECT_NE(Qv::goodRandom.m_z1, 0u);
    EXPECT_NE(Qv::goodRandom.m_z4, 0u);
    EXPECT_NE(Qv::random.m_z2, 0u);
    Qv::goodRandom.randomize();
    Qv::random.randomize();
    Qv::fastRandom.randomize();
    // Randomizing leaves this component at the same value that setSeed gives it.
    EXPECT_EQ(Qv::goodRandom.m_z3, 18087960u);
    EXPECT_LE(Qv::random.getU32(10), 10u);
    EXPECT_LE(Qv::fastRandom.getU16(3), 3);
}
