/*
 * These tests pin down texture storage and conversion: level sizes, shape limits, mip generation,
 * block decoding, Morton and tiled reordering, and strip conversion. Most build a small texture
 * from hand-written bytes through planeWith, run one operation in place, then compare the new
 * format and the pixels that pixelsOf returns. Expected values are mostly worked out by hand; the
 * small DXT1 case instead borrows the library's single-block decoder, so there only pixel
 * placement is checked. Levels lie one after another in a single buffer, largest first, which is
 * why many checks use fixed byte offsets.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/swizzle.h"
#include "render/dxt.h"
#include "render/texture.h"
#include "render/textureorder.h"
#include "texturepixels.h"

namespace {

using Qv::s32;
using Qv::s64;
using Qv::u8;

TEST(PixelFormatTest, LevelSizes)
{
    struct Case {
        s32 format, width, height, mips;
        s64 bytes;
    };
    // Each size is the sum over the levels, with sides halved and kept at 1 or more. For RGBA8 256
    // x 64 the nine levels hold 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 2 + 1 = 21847 pixels,
    // times 4 is 87388 bytes. Zero levels give zero bytes.
    const Case cases[] = {
        {Qv::DXT1, 2, 2, 2, 16},           // one block per level
        {Qv::PVRTC4_RGBA, 8, 8, 4, 128},   // 32 bytes at the least
        {Qv::PVRTC2_RGB, 8, 8, 2, 16 + 4}, // no minimum for 2 bits
        {Qv::DXT1, 6, 6, 1, 8},            // partial blocks are not counted
        {Qv::DXT5, 8, 8, 1, 64},
        {Qv::BC5, 4, 4, 3, 48},
        {Qv::ETC1, 16, 4, 1, 32},
        {Qv::RGB8, 3, 2, 2, 18 + 3},
        {Qv::RGBA8, 256, 64, 9, 87388},
        {Qv::MortonDXT5, 8, 8, 4, 64 + 16 + 16 + 16},
        {Qv::RGBA8, 4, 4, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Qv::planePixelsSizeInBytes(c.format, c.width, c.height, c.mips), c.bytes)
            << "format " << c.format << " " << c.width << "x" << c.height;

    // Cube faces: BC5 is no block format there.
    EXPECT_EQ(Qv::cubeFaceSizeInBytes(Qv::DXT1, 8, 4), 32 + 8 + 8 + 8);
    // A 4 x 4 face at 4 bits a pixel would need just 8 bytes, so this shows that the 32-byte
    // minimum holds for cube faces too.
    EXPECT_EQ(Qv::cubeFaceSizeInBytes(Qv::PVRTC4_RGB, 4, 1), 32);
    EXPECT_EQ(Qv::cubeFaceSizeInBytes(Qv::BC5, 4, 1), 0);

    EXPECT_EQ(Qv::fullMipChainLength(1, 1), 1);
    EXPECT_EQ(Qv::fullMipChainLength(256, 64), 9);
    // The longer side decides and is rounded down to a power of two: 100, 50, 25, 12, 6, 3, 1
    // makes 7 levels.
    EXPECT_EQ(Qv::fullMipChainLength(100, 64), 7);
}

TEST(PixelFormatTest, ShapesOutOfRangeAreRefused)
{
    // The largest side accepted here, with its full chain: 16384 is 2 to the 14th, so 15 levels. A
    // null result means the shape is fine, otherwise the result describes the problem.
    EXPECT_EQ(Qv::planeTextureShapeProblem(Qv::RGBA8, 16384, 16384, 15), nullptr);
    EXPECT_NE(Qv::planeTextureShapeProblem(Qv::RGBA8, 16385, 4, 1), nullptr);
    EXPECT_NE(Qv::planeTextureShapeProblem(Qv::RGBA8, 0, 4, 1), nullptr);
    EXPECT_NE(Qv::planeTextureShapeProblem(Qv::RGBA8, -4, 4, 1), nullptr);
    // A 4 x 4 texture has 3 levels at most (4, 2, 1), so a fourth is refused.
    EXPECT_NE(Qv::planeTextureShapeProblem(Qv::RGBA8, 4, 4, 4), nullptr);
    EXPECT_NE(Qv::planeTextureShapeProblem(Qv::RGBA8, 4, 4, -1), nullptr);
    EXPECT_NE(Qv::planeTextureShapeProblem(90, 4, 4, 1), nullptr);
    EXPECT_EQ(Qv::cubeTextureShapeProblem(Qv::RGBA8, 8192, 1), nullptr);
    EXPECT_NE(Qv::cubeTextureShapeProblem(Qv::RGBA8, 16384, 1), nullptr); // 6 GiB
}

// Builds a texture whose whole level chain is given in bytes, so the vector must be as long as the
// format, size and level count demand. The caller owns the result; the tests put it straight into
// a unique_ptr.
Qv::PlaneTexture* planeWith(s32 width, s32 height, Qv::PixelFormat format, s32 mips, const std::vector<u8>& bytes)
{
    auto* t = new Qv::PlaneTexture();
    t->createPixels(width, height, format, mips, 0);
    EXPECT_EQ(size_t(t->pixelsSizeInBytes()), bytes.size());
    // An empty vector may return a null data pointer, which memcpy must not get even for a length
    // of 0. The texture with no levels takes this path.
    if (!bytes.empty())
        std::memcpy(t->m_pixels, bytes.data(), bytes.size());
    return t;
}

using texturetest::pixelsOf;

TEST(TextureTest, ConvertToLuminanceAlpha)
{
    std::unique_ptr<Qv::PlaneTexture> t(planeWith(2, 1, Qv::RGBA8, 1, {255, 255, 255, 128, 1, 0, 0, 0}));
    t->convertTo(Qv::LA8);
    EXPECT_EQ(t->m_format, Qv::LA8);
    // White keeps luminance 255, while a red of 1 alone weighs too little to reach 1 and becomes
    // 0. Alpha is carried over unchanged.
    EXPECT_EQ(pixelsOf(*t), (std::vector<u8>{255, 128, 0, 0}));
    EXPECT_TRUE(t->hasAlphaChannel());
    // The texture is LA8 by now, so a second conversion starts from a format that convertTo does
    // not accept. The death check runs in a child process and leaves this process's texture as it
    // was.
    EXPECT_DEATH(t->convertTo(Qv::LA8), "only RGBA8");
}

TEST(TextureTest, MissingMipLevelsAreAveragedFromLevelZero)
{
    // 4 x 2 RGBA8: level 1 is 2 x 1 (2 x 2 blocks), level 2 the rounded mean of all eight.
    std::vector<u8> level0;
    // Chosen so that the source of level 2 shows in red: averaging the rounded level 1 values
    // would give (53 + 64 + 1) >> 1 = 59, while averaging level 0 directly gives 58.
    const int values[8] = {0, 10, 20, 31, 100, 101, 102, 103};
    for (int v : values)
        level0.insert(level0.end(), {u8(v), u8(255 - v), u8(v / 2), 255});
    std::unique_ptr<Qv::PlaneTexture> t(planeWith(4, 2, Qv::RGBA8, 1, level0));
    Qv::ExporterMessages messages;
    EXPECT_EQ(t->generateMissingMipmaps(messages), 1);
    EXPECT_EQ(t->m_mipCount, 3);
    const auto p = pixelsOf(*t);
    ASSERT_EQ(p.size(), size_t(32 + 8 + 4));
    // (0 + 10 + 100 + 101 + 2) >> 2 and (20 + 31 + 102 + 103 + 2) >> 2.
    EXPECT_EQ(p[32], 53);
    // Offsets follow the chain: level 0 fills bytes 0 to 31, level 1 has pixels at 32 and 36, and
    // level 2 starts at 40.
    EXPECT_EQ(p[36], 64);
    EXPECT_EQ(p[35], 255);
    // (0+10+20+31+100+101+102+103 + 4) >> 3
    EXPECT_EQ(p[40], 58);
    EXPECT_EQ(p[41], 197); // (8 * 255 - 467 + 4) >> 3
    EXPECT_EQ(messages.m_text.length(), 0);

    // RGB8 at 3 bytes a pixel, a non-square chain.
    std::unique_ptr<Qv::PlaneTexture> rgb(planeWith(4, 1, Qv::RGB8, 1, {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15}));
    rgb->generateMissingMipmaps(messages);
    EXPECT_EQ(rgb->m_mipCount, 3);
    // With a height of 1 only the width shrinks, so level 1 averages pairs, (1 + 5 + 1) >> 1 = 3,
    // and level 2 averages the four original pixels, (1 + 5 + 9 + 13 + 2) >> 2 = 7.
    EXPECT_EQ(pixelsOf(*rgb), (std::vector<u8>{1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, 3, 4, 5, 11, 12, 13, 7, 8, 9}));

    std::unique_ptr<Qv::PlaneTexture> dxt(planeWith(4, 4, Qv::DXT1, 1, std::vector<u8>(8)));
    EXPECT_DEATH(dxt->generateMissingMipmaps(messages), "RGB8, ARGB8 and RGBA8");
}

TEST(TextureTest, ScaleDownRoundsAndCopies)
{
    const u8 source[2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8}; // 2 x 1 RGBA
    u8 out[8] = {};
    // The last two arguments are the shifts by which width and height shrink. With both 0 each
    // pixel is its own mean, so the output equals the source.
    Qv::scaleDown_log_rgba8888(source, 2, 1, 8, out, 8, 0, 0);
    EXPECT_EQ(std::memcmp(out, source, 8), 0);
    // One halving in x leaves a single pixel, hence the output row of 4 bytes.
    Qv::scaleDown_log_rgba8888(source, 2, 1, 8, out, 4, 1, 0);
    EXPECT_EQ(out[0], 3); // (1 + 5 + 1) >> 1
    EXPECT_EQ(out[3], 6); // (4 + 8 + 1) >> 1
}

// Blocks of the four-colour DXT1 kind with distinct colours.
std::vector<u8> dxt1Block(Qv::u16 c0, Qv::u16 c1, Qv::u32 indices)
{
    // DXT1 stores both colours and the index word with the low byte first. A first colour greater
    // than the second selects the four-colour mode, so callers must pass c0 > c1.
    return {u8(c0), u8(c0 >> 8), u8(c1), u8(c1 >> 8), u8(indices), u8(indices >> 8), u8(indices >> 16), u8(indices >> 24)};
}

std::vector<u8> decodedDxt1(const std::vector<u8>& block)
{
    // A block decodes to 4 x 4 pixels of 3 bytes, 48 in all, with 12 bytes to a row.
    std::vector<u8> rgb(48);
    Qv::Dxt::decompressDxt1(block.data(), rgb.data());
    return rgb;
}

TEST(TextureTest, DecompressDxtAndTwoChannelBlocks)
{
    // A 2 x 2 DXT1 level writes only its own pixels.
    const auto block = dxt1Block(0xF800, 0x001F, 0x000000E4);
    std::unique_ptr<Qv::PlaneTexture> t(planeWith(2, 2, Qv::DXT1, 1, block));
    t->decompress();
    EXPECT_EQ(t->m_format, Qv::RGB8);
    const auto full = decodedDxt1(block);
    std::vector<u8> expected;
    // The level keeps the left two pixels of the block's first two rows: bytes 0 to 5 and 12 to
    // 17. Index byte 0xE4 gives the first row indices 0, 1, 2, 3, so a pixel taken from the wrong
    // column would show.
    expected.insert(expected.end(), full.begin(), full.begin() + 6);
    expected.insert(expected.end(), full.begin() + 12, full.begin() + 18);
    EXPECT_EQ(pixelsOf(*t), expected);

    // Byte-swapped DXT3 (57) is swapped back, then decoded to RGBA8.
    std::vector<u8> dxt3(16);
    // DXT3 holds 4 bits of alpha per pixel, widened by a factor of 17: 7 becomes 119, which is
    // 0x77.
    for (int i = 0; i < 8; ++i)
        dxt3[i] = 0x77;
    // 0x07E0 is full green in 5-6-5 bits, and index 0 picks it for all 16 pixels.
    const auto color = dxt1Block(0x07E0, 0x0000, 0);
    std::copy(color.begin(), color.end(), dxt3.begin() + 8);
    std::vector<u8> swapped = dxt3;
    Qv::swapBytePairs(swapped.data(), 16);
    std::unique_ptr<Qv::PlaneTexture> s(planeWith(4, 4, Qv::PixelFormat(57), 1, swapped));
    s->decompress();
    EXPECT_EQ(s->m_format, Qv::RGBA8);
    const auto p = pixelsOf(*s);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(p[4 * i + 1], 255) << "green of pixel " << i;
        EXPECT_EQ(p[4 * i + 3], 0x77) << "alpha of pixel " << i;
    }

    // BC5: first channel into luminance, second into alpha.
    std::vector<u8> bc5 = {40, 40, 0, 0, 0, 0, 0, 0, 200, 200, 0, 0, 0, 0, 0, 0};
    // Each channel has its own 8 bytes, two end values followed by indices. With equal ends and
    // zero indices the whole channel is constant, so the first luminance and the last alpha are
    // enough to tell the channels apart.
    std::unique_ptr<Qv::PlaneTexture> b(planeWith(4, 4, Qv::BC5, 1, bc5));
    b->decompress();
    EXPECT_EQ(b->m_format, Qv::LA8);
    const auto la = pixelsOf(*b);
    ASSERT_EQ(la.size(), size_t(32));
    EXPECT_EQ(la[0], 40);
    EXPECT_EQ(la[31], 200);

    // Plain formats stay; formats without a decoder stop.
    std::unique_ptr<Qv::PlaneTexture> plain(planeWith(1, 1, Qv::RGBA8, 1, {1, 2, 3, 4}));
    plain->decompress();
    EXPECT_EQ(pixelsOf(*plain), (std::vector<u8>{1, 2, 3, 4}));
    std::unique_ptr<Qv::PlaneTexture> dxt2(planeWith(4, 4, Qv::DXT2, 1, std::vector<u8>(16)));
    EXPECT_DEATH(dxt2->decompress(), "not supported");
    std::unique_ptr<Qv::PlaneTexture> pvr(planeWith(8, 8, Qv::PVRTC4_RGB, 1, std::vector<u8>(32)));
    EXPECT_DEATH(pvr->decompress(), "not supported");
    // With no levels there is nothing to decode, so the missing PVRTC decoder is not reached and
    // just the format changes.
    std::unique_ptr<Qv::PlaneTexture> empty(planeWith(8, 8, Qv::PVRTC4_RGBA, 0, {}));
    empty->decompress();
    EXPECT_EQ(empty->m_format, Qv::RGBA8);
}

// An ETC1 block (most significant byte first) from its two words.
std::vector<u8> etc1Block(Qv::u32 high, Qv::u32 low)
{
    return {u8(high >> 24), u8(high >> 16), u8(high >> 8), u8(high), u8(low >> 24), u8(low >> 16), u8(low >> 8), u8(low)};
}

TEST(TextureTest, DecompressEtc1InBothModes)
{
    // Individual mode: left half base 8 * 17 = 136, right half 3 * 17 = 51,
    // tables 0 (left) and 7 (right); pixel (1, 0) has index 3 (-8), pixel
    // (2, 0) index 1 (+183), the others index 0 (+2 / +47).
    const Qv::u32 high = (8u << 28) | (3u << 24) | (8u << 20) | (3u << 16) | (8u << 12) | (3u << 8) | (0u << 5) | (7u << 2);
    // ETC1 numbers pixels down the columns, so (x, y) is bit 4 * x + y. The upper 16 bits hold the
    // high index bits and the lower 16 the low ones: bit 4 set in both gives (1, 0) index 3, bit 8
    // in the lower half alone gives (2, 0) index 1.
    const Qv::u32 low = (1u << (16 + 4)) | (1u << 4) | (1u << 8);
    std::unique_ptr<Qv::PlaneTexture> t(planeWith(4, 4, Qv::ETC1, 1, etc1Block(high, low)));
    t->decompress();
    EXPECT_EQ(t->m_format, Qv::RGBX8);
    const auto p = pixelsOf(*t);
    auto at = [&](int x, int y) { return std::vector<u8>(p.begin() + 4 * (y * 4 + x), p.begin() + 4 * (y * 4 + x) + 4); };
    // The left half is 136 + 2 = 138 and 136 - 8 = 128; the right half is 51 + 183 = 234 and 51 +
    // 47 = 98.
    EXPECT_EQ(at(0, 0), (std::vector<u8>{138, 138, 138, 255}));
    EXPECT_EQ(at(1, 0), (std::vector<u8>{128, 128, 128, 255}));
    EXPECT_EQ(at(2, 0), (std::vector<u8>{234, 234, 234, 255}));
    EXPECT_EQ(at(3, 3), (std::vector<u8>{98, 98, 98, 255}));

    // Differential, flipped: top base 16 (132), bottom 16 - 1 = 15 (123) in
    // red only; table 2 everywhere (+9).
    const Qv::u32 diffHigh = (16u << 27) | (7u << 24) | (0u << 19) | (0u << 11) | (2u << 5) | (2u << 2) | 2u | 1u;
    std::unique_ptr<Qv::PlaneTexture> d(planeWith(4, 4, Qv::ETC1, 1, etc1Block(diffHigh, 0)));
    d->decompress();
    const auto q = pixelsOf(*d);
    EXPECT_EQ(q[0], 141);           // (0, 0), top
    EXPECT_EQ(q[4 * 12], 132);      // (0, 3), bottom: 123 + 9
    EXPECT_EQ(q[1], 9);             // green 0 + 9
}

TEST(TextureTest, MortonOrderGoesBackToLinear)
{
    // 8 x 8 DXT1: blocks A, B, C, D in Morton order are (0,0), (0,1), (1,0), (1,1).
    std::vector<u8> morton;
    for (int b = 0; b < 4; ++b)
        for (int k = 0; k < 8; ++k)
            morton.push_back(u8(16 * b + k));
    std::unique_ptr<Qv::PlaneTexture> t(planeWith(8, 8, Qv::MortonDXT1, 1, morton));
    EXPECT_TRUE(t->mortonToLinear());
    EXPECT_EQ(t->m_format, Qv::DXT1);
    const auto p = pixelsOf(*t);
    // For each block in row order, its place in the Morton data. Here y varies fastest, so the
    // block right of the first is stored third and begins with 32.
    const int order[4] = {0, 2, 1, 3};
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(p[8 * b], 16 * order[b]) << "block " << b;
    // The format is already linear after the first call, so there is nothing left to reorder and
    // the result is false.
    EXPECT_FALSE(t->mortonToLinear());

    // RGBA8 texels, 4 x 2 and a 2 x 1 level.
    std::vector<u8> texels;
    for (int i = 0; i < 8 + 2; ++i)
        texels.insert(texels.end(), {u8(i), 0, 0, 0});
    std::unique_ptr<Qv::PlaneTexture> r(planeWith(4, 2, Qv::MortonRGBA8, 2, texels));
    r->mortonToLinear();
    EXPECT_EQ(r->m_format, Qv::RGBA8);
    const auto q = pixelsOf(*r);
    // Each texel's first byte is its stored position, so the linear result must show the Morton
    // index of (x, y). The 2 and 1 are the bit counts of a width of 4 and a height of 2.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(q[4 * (y * 4 + x)], Qv::zir2MortonInterleave(x, 2, y, 1)) << x << "," << y;
    // Level 1 starts after the 32 bytes of level 0 and is reordered on its own; in a 2 x 1 level
    // both texels keep their places.
    EXPECT_EQ(q[32], 8);
    EXPECT_EQ(q[36], 9);

    // Decompression goes through the same reordering.
    std::vector<u8> mortonBlocks(32, 0);
    std::unique_ptr<Qv::PlaneTexture> m(planeWith(8, 8, Qv::MortonDXT1, 1, mortonBlocks));
    m->decompress();
    EXPECT_EQ(m->m_format, Qv::RGB8);
}

TEST(TextureTest, TiledTexelsAndBlocks)
{
    // 75: texels A, B, G, R at their tiled index.
    std::vector<u8> tiled(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int i = Qv::ctrUncompressedZig(x, y, 8, 8);
            tiled[4 * i] = u8(y);     // A
            tiled[4 * i + 3] = u8(x); // R
        }
    std::unique_ptr<Qv::PlaneTexture> t(planeWith(8, 8, Qv::TiledABGR8, 1, tiled));
    t->decompress();
    EXPECT_EQ(t->m_format, Qv::RGBA8);
    const auto p = pixelsOf(*t);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The stored order A, B, G, R is reversed to R, G, B, A, so x, written last, comes out
            // first and y comes out as alpha.
            EXPECT_EQ(p[4 * (y * 8 + x)], x);
            EXPECT_EQ(p[4 * (y * 8 + x) + 3], y);
        }

    // 77: 8 bytes of 4-bit alpha (down the columns), then the ETC1 block with
    // its bytes reversed; one block level.
    std::vector<u8> etc = etc1Block((8u << 28) | (8u << 20) | (8u << 12), 0);
    std::vector<u8> a4(16);
    // Two pixels share a byte, low half first, counted down the columns. Byte 2 holds pixels 4 and
    // 5, and its high half is pixel 5 at (1, 1), where 5 widens to 5 * 17 = 85.
    a4[0] = 0x0F; // pixel (0, 0): 15, pixel (0, 1): 0
    a4[2] = 0x50; // pixel (1, 1): 5
    for (int k = 0; k < 8; ++k)
        a4[8 + k] = etc[7 - k];
    std::unique_ptr<Qv::PlaneTexture> e(planeWith(4, 4, Qv::TiledETC1A4, 1, a4));
    e->decompress();
    EXPECT_EQ(e->m_format, Qv::RGBA8);
    const auto q = pixelsOf(*e);
    EXPECT_EQ(q[0], 138);
    EXPECT_EQ(q[3], 255);
    EXPECT_EQ(q[4 * 4 + 3], 0);
    EXPECT_EQ(q[4 * 5 + 3], 85);

    // A tiled level smaller than a block holds no whole block: its pixels stay 0.
    std::unique_ptr<Qv::PlaneTexture> small(planeWith(2, 2, Qv::TiledETC1, 1, {1, 2}));
    // At half a byte per pixel the 2 x 2 level has just 2 bytes, too few for an 8-byte block. The
    // output is still allocated in full, 4 pixels of 4 bytes.
    small->decompress();
    EXPECT_EQ(pixelsOf(*small), std::vector<u8>(16, 0));
}

TEST(TextureTest, CubeDecompressionFaceByFace)
{
    auto* cube = new Qv::CubeTexture();
    cube->createPixels(4, Qv::DXT1, 2, 0);
    ASSERT_EQ(cube->pixelsSizeInBytes_face(), 16);
    for (int face = 0; face < 6; ++face) {
        // 0x0800 is the lowest bit of the 5-bit red field, so each face gets its own red from 1 to
        // 6. Both levels of a face use the same block.
        const auto block = dxt1Block(Qv::u16(0x0800 * (face + 1)), 0, 0);
        std::memcpy(cube->m_pixels + 16 * face, block.data(), 8);
        std::memcpy(cube->m_pixels + 16 * face + 8, block.data(), 8);
    }
    cube->decompress();
    EXPECT_EQ(cube->m_format, Qv::RGB8);
    ASSERT_EQ(cube->pixelsSizeInBytes_face(), 48 + 12);
    for (int face = 0; face < 6; ++face) {
        // Widening 5 bits to 8 repeats the top bits: the last face has 6, giving 48 + 1 = 49.
        const int red = ((face + 1) << 3) | ((face + 1) >> 2);
        EXPECT_EQ(cube->m_pixels[60 * face], red) << "face " << face;
        // A decoded face takes 60 bytes, with level 1 at offset 48; the further 9 reach its last
        // pixel, (1, 1).
        EXPECT_EQ(cube->m_pixels[60 * face + 48 + 9], red) << "face " << face << " level 1";
    }
    // Formats without a cube decoder stay as they are.
    auto* other = new Qv::CubeTexture();
    other->createPixels(4, Qv::ETC1, 1, 0);
    other->decompress();
    EXPECT_EQ(other->m_format, Qv::ETC1);
    Qv::ExporterMessages messages;
    // A cube in a compressed format reports 0 here instead of stopping the program as the DXT1
    // plane does.
    EXPECT_EQ(other->generateMissingMipmaps(messages), 0);
    delete cube;
    delete other;
}

TEST(TextureOrderTest, BlockStripsRoundTrip)
{
    std::vector<u8> blocks(32);
    for (int i = 0; i < 32; ++i)
        blocks[i] = u8(i);
    std::vector<u8> strips(32), back(32);
    Qv::convertBlockStrips(blocks.data(), strips.data(), 32, 16, true);
    // For 16-byte blocks the strips are the first 8 bytes of each block, then the next 4 of each,
    // then the last 4 of each.
    const std::vector<u8> expected = {0,  1,  2,  3,  4,  5,  6,  7,  16, 17, 18, 19, 20, 21, 22, 23,
                                      8,  9,  10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31};
    EXPECT_EQ(strips, expected);
    // The final flag sets the direction; false must undo exactly what true did.
    Qv::convertBlockStrips(strips.data(), back.data(), 32, 16, false);
    EXPECT_EQ(back, blocks);
    Qv::convertBlockStrips(blocks.data(), strips.data(), 16, 8, true);
    // An 8-byte block splits into two strips of 4. Only 16 bytes were converted, so the rest of
    // the buffer still holds the earlier result and is left out.
    EXPECT_EQ(std::vector<u8>(strips.begin(), strips.begin() + 16),
              (std::vector<u8>{0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15}));
}

} // namespace
