#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "render/dxt.h"

namespace {

using Qv::u8;
using Qv::u16;
using Qv::u32;

class DxtTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Qv::Dxt::initialize(); }
};

std::array<u8, 8> colorBlock(u16 c0, u16 c1, u32 indices)
{
    return {u8(c0), u8(c0 >> 8), u8(c1), u8(c1 >> 8), u8(indices), u8(indices >> 8), u8(indices >> 16),
            u8(indices >> 24)};
}

// Pixels 0 to 3 take indices 0 to 3, and so does every row.
constexpr u32 kIndexRamp = 0xE4E4E4E4;

TEST_F(DxtTest, Dxt1DecodesFourAndThreeColourBlocks)
{
    struct Case {
        const char* name;
        u16 c0, c1;
        std::array<std::array<u8, 3>, 4> colors;
    };
    const Case cases[] = {
        // Red over blue: thirds with floor division.
        {"four colours", 0xF800, 0x001F, {{{255, 0, 0}, {0, 0, 255}, {170, 0, 85}, {85, 0, 170}}}},
        // Blue under red: the middle and black.
        {"three colours", 0x001F, 0xF800, {{{0, 0, 255}, {255, 0, 0}, {127, 0, 127}, {0, 0, 0}}}},
        // Equal colours use the three-colour rule: index 3 is black.
        {"equal colours", 0x07E0, 0x07E0, {{{0, 255, 0}, {0, 255, 0}, {0, 255, 0}, {0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        const auto block = colorBlock(c.c0, c.c1, kIndexRamp);
        u8 rgb[48];
        Qv::Dxt::decompressDxt1(block.data(), rgb);
        for (int i = 0; i < 16; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(rgb[3 * i + k], c.colors[i % 4][k]) << c.name << " pixel " << i << " channel " << k;
    }
}

TEST_F(DxtTest, Dxt3AndDxt5AlphaPalettes)
{
    u8 alpha[16];
    // DXT3: nibbles, low one first, times 17.
    const u8 dxt3[8] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    Qv::Dxt::decompressDxt3Alpha(dxt3, alpha);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(alpha[i], i * 17);

    // DXT5: indices 0 to 7 on pixels 0 to 7, again on 8 to 15.
    const u32 ramp = 0xFAC688; // 0,1,2,...,7 in three-bit fields
    const u8 eight[8] = {200, 60, u8(ramp), u8(ramp >> 8), u8(ramp >> 16), u8(ramp), u8(ramp >> 8), u8(ramp >> 16)};
    Qv::Dxt::decompressDxt5Alpha(eight, alpha);
    const int expected8[8] = {200, 60, 180, 160, 140, 120, 100, 80};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(alpha[i], expected8[i % 8]) << "eight values, pixel " << i;

    const u8 six[8] = {60, 200, u8(ramp), u8(ramp >> 8), u8(ramp >> 16), u8(ramp), u8(ramp >> 8), u8(ramp >> 16)};
    Qv::Dxt::decompressDxt5Alpha(six, alpha);
    const int expected6[8] = {60, 200, 88, 116, 144, 172, 0, 255};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(alpha[i], expected6[i % 8]) << "six values, pixel " << i;
}

TEST_F(DxtTest, Dxt5AlphaEncoderEdgeCases)
{
    u8 block[8];
    // All opaque: both modes are exact, the six-value block wins the tie and
    // index 1 wins its tie with index 7.
    std::vector<u8> alpha(16, 255);
    Qv::Dxt::compressDxt5Alpha(alpha.data(), block);
    const u8 allOnes[8] = {0, 255, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24};
    EXPECT_EQ(std::vector<u8>(block, block + 8), std::vector<u8>(allOnes, allOnes + 8));

    // Only 0 and 255: index 0 for 0, index 1 for 255.
    for (int i = 0; i < 16; ++i)
        alpha[i] = (i % 3 == 0) ? 0 : 255;
    Qv::Dxt::compressDxt5Alpha(alpha.data(), block);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[1], 255);
    Qv::u64 bits = 0;
    for (int k = 5; k >= 0; --k)
        bits = (bits << 8) | block[2 + k];
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((bits >> (3 * i)) & 7, alpha[i] ? 1u : 0u) << "pixel " << i;

    // A spread of values decodes close to the input.
    for (int i = 0; i < 16; ++i)
        alpha[i] = u8(30 + 11 * i);
    Qv::Dxt::compressDxt5Alpha(alpha.data(), block);
    u8 decoded[16];
    Qv::Dxt::decompressDxt5Alpha(block, decoded);
    for (int i = 0; i < 16; ++i)
        EXPECT_LE(std::abs(decoded[i] - alpha[i]), 14) << "pixel " << i;
}

TEST_F(DxtTest, EqualPixelsAndMidGrey)
{
    // Sixteen equal pixels: the four-colour mode has equal end points and indices 0.
    std::vector<u8> rgb(48);
    for (int i = 0; i < 16; ++i) {
        rgb[3 * i] = 200;
        rgb[3 * i + 1] = 40;
        rgb[3 * i + 2] = 90;
    }
    u8 block[8];
    Qv::Dxt::compress4Colors_YCbCr(rgb.data(), Qv::Dxt::oneWeights, block, 0.5f);
    EXPECT_EQ(block[0], block[2]);
    EXPECT_EQ(block[1], block[3]);
    EXPECT_EQ(block[4] | block[5] | block[6] | block[7], 0);

    // Mid grey: the single-colour block from entry 128 of both tables beats it.
    std::fill(rgb.begin(), rgb.end(), 128);
    Qv::Dxt::compressDxt1_YCbCr(rgb.data(), block, 0.5f);
    const u16 a = u16((Qv::Dxt::scTable31[128][0] << 11) | (Qv::Dxt::scTable63[128][0] << 5) | Qv::Dxt::scTable31[128][0]);
    const u16 b = u16((Qv::Dxt::scTable31[128][1] << 11) | (Qv::Dxt::scTable63[128][1] << 5) | Qv::Dxt::scTable31[128][1]);
    const u16 first = u16(block[0] | (block[1] << 8)), second = u16(block[2] | (block[3] << 8));
    EXPECT_EQ(first, a < b ? b : a);
    EXPECT_EQ(second, a < b ? a : b);
    u8 decoded[48];
    Qv::Dxt::decompressDxt1(block, decoded);
    for (int i = 0; i < 48; ++i)
        EXPECT_LE(std::abs(decoded[i] - 128), 1) << "byte " << i;
}

// A gradient from one colour to another along the pixel order.
std::vector<u8> gradient(const int from[3], const int to[3])
{
    std::vector<u8> rgb(48);
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k)
            rgb[3 * i + k] = u8(from[k] + (to[k] - from[k]) * i / 15);
    return rgb;
}

TEST_F(DxtTest, FourColourBlocksPutTheLargerCodeFirstAndDecodeBack)
{
    // End points whose principal order gives the smaller code first are
    // written swapped with their indices renumbered.
    const int pairs[][2][3] = {
        {{10, 20, 200}, {240, 230, 30}},
        {{240, 10, 10}, {10, 240, 10}},
        {{0, 0, 0}, {255, 255, 255}},
        {{200, 100, 0}, {0, 100, 200}},
    };
    for (const auto& pair : pairs) {
        const auto rgb = gradient(pair[0], pair[1]);
        u8 block[8];
        Qv::Dxt::compress4Colors_YCbCr(rgb.data(), Qv::Dxt::oneWeights, block, 0.5f);
        const u16 first = u16(block[0] | (block[1] << 8)), second = u16(block[2] | (block[3] << 8));
        EXPECT_GT(first, second);
        u8 decoded[48];
        Qv::Dxt::decompressDxt1(block, decoded);
        for (int i = 0; i < 48; ++i)
            EXPECT_LE(std::abs(decoded[i] - rgb[i]), 40) << "byte " << i;
    }
}

TEST_F(DxtTest, ThreeColourBlocksKeepTheSmallerCodeFirst)
{
    const int a[3] = {250, 10, 10}, b[3] = {10, 10, 250};
    const auto rgb = gradient(a, b);
    u8 block[8];
    Qv::Dxt::compress3Colors_YCbCr(rgb.data(), Qv::Dxt::oneWeights, block, 0.5f);
    const u16 first = u16(block[0] | (block[1] << 8)), second = u16(block[2] | (block[3] << 8));
    EXPECT_LE(first, second);
    const u32 indices = u32(block[4]) | (u32(block[5]) << 8) | (u32(block[6]) << 16) | (u32(block[7]) << 24);
    for (int i = 0; i < 16; ++i)
        EXPECT_NE((indices >> (2 * i)) & 3, 3u) << "pixel " << i;
}

TEST_F(DxtTest, Dxt5RoundTripWeightsTransparentPixelsLess)
{
    const int from[3] = {0, 64, 128}, to[3] = {255, 192, 64};
    const auto rgb = gradient(from, to);
    u8 alpha[16];
    for (int i = 0; i < 16; ++i)
        alpha[i] = u8(i * 17);
    u8 block[16];
    Qv::Dxt::compressDxt5_YCbCr(rgb.data(), alpha, block, 0.5f);
    u8 decodedRgb[48], decodedAlpha[16];
    Qv::Dxt::decompressDxt5(block, decodedRgb, decodedAlpha);
    for (int i = 0; i < 16; ++i) {
        EXPECT_LE(std::abs(decodedAlpha[i] - alpha[i]), 18) << "alpha " << i; // half of 255 / 7
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(std::abs(decodedRgb[3 * i + k] - rgb[3 * i + k]), 40) << "pixel " << i;
    }
}

} // namespace
