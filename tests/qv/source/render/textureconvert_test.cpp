/*
 * Builds small textures in memory, runs them through the conversion for a numbered target
 * platform, and compares the resulting format, size, messages and bytes with expected values.
 * Inputs come from the helpers below: either bytes given by hand or a fixed ramp, so a moved byte
 * can be traced back to its old position. Plane textures and cube maps go through the same
 * convertTo call but follow different rules, and the step methods (dropping levels, tinting,
 * alpha, DXT compression) are also called directly. Unsupported formats are expected to end the
 * process, which the death tests check by message text. The last test compares conversionStop,
 * which predicts such stops, with a table.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/swizzle.h"
#include "render/dxt.h"
#include "render/texture.h"
#include "render/textureexport.h"
#include "render/textureorder.h"

namespace {

using Qv::s32;
using Qv::u8;
using Bytes = std::vector<u8>;
using Params = Qv::Texture::ConvertParameters;

// A named plane texture whose pixels are the given bytes, or a byte ramp
// when none are given.
std::unique_ptr<Qv::PlaneTexture> plane(s32 width, s32 height, s32 format, s32 mips, const Bytes& bytes = {})
{
    auto t = std::make_unique<Qv::PlaneTexture>();
    t->setName("tex");
    t->createPixels(width, height, Qv::PixelFormat(format), mips, 0);
    // The size covers all mip levels together, so a byte list must hold the levels one after
    // another, largest first. A list that is too short makes at() throw; surplus bytes are
    // ignored.
    const s32 size = t->pixelsSizeInBytes();
    // The ramp steps by 7, which is odd, so it takes 256 different values before it repeats: 3,
    // 10, 17 and so on. Neighbouring bytes therefore differ and a swapped or shifted byte shows
    // up.
    for (s32 i = 0; i < size; ++i)
        t->m_pixels[i] = bytes.empty() ? u8(i * 7 + 3) : bytes.at(size_t(i));
    return t;
}

std::unique_ptr<Qv::CubeTexture> cube(s32 size, s32 format, s32 mips)
{
    auto t = std::make_unique<Qv::CubeTexture>();
    t->setName("sky");
    t->createPixels(size, Qv::PixelFormat(format), mips, 0);
    // The face size times six is the whole buffer. Faces lie one after another, which is why the
    // cube map test finds face 1 at an offset of one face size.
    const s32 bytes = 6 * t->pixelsSizeInBytes_face();
    for (s32 i = 0; i < bytes; ++i)
        t->m_pixels[i] = u8(i * 5 + 1);
    return t;
}

Bytes pixels(const Qv::PlaneTexture& t)
{
    // This is a copy, so a snapshot taken before a conversion stays valid when the texture's
    // pixels are rewritten or change in size, as when 9 bytes of RGB8 become 12 of XRGB8.
    return Bytes(t.m_pixels, t.m_pixels + t.pixelsSizeInBytes());
}

std::string text(const Qv::ExporterMessages& m)
{
    const Qv::PureString s = m.getText();
    // A message object without text may give a null pointer, from which a std::string must not be
    // built; it counts as the empty string here.
    return s.chars() ? std::string(s.chars(), size_t(s.length())) : std::string();
}

Params target(s32 platform)
{
    // Only the platform is set. Tests that want a compression step or the alternate RGB form
    // switch it on in the returned object, so the other parameters keep their defaults.
    Params p;
    p.targetPlatform = platform;
    return p;
}

TEST(TextureConvertTest, ByteOrdersOfTargetsOneAndTwo)
{
    // One message object serves the whole test, and the check for empty text further down
    // therefore covers all conversions before it.
    Qv::ExporterMessages m;
    auto rgba = plane(1, 1, Qv::RGBA8, 1, {10, 20, 30, 40});
    EXPECT_TRUE(rgba->convertTo(target(1), m));
    EXPECT_EQ(rgba->m_format, Qv::ARGB8);
    // Alpha moves from the last byte to the first and the colours shift up by one: 10, 20, 30, 40
    // becomes 40, 10, 20, 30.
    EXPECT_EQ(pixels(*rgba), (Bytes{40, 10, 20, 30}));

    auto dxt1 = plane(4, 4, Qv::DXT1, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_TRUE(dxt1->convertTo(target(1), m));
    EXPECT_EQ(dxt1->m_format, Qv::SwappedDXT1);
    // The swap works on 16-bit words: each pair of bytes changes places, so 1, 2 becomes 2, 1.
    // Applying it twice restores the block, which the way back with target 2 relies on.
    EXPECT_EQ(pixels(*dxt1), (Bytes{2, 1, 4, 3, 6, 5, 8, 7}));
    // Already swapped: unchanged; back with target 2.
    EXPECT_TRUE(dxt1->convertTo(target(1), m));
    EXPECT_EQ(dxt1->m_format, Qv::SwappedDXT1);
    EXPECT_TRUE(dxt1->convertTo(target(2), m));
    EXPECT_EQ(dxt1->m_format, Qv::DXT1);
    EXPECT_EQ(pixels(*dxt1), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));

    Bytes block(16);
    for (int i = 0; i < 16; ++i)
        block[size_t(i)] = u8(i);
    // The block holds 0 to 15, so undoing the word swap puts 1 into byte 0. Checking that one byte
    // is enough to tell a swapped block from an untouched one.
    auto swapped3 = plane(4, 4, 57, 1, block);
    EXPECT_TRUE(swapped3->convertTo(target(2), m));
    EXPECT_EQ(swapped3->m_format, Qv::DXT3);
    EXPECT_EQ(pixels(*swapped3)[0], 1);

    auto plain = plane(2, 1, Qv::RGBA8, 1);
    const Bytes before = pixels(*plain);
    EXPECT_TRUE(plain->convertTo(target(2), m));
    EXPECT_EQ(plain->m_format, Qv::RGBA8);
    EXPECT_EQ(pixels(*plain), before);

    // RGB8 becomes XRGB8 for targets 1, 2 and 4, all levels.
    for (s32 platform : {1, 2, 4}) {
        // Level 0 has two pixels and level 1 has one, which makes 9 bytes. If only the first level
        // were widened, the last four expected bytes, 255, 7, 8, 9, would be missing.
        auto rgb = plane(2, 1, Qv::RGB8, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        EXPECT_TRUE(rgb->convertTo(target(platform), m));
        EXPECT_EQ(rgb->m_format, Qv::XRGB8);
        EXPECT_EQ(pixels(*rgb), (Bytes{255, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9})) << "target " << platform;
    }
    EXPECT_EQ(text(m), "");

    // Other targets leave the texture alone; target 1 stops on plain formats it does not know.
    for (s32 platform : {0, 3, 5, 7, 8, 10}) {
        // This holds while no compression parameter is set; targets 3 and 5 do act on the pixels
        // once a later test turns one on.
        auto t = plane(4, 4, Qv::RGBA8, 1);
        EXPECT_TRUE(t->convertTo(target(platform), m));
        EXPECT_EQ(t->m_format, Qv::RGBA8);
    }
    auto l8 = plane(4, 4, Qv::L8, 1);
    // A death test runs its statement in a child process, so the texture in this process is not
    // changed by it. Later tests depend on that when they use the same texture after an expected
    // death.
    EXPECT_DEATH(l8->convertTo(target(1), m), "texture 'tex': target 1 does not take");
}

TEST(TextureConvertTest, MortonOrderOfTargetFour)
{
    Qv::ExporterMessages m;
    // 8 x 8 DXT1: four blocks, Morton order (0,0) (0,1) (1,0) (1,1).
    Bytes blocks;
    for (int b = 0; b < 4; ++b)
        for (int k = 0; k < 8; ++k)
            blocks.push_back(u8(16 * b + k));
    // Block b starts with the value 16 * b, so the first byte of any block tells where it came
    // from.
    auto t = plane(8, 8, Qv::DXT1, 1, blocks);
    EXPECT_TRUE(t->convertTo(target(4), m));
    EXPECT_EQ(t->m_format, Qv::MortonDXT1);
    const Bytes morton = pixels(*t);
    // The second Morton block is the one at x 0, y 1, which is linear block 2 and starts with 2 *
    // 16 = 32. The third is linear block 1, starting with 16.
    EXPECT_EQ(morton[8], 32);
    EXPECT_EQ(morton[16], 16);
    EXPECT_TRUE(t->convertTo(target(2), m));
    EXPECT_EQ(pixels(*t), blocks);

    // RGBA8 of power-of-two sides goes into Morton order (68); others stay.
    auto rgba = plane(4, 2, Qv::RGBA8, 2);
    const Bytes linear = pixels(*rgba);
    EXPECT_TRUE(rgba->convertTo(target(4), m));
    EXPECT_EQ(rgba->m_format, Qv::MortonRGBA8);
    // Texel (3, 1) of the 4 x 2 level has linear index 1 * 4 + 3 = 7, so its first byte is byte 28
    // of the snapshot. The round trip below then covers the remaining bytes and the second level.
    EXPECT_EQ(rgba->m_pixels[4 * Qv::zir2MortonInterleave(3, 2, 1, 1)], linear[4 * (1 * 4 + 3)]);
    EXPECT_TRUE(rgba->convertTo(target(2), m));
    EXPECT_EQ(pixels(*rgba), linear);
    auto odd = plane(6, 4, Qv::RGBA8, 1);
    EXPECT_TRUE(odd->convertTo(target(4), m));
    EXPECT_EQ(odd->m_format, Qv::RGBA8);

    // Byte-swapped blocks are swapped back first.
    auto swapped = plane(8, 8, 59, 1);
    EXPECT_TRUE(swapped->convertTo(target(4), m));
    EXPECT_EQ(swapped->m_format, Qv::MortonDXT5);
    EXPECT_EQ(text(m), "");

    // The size rules of DXT textures.
    auto big = plane(4096, 4096, Qv::DXT5, 1);
    // A side of exactly 4096 is still accepted; the limit is only broken above it.
    EXPECT_TRUE(big->convertTo(target(4), m));
    EXPECT_EQ(big->m_format, Qv::MortonDXT5);
    auto tooBig = plane(8192, 4096, Qv::DXT5, 1);
    EXPECT_FALSE(tooBig->convertTo(target(4), m));
    // A refused conversion returns false and leaves the format as it was, so a caller can tell it
    // from a finished one.
    EXPECT_EQ(tooBig->m_format, Qv::DXT5);
    EXPECT_EQ(text(m), "texture 'tex' is too big (8192x4096), max. 4096\n");
    auto notSquare = plane(12, 8, Qv::DXT1, 1);
    EXPECT_FALSE(notSquare->convertTo(target(4), m));
    // Messages are appended, so the text of the earlier size error still stands in front of the
    // new one. Here 12 is the side that is not a power of two.
    EXPECT_EQ(text(m), "texture 'tex' is too big (8192x4096), max. 4096\ntexture 'tex' is not power-of-2 size\n");
}

TEST(TextureConvertTest, TiledTexelsOfTargetSix)
{
    Qv::ExporterMessages m;
    // RGB8 to 74 (B, G, R at the tiled index); with the alternate form to 78 with red inverted.
    for (bool alternate : {false, true}) {
        auto t = plane(8, 8, Qv::RGB8, 2);
        // The snapshot has to be taken before convertTo, which reorders the texels of the same
        // texture.
        const Bytes linear = pixels(*t);
        Params p = target(6);
        p.alternateRgb = alternate;
        EXPECT_TRUE(t->convertTo(p, m));
        EXPECT_EQ(t->m_format, alternate ? Qv::TiledBGR8Inverted : Qv::TiledBGR8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // The tiled index counts texels, hence the factor 3 for the bytes of one texel.
                // The source side uses the plain row order, y * 8 + x.
                const u8* q = t->m_pixels + 3 * Qv::ctrUncompressedZig(x, y, 8, 8);
                const u8* s = linear.data() + 3 * (y * 8 + x);
                EXPECT_EQ(q[0], s[2]);
                EXPECT_EQ(q[1], s[1]);
                // Inversion touches red alone and red is stored last: a source texel of 10, 20, 30
                // is expected as 30, 20, 10 normally and as 30, 20, 245 in the alternate form.
                EXPECT_EQ(q[2], alternate ? 255 - s[0] : s[0]);
            }
        // Level 1 (4 x 4) follows level 0.
        const u8* q = t->m_pixels + 192 + 3 * Qv::ctrUncompressedZig(3, 2, 4, 4);
        // Level 0 takes 8 * 8 * 3 = 192 bytes. The tiled index is worked out anew from the level's
        // own 4 x 4 size, and green is compared because it is the same in both forms.
        EXPECT_EQ(q[1], linear[192 + 3 * (2 * 4 + 3) + 1]);
    }

    // RGBA8 to 75; decompression brings it back.
    auto rgba = plane(8, 8, Qv::RGBA8, 1);
    const Bytes linear = pixels(*rgba);
    EXPECT_TRUE(rgba->convertTo(target(6), m));
    EXPECT_EQ(rgba->m_format, Qv::TiledABGR8);
    rgba->decompress();
    // Equality with the snapshot shows that tiling and channel reversal are both undone without
    // loss, since no lossy compression takes part on this path.
    EXPECT_EQ(pixels(*rgba), linear);

    // DXT blocks are decompressed and converted again.
    auto dxt = plane(8, 8, Qv::DXT5, 1);
    EXPECT_TRUE(dxt->convertTo(target(6), m));
    // DXT5 carries alpha, so its decompressed texels end in the four-channel tiled format and not
    // in the three-channel one.
    EXPECT_EQ(dxt->m_format, Qv::TiledABGR8);
    EXPECT_EQ(text(m), "");
}

TEST(TextureConvertTest, SizeRulesOfTargetSix)
{
    // The first fields describe the input and the platform's compression switch; those from result
    // on are what must be found afterwards. The size, level count and format are checked for
    // refused textures as well, so a refusal must not leave a half-changed texture.
    struct Case {
        s32 width, height, mips, format;
        Qv::u8 platformCompression;
        bool result;
        s32 resultWidth, resultHeight, resultMips, resultFormat;
        const char* messages;
    };
    // Both sides must reach 8, so 8 x 4 is refused. 24 x 8 passes that test and fails on 24. 2048
    // x 512 with 12 levels loses one level, which halves both sides to 1024 x 256 and leaves 11.
    const Case cases[] = {
        {4, 4, 1, Qv::RGBA8, 0, false, 4, 4, 1, Qv::RGBA8, "texture 'tex' is smaller than 8x8\n"},
        {8, 4, 1, Qv::RGB8, 0, false, 8, 4, 1, Qv::RGB8, "texture 'tex' is smaller than 8x8\n"},
        {24, 8, 1, Qv::RGBA8, 0, false, 24, 8, 1, Qv::RGBA8, "texture 'tex' is not power-of-2 size\n"},
        // Levels above 1024 are dropped first.
        {2048, 512, 12, Qv::RGBA8, 0, true, 1024, 256, 11, Qv::TiledABGR8, ""},
        // A single level cannot be dropped: too big.
        {2048, 8, 1, Qv::RGB8, 0, false, 2048, 8, 1, Qv::RGB8, "texture 'tex' is too big (2048x8), max. 1024\n"},
        // No ETC1 compressor: the pixels stay, ARGB8 turned into RGBA8.
        {16, 16, 1, Qv::RGB8, 1, true, 16, 16, 1, Qv::RGB8, "compressToCtrEtc1 works on windows/linux only\n"},
        {16, 16, 1, Qv::ARGB8, 1, true, 16, 16, 1, Qv::RGBA8, "compressToCtrEtc1 works on windows/linux only\n"},
        {16, 16, 1, Qv::DXT1, 1, true, 16, 16, 1, Qv::RGB8, "compressToCtrEtc1 works on windows/linux only\n"},
        // Below 16 the texels are tiled even with the platform's compression.
        {8, 8, 1, Qv::RGB8, 1, true, 8, 8, 1, Qv::TiledBGR8, ""},
        {16, 16, 1, Qv::ARGB8, 0, true, 16, 16, 1, Qv::ARGB8, ""},
    };
    for (const Case& c : cases) {
        // All rows share the same checks, so the trace adds the size and format to a failure to
        // tell which row it belongs to.
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " format " + std::to_string(c.format));
        auto t = plane(c.width, c.height, c.format, c.mips);
        Params p = target(6);
        p.platformCompression = c.platformCompression;
        // A fresh message object for each row lets the text be compared exactly, without leftovers
        // from earlier rows.
        Qv::ExporterMessages m;
        EXPECT_EQ(t->convertTo(p, m), c.result);
        EXPECT_EQ(t->m_width, c.resultWidth);
        EXPECT_EQ(t->m_height, c.resultHeight);
        EXPECT_EQ(t->m_mipCount, c.resultMips);
        EXPECT_EQ(t->m_format, c.resultFormat);
        EXPECT_EQ(text(m), c.messages);
    }

    // The bytes of ARGB8 are rotated with the format, so the colours stay.
    auto argb = plane(16, 16, Qv::ARGB8, 1);
    const Bytes before = pixels(*argb);
    Params p = target(6);
    p.platformCompression = 1;
    Qv::ExporterMessages m;
    EXPECT_TRUE(argb->convertTo(p, m));
    // Alpha was byte 0 and moves to byte 3, while red moves from byte 1 to byte 0. Changing only
    // the format code would show the wrong colours.
    EXPECT_EQ(argb->m_pixels[0], before[1]);
    EXPECT_EQ(argb->m_pixels[3], before[0]);

    // The 2048 x 512 texture keeps its smaller levels as they were.
    auto wide = plane(2048, 512, Qv::RGBA8, 12);
    const Bytes all = pixels(*wide);
    wide->dropTopMipmap(1);
    // The remaining levels must be the tail of the old buffer: dropping a level cuts bytes off the
    // front and does not compute the smaller levels again.
    EXPECT_EQ(pixels(*wide), Bytes(all.end() - wide->pixelsSizeInBytes(), all.end()));
}

TEST(TextureConvertTest, TargetNineAndTheAbsentCompressors)
{
    Qv::ExporterMessages m;
    m.append("earlier\n");
    auto t = plane(8, 8, Qv::RGBA8, 1);
    EXPECT_FALSE(t->convertTo(target(9), m));
    // The earlier text is gone, so this message replaces what was collected instead of being
    // appended, and it ends without a line break.
    EXPECT_EQ(text(m), "cafe sdk is not available");
    EXPECT_EQ(t->m_format, Qv::RGBA8);

    // compressWithPvrtexLib answers only for textures that need no compressor.
    struct Case {
        s32 format, requested;
    };
    // An RGBA texture satisfies a request for the RGB form of the same PVRTC kind, so such pairs
    // need no compressor and the call answers 1.
    const Case accepted[] = {{Qv::PVRTC4_RGBA, Qv::PVRTC4_RGB}, {Qv::PVRTC2_RGBA, Qv::PVRTC2_RGB},
                             {Qv::PVRTC4_RGB, Qv::PVRTC4_RGB}, {Qv::ETC1, Qv::ETC1}};
    for (const Case& c : accepted) {
        auto p = plane(8, 8, c.format, 1);
        EXPECT_EQ(p->compressWithPvrtexLib(Qv::PixelFormat(c.requested), m), 1) << c.format;
    }
    // The texture is still RGBA8 here because target 9 left it alone, so a real compressor would
    // be required.
    EXPECT_DEATH(t->compressWithPvrtexLib(Qv::PVRTC4_RGB, m), "no PVRTC or ETC1 compressor");

    // The PVRTC step of the conversion passes PVRTC4 textures only.
    auto pvr = plane(8, 8, Qv::PVRTC4_RGBA, 1);
    Params pvrtc = target(3);
    // The PVRTC step hangs on this switch and not on the target number alone: without it, target 3
    // leaves an RGBA8 texture unchanged.
    pvrtc.compressToPvrtc = 1;
    EXPECT_TRUE(pvr->convertTo(pvrtc, m));
    EXPECT_DEATH(t->convertTo(pvrtc, m), "no PVRTC or ETC1 compressor");

    // Target 5 with the platform's compression: ETC1 is done at once, RGBA
    // is decompressed and kept, RGB would need the ETC1 compressor.
    Params etc = target(5);
    etc.platformCompression = 1;
    auto etc1 = plane(8, 8, Qv::ETC1, 1);
    EXPECT_TRUE(etc1->convertTo(etc, m));
    EXPECT_EQ(etc1->m_format, Qv::ETC1);
    // The two DXT kinds part after decompression. DXT5 has alpha, becomes RGBA8 and stops there;
    // DXT1 has none, becomes RGB and goes on to the compressor, which ends the process.
    auto dxt5 = plane(8, 8, Qv::DXT5, 1);
    EXPECT_TRUE(dxt5->convertTo(etc, m));
    EXPECT_EQ(dxt5->m_format, Qv::RGBA8);
    auto dxt1 = plane(8, 8, Qv::DXT1, 1);
    EXPECT_DEATH(dxt1->convertTo(etc, m), "no PVRTC or ETC1 compressor");
}

TEST(TextureConvertTest, CubeMaps)
{
    Qv::ExporterMessages m;
    // Target 6 on an edge above 1024: a cube map keeps its levels, so it is refused.
    auto big = cube(2048, Qv::DXT1, 1);
    // A plane texture with enough levels would lose its top one and pass. A cube map is refused by
    // size before its blocks are decompressed, so the format stays DXT1.
    EXPECT_FALSE(big->convertTo(target(6), m));
    EXPECT_EQ(text(m), "texture 'sky' is too big (2048x2048), max. 1024\n");
    EXPECT_EQ(big->m_format, Qv::DXT1);

    Qv::ExporterMessages m2;
    auto small = cube(4, Qv::DXT1, 1);
    EXPECT_FALSE(small->convertTo(target(6), m2));
    EXPECT_EQ(text(m2), "texture 'sky' is smaller than 8x8\n");

    // Blocks are decompressed; with the platform's compression RGB faces get the message and false.
    auto dxt = cube(16, Qv::DXT5, 2);
    EXPECT_TRUE(dxt->convertTo(target(6), m2));
    EXPECT_EQ(dxt->m_format, Qv::RGBA8);
    Params etc = target(6);
    etc.platformCompression = 1;
    // The cube map is already RGBA8 from the call before. It returns false along with the message,
    // whereas the 16 x 16 plane textures in the size table return true with the same text.
    EXPECT_FALSE(dxt->convertTo(etc, m2));
    EXPECT_EQ(text(m2), "texture 'sky' is smaller than 8x8\ncompressToCtrEtc1 works on windows/linux only\n");

    // Targets 1, 2 and 4: swapped words and Morton order face by face.
    auto c = cube(8, Qv::DXT1, 2);
    const Bytes original(c->m_pixels, c->m_pixels + 6 * c->pixelsSizeInBytes_face());
    EXPECT_TRUE(c->convertTo(target(1), m2));
    EXPECT_EQ(c->m_format, Qv::SwappedDXT1);
    EXPECT_EQ(c->m_pixels[0], original[1]);
    // The faces are word-swapped at this point, so they must be put back into standard byte order
    // before the blocks are reordered; the comparison with the unswapped original would fail
    // otherwise.
    EXPECT_TRUE(c->convertTo(target(4), m2));
    EXPECT_EQ(c->m_format, Qv::MortonDXT1);
    const s32 face = c->pixelsSizeInBytes_face();
    // Testing inside face 1 shows that the block order starts afresh at each face. Its block 1
    // comes from linear block 2, 16 bytes into the face.
    EXPECT_EQ(c->m_pixels[face + 8], original[face + 16]); // face 1, Morton block 1 is block (0, 1)
    EXPECT_TRUE(c->convertTo(target(2), m2));
    EXPECT_EQ(c->m_format, Qv::DXT1);
    EXPECT_EQ(Bytes(c->m_pixels, c->m_pixels + 6 * face), original);

    // Plain faces have no words to swap for targets 1 and 2.
    auto rgba = cube(4, Qv::RGBA8, 1);
    EXPECT_TRUE(rgba->convertTo(target(2), m2));
    EXPECT_EQ(rgba->m_format, Qv::RGBA8);
    // The death checks leave this RGBA8 cube map as it is, and the calls at the end of the test go
    // on using it.
    EXPECT_DEATH(rgba->convertTo(target(1), m2), "target 1 takes DXT cube maps only");
    EXPECT_DEATH(rgba->convertTo(target(4), m2), "target 4 takes DXT cube maps only");
    auto dxt2 = cube(8, Qv::DXT2, 1);
    EXPECT_DEATH(dxt2->convertTo(target(6), m2), "cannot decompress cube maps");

    // The steps cube maps do not take do nothing.
    EXPECT_EQ(rgba->dropBottomMipmaps(m2), 0);
    EXPECT_EQ(rgba->dropTopMipmap(1), 0);
    EXPECT_EQ(rgba->tintMipmaps(), 0);
    EXPECT_FALSE(rgba->isAlphaChannelFullyOpaque());
    EXPECT_EQ(rgba->removeAlphaChannel(), 0);
    EXPECT_EQ(rgba->compressToDxt(), 0);
    EXPECT_EQ(rgba->m_format, Qv::RGBA8);
}

TEST(TextureConvertTest, MipLevelsAreDropped)
{
    Qv::ExporterMessages m;
    // 4 x 4 RGBA8 with 3 levels: 64 + 16 + 4 bytes.
    auto t = plane(4, 4, Qv::RGBA8, 3);
    const Bytes all = pixels(*t);
    // Removing the 4 x 4 level cuts its 64 bytes, halves the sides to 2 x 2 and leaves 16 + 4 = 20
    // bytes in two levels.
    t->dropTopMipmap(1);
    EXPECT_EQ(t->m_width, 2);
    EXPECT_EQ(t->m_mipCount, 2);
    EXPECT_EQ(pixels(*t), Bytes(all.begin() + 64, all.end()));

    auto u = plane(4, 4, Qv::RGBA8, 3);
    // More levels are asked for than exist, so the drop ends at the last one: two levels go and
    // the 1 x 1 level with its 4 bytes stays. The result 1 says that something was dropped; it is
    // not the number of levels.
    EXPECT_EQ(u->dropTopMipmapIfPossible(5), 1);
    EXPECT_EQ(u->m_width, 1);
    EXPECT_EQ(u->m_height, 1);
    EXPECT_EQ(u->m_mipCount, 1);
    EXPECT_EQ(pixels(*u), Bytes(all.end() - 4, all.end()));

    auto v = plane(4, 4, Qv::RGBA8, 3);
    // Only the largest level survives, so the width and height need no change and the buffer
    // shrinks to its first 64 bytes.
    EXPECT_EQ(v->dropBottomMipmaps(m), 1);
    EXPECT_EQ(v->m_mipCount, 1);
    EXPECT_EQ(pixels(*v), Bytes(all.begin(), all.begin() + 64));

    // Block levels: a 16 x 4 DXT1 with 3 levels (4 + 2 + 1 blocks) keeps the last two.
    auto d = plane(16, 4, Qv::DXT1, 3);
    const Bytes blocks = pixels(*d);
    // The top level has four blocks of 8 bytes, so 32 bytes go. The height becomes 2, less than a
    // block, yet that level still takes whole blocks: 2 + 1 blocks, or 24 bytes, remain.
    d->dropTopMipmap(1);
    EXPECT_EQ(d->m_width, 8);
    EXPECT_EQ(d->m_height, 2);
    EXPECT_EQ(pixels(*d), Bytes(blocks.begin() + 32, blocks.end()));

    auto l8 = plane(4, 4, Qv::L8, 2);
    EXPECT_DEATH(l8->dropTopMipmap(1), "dropTopMipmap does not take");
}

// A DXT1 block of two end points and one index byte for every row.
Bytes colorBlockOfRows(Qv::u16 c0, Qv::u16 c1, u8 indices)
{
    // DXT1 stores its end points low byte first, so 0xF800 is written as 0x00, 0xF8. Indices are
    // two bits each from the lowest up: 0xE4 gives the pixels of a row the indices 0, 1, 2, 3.
    return {u8(c0), u8(c0 >> 8), u8(c1), u8(c1 >> 8), indices, indices, indices, indices};
}

// The end points are compared as whole 16-bit values because their order selects the block mode:
// first greater than second means four colours, otherwise three.
Qv::u16 firstColor(const u8* b) { return Qv::u16(b[0] | (b[1] << 8)); }
Qv::u16 secondColor(const u8* b) { return Qv::u16(b[2] | (b[3] << 8)); }

TEST(TextureConvertTest, TintedLevels)
{
    // RGB8 (10, 20, 30): luminance 18; level 0 red, level 1 green.
    auto t = plane(2, 1, Qv::RGB8, 2, {10, 20, 30, 10, 20, 30, 10, 20, 30});
    t->tintMipmaps();
    // The first level holds two pixels and the second one, so the tint changes after byte 6,
    // although all three source pixels are equal.
    EXPECT_EQ(pixels(*t), (Bytes{137, 9, 12, 137, 9, 12, 7, 137, 12}));

    // RGBA8 keeps its alpha, ARGB8 tints bytes 1 to 3.
    auto rgba = plane(1, 1, Qv::RGBA8, 1, {10, 20, 30, 77});
    rgba->tintMipmaps();
    EXPECT_EQ(pixels(*rgba), (Bytes{137, 9, 12, 77}));
    auto argb = plane(1, 1, Qv::ARGB8, 1, {77, 10, 20, 30});
    argb->tintMipmaps();
    EXPECT_EQ(pixels(*argb), (Bytes{77, 137, 9, 12}));

    // DXT blocks keep their mode. Red over cyan: tinted red, the cyan end
    // point becomes the brighter one, so the end points and indices swap.
    Bytes blocks = colorBlockOfRows(0xF800, 0x07FF, 0xE4);
    // Two near-blacks that become equal: all indices 0.
    const Bytes equal = colorBlockOfRows(0x0001, 0x0000, 0xE4);
    // Equal end points would put the block into three-colour mode, where index 3 no longer means a
    // blend of the two. Index 0 for all pixels avoids that.
    blocks.insert(blocks.end(), equal.begin(), equal.end());
    // Three colours (cyan not above red) whose tinted first end point is greater.
    const Bytes three = colorBlockOfRows(0x07FF, 0xF800, 0xE4);
    blocks.insert(blocks.end(), three.begin(), three.end());
    // The index byte 0x1B reverses the row: pixels 0 to 3 have indices 3, 2, 1, 0. Red is
    // therefore shown by pixel 3 here and by pixel 0 in the first block.
    const Bytes fourth = colorBlockOfRows(0xF800, 0x07FF, 0x1B);
    blocks.insert(blocks.end(), fourth.begin(), fourth.end());
    auto d = plane(8, 8, Qv::DXT1, 1, blocks);
    d->tintMipmaps();
    const u8* b = d->m_pixels;
    EXPECT_GT(firstColor(b), secondColor(b));
    // Swapping the end points also exchanges the two blends, which lie at one and two thirds. The
    // new row 1, 0, 3, 2 packs to 1 + 0 + 48 + 128 = 177, or 0xB1.
    EXPECT_EQ(b[4], 0xB1); // 0, 1, 2, 3 became 1, 0, 3, 2
    EXPECT_EQ(firstColor(b + 8), secondColor(b + 8));
    EXPECT_EQ(b[12], 0);
    // The first end point must stay at or below the second, or the block would change into
    // four-colour mode and lose the special meaning of index 3.
    EXPECT_LE(firstColor(b + 16), secondColor(b + 16));
    // In three-colour mode index 2 is the midpoint, which does not depend on the order of the end
    // points, and index 3 is no blend at all. Only 0 and 1 change: 1 + 0 + 32 + 192 = 225, or
    // 0xE1.
    EXPECT_EQ(b[20], 0xE1); // 0, 1, 2, 3 became 1, 0, 2, 3
    // The colours each pixel shows are the tinted ones of the same end point.
    Qv::Dxt::initialize();
    // One decoded block is 16 pixels of 3 bytes, row by row, so pixel 3 begins at byte 9.
    u8 rgb[48];
    Qv::Dxt::decompressDxt1(b, rgb);
    const u8 tintedRed[3] = {rgb[0], rgb[1], rgb[2]};
    Qv::Dxt::decompressDxt1(b + 24, rgb);
    EXPECT_EQ(rgb[9], tintedRed[0]); // pixel 3 of the fourth block has index 0: red
    EXPECT_EQ(rgb[10], tintedRed[1]);
    EXPECT_EQ(rgb[11], tintedRed[2]);

    // DXT5 tints the colour half only; swapped blocks are tinted in standard order.
    Bytes dxt5(16, 0x5A);
    const Bytes half = colorBlockOfRows(0xF800, 0x07FF, 0xE4);
    std::copy(half.begin(), half.end(), dxt5.begin() + 8);
    auto five = plane(4, 4, Qv::DXT5, 1, dxt5);
    five->tintMipmaps();
    // The first 8 bytes of a DXT5 block are its alpha half and must come through the tint
    // untouched.
    EXPECT_EQ(Bytes(five->m_pixels, five->m_pixels + 8), Bytes(8, 0x5A));
    Bytes swapped = dxt5;
    Qv::swapBytePairs(swapped.data(), 16);
    auto sw = plane(4, 4, 59, 1, swapped);
    sw->tintMipmaps();
    // The result is swapped back so that it can be compared with the standard DXT5 texture, which
    // had the same block before tinting.
    Qv::swapBytePairs(sw->m_pixels, 16);
    EXPECT_EQ(pixels(*sw), pixels(*five));

    auto bc5 = plane(4, 4, Qv::BC5, 1);
    EXPECT_DEATH(bc5->tintMipmaps(), "tintMipmaps does not take");
}

TEST(TextureConvertTest, AlphaChannels)
{
    // Opaque answers by format: plain alpha bytes, decoded DXT alpha, fixed answers.
    Bytes opaqueDxt5 = {255, 255, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    // All indices of this alpha half are 0, so each pixel takes the first alpha end point: 255 in
    // the opaque block above, 0 in this one.
    Bytes clearDxt5 = {0, 255, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    Bytes swappedOpaque = opaqueDxt5;
    Qv::swapBytePairs(swappedOpaque.data(), 16);
    Bytes opaqueDxt3(16, 0xFF);
    Bytes clearDxt3 = opaqueDxt3;
    // DXT3 stores four bits of alpha for a pixel, low half first. Byte 5 holds pixels 10 and 11,
    // so 0xF7 lowers pixel 10 to 7 of 15, and one such pixel must be enough for a false answer.
    clearDxt3[5] = 0xF7;
    struct Case {
        s32 format;
        Bytes bytes;
        bool opaque;
    };
    const Case cases[] = {
        {Qv::RGBA8, {1, 2, 3, 255, 4, 5, 6, 255}, true},
        {Qv::RGBA8, {1, 2, 3, 255, 4, 5, 6, 254}, false},
        {Qv::ARGB8, {255, 1, 2, 3, 255, 4, 5, 6}, true},
        {Qv::ARGB8, {255, 1, 2, 3, 0, 255, 255, 255}, false},
        {Qv::DXT5, opaqueDxt5, true},
        {Qv::DXT5, clearDxt5, false},
        {59, swappedOpaque, true},
        {Qv::DXT3, opaqueDxt3, true},
        {Qv::DXT3, clearDxt3, false},
        {Qv::MortonDXT1 + 2, clearDxt3, false},
    };
    for (const Case& c : cases) {
        // Lists of 16 bytes are one 4 x 4 block, while those of 8 bytes are two plain pixels of
        // four bytes, so the size follows from the length.
        const s32 width = c.bytes.size() == 16 ? 4 : 2;
        auto t = plane(width, width == 4 ? 4 : 1, c.format, 1, c.bytes);
        EXPECT_EQ(t->isAlphaChannelFullyOpaque(), c.opaque) << "format " << c.format;
    }
    // No pixel is looked at for these formats in a way the test could influence: the ramp bytes
    // only fill the buffer, and the expected answer is false.
    EXPECT_FALSE(plane(8, 8, Qv::PVRTC4_RGBA, 1)->isAlphaChannelFullyOpaque());
    EXPECT_FALSE(plane(4, 4, 77, 1)->isAlphaChannelFullyOpaque());
    auto rgb = plane(1, 1, Qv::RGB8, 1);
    EXPECT_DEATH(rgb->isAlphaChannelFullyOpaque(), "isAlphaChannelFullyOpaque does not take");

    // Removing alpha: plain bytes dropped, DXT2 to DXT5 keep their colour halves.
    auto rgba = plane(2, 1, Qv::RGBA8, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    rgba->removeAlphaChannel();
    EXPECT_EQ(rgba->m_format, Qv::RGB8);
    EXPECT_EQ(pixels(*rgba), (Bytes{1, 2, 3, 5, 6, 7}));
    // Here the alpha bytes 4 and 8 come first in their pixels, so the loop over the texels has to
    // skip byte 0 and not byte 3 to give the same result as for RGBA8.
    auto argb = plane(2, 1, Qv::ARGB8, 1, {4, 1, 2, 3, 8, 5, 6, 7});
    argb->removeAlphaChannel();
    EXPECT_EQ(pixels(*argb), (Bytes{1, 2, 3, 5, 6, 7}));
    auto dxt = plane(4, 4, Qv::DXT5, 1, clearDxt5);
    dxt->removeAlphaChannel();
    EXPECT_EQ(dxt->m_format, Qv::DXT1);
    // The alpha half is cut from the front of the 16-byte block, and the 8 bytes left are already
    // a DXT1 block.
    EXPECT_EQ(pixels(*dxt), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_DEATH(rgb->removeAlphaChannel(), "removeAlphaChannel does not take");
}

TEST(TextureConvertTest, CompressToDxtTakesTheChannelsOfEachFormat)
{
    Qv::Dxt::initialize();
    // A 2 x 2 level repeats its texels across the block.
    struct Case {
        s32 format, result;
        Bytes pixels; // 2 x 2
    };
    // The colour rows hold the same four texels in different byte orders. The unused byte of XRGB8
    // and RGBX8 is 0 on purpose: read as a colour or as alpha, it would change the result.
    const Case cases[] = {
        {Qv::RGB8, Qv::DXT1, {200, 10, 10, 10, 200, 10, 10, 10, 200, 90, 90, 90}},
        {Qv::XRGB8, Qv::DXT1, {0, 200, 10, 10, 0, 10, 200, 10, 0, 10, 10, 200, 0, 90, 90, 90}},
        {Qv::RGBX8, Qv::DXT1, {200, 10, 10, 0, 10, 200, 10, 0, 10, 10, 200, 0, 90, 90, 90, 0}},
        {Qv::RGBA8, Qv::DXT5, {200, 10, 10, 0, 10, 200, 10, 80, 10, 10, 200, 160, 90, 90, 90, 255}},
        {Qv::ARGB8, Qv::DXT5, {0, 200, 10, 10, 80, 10, 200, 10, 160, 10, 10, 200, 255, 90, 90, 90}},
        {Qv::LA8, Qv::BC5, {10, 0, 90, 80, 170, 160, 250, 255}},
    };
    const u8 colors[4][3] = {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}, {90, 90, 90}};
    const u8 alphas[4] = {0, 80, 160, 255};
    for (const Case& c : cases) {
        auto t = plane(2, 2, c.format, 1, c.pixels);
        EXPECT_EQ(t->compressToDxt(), 1);
        EXPECT_EQ(t->m_format, c.result);
        u8 rgb[48], alpha[16], luminance[16], expected[16];
        for (int k = 0; k < 16; ++k) {
            // Coordinates wrap at 2 in both directions. Pixel 6 lies in row 1, column 2, so it
            // takes row 1, column 0 of the level, which is texel 2.
            const int texel = ((k / 4) % 2) * 2 + (k % 4) % 2;
            std::copy(colors[texel], colors[texel] + 3, rgb + 3 * k);
            alpha[k] = c.format == Qv::RGBA8 || c.format == Qv::ARGB8 || c.format == Qv::LA8 ? alphas[texel] : 255;
            // This is meaningful for LA8 only, whose pixels are two bytes. For the other formats
            // the value is not used, and the index, at most 6, still lies inside their data.
            luminance[k] = c.pixels[size_t(2 * texel)];
        }
        if (c.result == Qv::DXT1) {
            Qv::Dxt::compressDxt1_YCbCr(rgb, expected, 0.5f);
            EXPECT_EQ(pixels(*t), Bytes(expected, expected + 8)) << "format " << c.format;
        } else if (c.result == Qv::DXT5) {
            Qv::Dxt::compressDxt5_YCbCr(rgb, alpha, expected, 0.5f);
            EXPECT_EQ(pixels(*t), Bytes(expected, expected + 16)) << "format " << c.format;
        } else {
            // BC5 is built from two blocks of the DXT5 alpha kind, luminance in the first 8 bytes
            // and alpha in the last 8.
            Qv::Dxt::compressDxt5Alpha(luminance, expected);
            Qv::Dxt::compressDxt5Alpha(alpha, expected + 8);
            EXPECT_EQ(pixels(*t), Bytes(expected, expected + 16));
        }
    }
    // Block formats stay; others stop.
    auto dxt = plane(8, 8, Qv::MortonDXT1, 1);
    const Bytes before = pixels(*dxt);
    // The Morton order of the blocks must survive too, so the bytes are compared and not just the
    // format.
    dxt->compressToDxt();
    EXPECT_EQ(pixels(*dxt), before);
    auto etc = plane(8, 8, Qv::ETC1, 1);
    EXPECT_DEATH(etc->compressToDxt(), "compressToDxt does not take");
}

// conversionStop returns a null pointer when the conversion would not end the process. A texture
// that convertTo merely refuses with false does not count as a stop.
TEST(TextureConvertTest, ConversionStopsAreKnownBeforehand)
{
    namespace X = Qv::TextureExport;
    Params etc5 = target(5);
    etc5.platformCompression = 1;
    Params dxt = target(0);
    dxt.compressToDxt = 1;
    Params pvrtc = target(0);
    pvrtc.compressToPvrtc = 1;
    struct Case {
        bool cube;
        s32 format, width, mips;
        Params p;
        bool stops;
    };
    // Size is part of the answer. ETC1 at 2048 with two levels stops for target 6, but at 1024 it
    // does not. A DXT4 cube map stops at 8, while at 2048 it is refused for its size before
    // decompression is reached.
    const Case cases[] = {
        {false, Qv::RGB8, 8, 1, etc5, true},        {false, Qv::RGBA8, 8, 1, etc5, false},
        {false, Qv::DXT1, 8, 1, etc5, true},        {false, Qv::ETC1, 8, 1, etc5, false},
        {false, Qv::DXT2, 8, 1, etc5, true},        {true, Qv::DXT1, 8, 1, etc5, true},
        {true, Qv::DXT5, 8, 1, etc5, false},        {false, Qv::ETC1, 8, 1, dxt, true},
        {false, Qv::LA8, 8, 1, dxt, false},         {false, Qv::RGBA8, 8, 1, pvrtc, true},
        {false, Qv::PVRTC4_RGBA, 8, 1, pvrtc, false}, {false, Qv::L8, 8, 1, target(1), true},
        {false, 60, 8, 1, target(1), true},         {false, Qv::BC5, 8, 1, target(1), false},
        {true, Qv::RGBA8, 8, 1, target(1), true},   {true, Qv::RGBA8, 8, 1, target(2), false},
        {true, Qv::RGB8, 8, 1, target(4), true},    {false, Qv::RGB8, 8, 1, target(4), false},
        {false, Qv::DXT2, 8, 1, target(6), true},   {false, Qv::DXT5, 8, 1, target(6), false},
        {false, Qv::ETC1, 2048, 2, target(6), true}, {false, Qv::ETC1, 1024, 1, target(6), false},
        {true, Qv::DXT4, 8, 1, target(6), true},    {true, Qv::DXT4, 2048, 1, target(6), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(X::conversionStop(c.cube, c.format, c.width, c.width, c.mips, c.p) != nullptr, c.stops)
            << (c.cube ? "cube " : "plane ") << c.format << " target " << c.p.targetPlatform;
}

} // namespace
