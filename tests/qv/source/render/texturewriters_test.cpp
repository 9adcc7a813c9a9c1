/*
 * Builds plane and cube textures in memory with patterned pixels, writes them with
 * QvTextureTool::saveToBytes and checks the bytes. The second argument picks the format: false
 * gives an engine file, true a DDS file. Header words are read straight from the bytes with u32At,
 * while pixel data usually goes back through texturetest::load and is compared with the source by
 * pixelBytes. Textures that cannot be written must stop with a given message, which is checked by
 * death tests in a child process, so the parent's textures stay usable afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/outputstream.h"
#include "qvtexture.h"
#include "render/bitmaploader.h"
#include "render/texture.h"
#include "render/textureexport.h"
#include "render/textureorder.h"
#include "texturefiles.h"

namespace {

using Qv::s32;
using Qv::u8;
using texturetest::Bytes;

// The caller owns the result. The pattern i * 13 + 5 repeats only after 256 bytes, because 13 is
// odd, so a moved or swapped block of a small texture shows up in a comparison. createPixels has
// to run first, since the fill loop takes its bound from the texture.
Qv::PlaneTexture* filledPlane(s32 width, s32 height, s32 format, s32 mips)
{
    auto* t = new Qv::PlaneTexture();
    t->createPixels(width, height, Qv::PixelFormat(format), mips, 0);
    for (s32 i = 0; i < t->pixelsSizeInBytes(); ++i)
        t->m_pixels[i] = u8(i * 13 + 5);
    return t;
}

// Takes either kind of texture. A plane reports the size of its whole mip chain, a cube that of
// one face, hence the factor of 6. The cast to a cube reference throws std::bad_cast if the
// texture is neither.
Bytes pixelBytes(const Qv::Texture& t)
{
    const auto* p = dynamic_cast<const Qv::PlaneTexture*>(&t);
    const s32 size = p ? p->pixelsSizeInBytes() : 6 * dynamic_cast<const Qv::CubeTexture&>(t).pixelsSizeInBytes_face();
    return Bytes(t.getPixels(), t.getPixels() + size);
}

// Reads a little-endian word without a bounds check, so at + 4 must not pass the end. Each byte is
// widened to u32 before shifting, because a plain u8 becomes an int and a value of 128 or more
// shifted by 24 would reach the sign bit.
Qv::u32 u32At(const Bytes& b, size_t at)
{
    return Qv::u32(b[at]) | (Qv::u32(b[at + 1]) << 8) | (Qv::u32(b[at + 2]) << 16) | (Qv::u32(b[at + 3]) << 24);
}

TEST(TextureWriterTest, EngineFileOfDxt5IsInStrips)
{
    // 8 x 8 DXT5, one level: four blocks.
    std::unique_ptr<Qv::PlaneTexture> t(filledPlane(8, 8, Qv::DXT5, 1));
    const Bytes file = QvTextureTool::saveToBytes(*t, false);
    // A plane header is six words, 24 bytes; four DXT5 blocks of 16 bytes make the other 64.
    ASSERT_EQ(file.size(), size_t(24 + 64));
    const Qv::u32 header[6] = {0xCD1A5651, 16, 68, 8, 8, 1};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(u32At(file, size_t(4 * k)), header[k]) << "header word " << k;
    const Bytes p = pixelBytes(*t);
    // The file groups the parts of the blocks: four alpha halves at 24 to 55, four end point pairs
    // at 56 to 71, four index words at 72 to 87. Block 2, for example, lies at byte 32 in memory,
    // and its parts are found at 40, 64 and 80.
    for (size_t b = 0; b < 4; ++b) {
        EXPECT_EQ(Bytes(file.begin() + 24 + long(8 * b), file.begin() + 32 + long(8 * b)),
                  Bytes(p.begin() + long(16 * b), p.begin() + long(16 * b + 8)))
            << "alpha half of block " << b;
        EXPECT_EQ(Bytes(file.begin() + 56 + long(4 * b), file.begin() + 60 + long(4 * b)),
                  Bytes(p.begin() + long(16 * b + 8), p.begin() + long(16 * b + 12)))
            << "end points of block " << b;
        EXPECT_EQ(Bytes(file.begin() + 72 + long(4 * b), file.begin() + 76 + long(4 * b)),
                  Bytes(p.begin() + long(16 * b + 12), p.begin() + long(16 * b + 16)))
            << "indices of block " << b;
    }
}

TEST(TextureWriterTest, EveryPlaneCodeReloads)
{
    // The formats whose codes plane files accept; 8 x 8 with the full chain.
    std::vector<s32> formats = {Qv::RGB8, Qv::ARGB8, Qv::RGBA8, Qv::ETC1, Qv::MortonRGBA8};
    for (s32 f = Qv::DXT1; f <= Qv::DXT5; ++f)
        formats.push_back(f);
    for (s32 f = Qv::PVRTC2_RGB; f <= Qv::PVRTC4_RGBA; ++f)
        formats.push_back(f);
    for (s32 f = Qv::SwappedDXT1; f <= 59; ++f)
        formats.push_back(f);
    for (s32 f = Qv::MortonDXT1; f <= 81; ++f)
        formats.push_back(f);
    for (s32 format : formats) {
        // Four levels take 8 x 8 down to 1 x 1, so block formats are also tested on levels smaller
        // than a block.
        std::unique_ptr<Qv::PlaneTexture> t(filledPlane(8, 8, format, 4));
        std::unique_ptr<Qv::Texture> back(texturetest::load(QvTextureTool::saveToBytes(*t, false)));
        // The cast gives null for a refused file and for a texture of the wrong kind, so the one
        // assertion covers both.
        auto* p = dynamic_cast<Qv::PlaneTexture*>(back.get());
        ASSERT_NE(p, nullptr) << "format " << format;
        EXPECT_EQ(p->m_format, format);
        EXPECT_EQ(p->m_width, 8);
        EXPECT_EQ(p->m_height, 8);
        EXPECT_EQ(p->m_mipCount, 4);
        EXPECT_EQ(pixelBytes(*p), pixelBytes(*t)) << "format " << format;
    }

    // XRGB8 and RGBX8 are stored as three bytes and load as RGBX8.
    for (s32 format : {Qv::XRGB8, Qv::RGBX8}) {
        std::unique_ptr<Qv::PlaneTexture> t(filledPlane(2, 1, format, 2));
        const Bytes file = QvTextureTool::saveToBytes(*t, false);
        EXPECT_EQ(u32At(file, 8), 24u);
        // 2 x 1 with two levels is 2 + 1 = 3 pixels: 12 bytes in memory, 9 in the file.
        EXPECT_EQ(file.size(), size_t(24 + 9));
        std::unique_ptr<Qv::Texture> back(texturetest::load(file));
        auto* p = dynamic_cast<Qv::PlaneTexture*>(back.get());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_format, Qv::RGBX8);
        const Bytes in = pixelBytes(*t), out = pixelBytes(*p);
        // XRGB8 has its unused byte first, so its colours start one byte later. The first source
        // pixel is 5, 18, 31, 44 and must load as 18, 31, 44, 255 from XRGB8, but as 5, 18, 31,
        // 255 from RGBX8.
        const int from = format == Qv::XRGB8 ? 1 : 0;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Bytes(out.begin() + 4 * i, out.begin() + 4 * i + 4),
                      (Bytes{in[size_t(4 * i + from)], in[size_t(4 * i + from + 1)], in[size_t(4 * i + from + 2)], 255}));
    }

    // Codes 132 to 135 are written for plane textures but only cube files take them.
    std::unique_ptr<Qv::PlaneTexture> pvr(filledPlane(8, 8, 45, 1));
    const Bytes file = QvTextureTool::saveToBytes(*pvr, false);
    EXPECT_EQ(u32At(file, 8), 133u);
    EXPECT_EQ(texturetest::load(file), nullptr);
}

TEST(TextureWriterTest, EveryCubeCodeReloads)
{
    std::vector<s32> formats = {Qv::ETC1};
    for (s32 f = Qv::DXT1; f <= Qv::DXT5; ++f)
        formats.push_back(f);
    for (s32 f = Qv::PVRTC2_RGB; f <= 47; ++f)
        formats.push_back(f);
    for (s32 f = Qv::SwappedDXT1; f <= 59; ++f)
        formats.push_back(f);
    for (s32 f = Qv::MortonDXT1; f <= Qv::TiledETC1A4; ++f)
        formats.push_back(f);
    for (s32 format : formats) {
        auto* cube = new Qv::CubeTexture();
        std::unique_ptr<Qv::Texture> t(cube);
        cube->createPixels(8, Qv::PixelFormat(format), 3, 0);
        // For DXT1 a face is 32 + 8 + 8 = 48 bytes, so the six faces start with different values
        // (1, 145, 33 and so on) and a wrong face order is noticed.
        for (s32 i = 0; i < 6 * cube->pixelsSizeInBytes_face(); ++i)
            cube->m_pixels[i] = u8(i * 3 + 1);
        const Bytes file = QvTextureTool::saveToBytes(*cube, false);
        EXPECT_EQ(u32At(file, 4), 18u);
        // The cube header is one word shorter than the plane's, because a single size replaces
        // width and height.
        EXPECT_EQ(file.size(), size_t(20 + 6 * cube->pixelsSizeInBytes_face()));
        std::unique_ptr<Qv::Texture> back(texturetest::load(file));
        auto* c = dynamic_cast<Qv::CubeTexture*>(back.get());
        ASSERT_NE(c, nullptr) << "format " << format;
        EXPECT_EQ(c->m_format, format);
        EXPECT_EQ(c->m_size, 8);
        EXPECT_EQ(c->m_mipCount, 3);
        EXPECT_EQ(pixelBytes(*c), pixelBytes(*cube)) << "format " << format;
    }
}

TEST(TextureWriterTest, FormatsWithoutACodeStop)
{
    std::unique_ptr<Qv::PlaneTexture> la(filledPlane(4, 4, Qv::LA8, 1));
    EXPECT_DEATH(QvTextureTool::saveToBytes(*la, false), "no format code for this pixel format");
    std::unique_ptr<Qv::PlaneTexture> bc5(filledPlane(4, 4, Qv::BC5, 1));
    EXPECT_DEATH(QvTextureTool::saveToBytes(*bc5, false), "no format code for this pixel format");
    std::unique_ptr<Qv::PlaneTexture> unloadable(filledPlane(4, 4, 84, 1));
    EXPECT_DEATH(QvTextureTool::saveToBytes(*unloadable, false), "cannot be written");
    auto* cube = new Qv::CubeTexture();
    std::unique_ptr<Qv::Texture> owner(cube);
    cube->createPixels(4, Qv::RGBA8, 1, 0);
    EXPECT_DEATH(QvTextureTool::saveToBytes(*cube, false), "no format code");
    // The same cube asked for as DDS stops with the cube message, not with one about its pixel
    // format.
    EXPECT_DEATH(QvTextureTool::saveToBytes(*cube, true), "cube maps are not written as DDS files");
    // Pixels freed after an upload cannot be written.
    std::unique_ptr<Qv::PlaneTexture> freed(filledPlane(4, 4, Qv::RGBA8, 1));
    // RGBA8 does have a code, as the reload test shows, so the stop can be put down to the missing
    // pixels.
    freed->freeFromMainMemory();
    EXPECT_DEATH(QvTextureTool::saveToBytes(*freed, false), "no longer in main memory");
}

TEST(TextureWriterTest, DdsFilesOfDxtBlocks)
{
    // The format written, the format expected after loading, and the two header fields that depend
    // on the format.
    struct Case {
        s32 format, loaded;
        const char* fourCc;
        Qv::u32 linearSize;
    };
    // The linear size covers the top level alone: 64 * 32 = 2048 bytes at one byte per pixel, and
    // half of that, 1024, for DXT1. The swapped formats are expected to load as their plain
    // counterparts.
    const Case cases[] = {
        {Qv::DXT1, Qv::DXT1, "DXT1", 64 * 32 / 2}, {Qv::DXT3, Qv::DXT3, "DXT3", 64 * 32},
        {Qv::DXT5, Qv::DXT5, "DXT5", 64 * 32},     {Qv::SwappedDXT1, Qv::DXT1, "DXT1", 64 * 32 / 2},
        {57, Qv::DXT3, "DXT3", 64 * 32},           {59, Qv::DXT5, "DXT5", 64 * 32},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Qv::PlaneTexture> t(filledPlane(64, 32, c.format, 7));
        const Bytes file = QvTextureTool::saveToBytes(*t, true);
        ASSERT_EQ(file.size(), size_t(128 + t->pixelsSizeInBytes()));
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{'D', 'D', 'S', ' '}));
        EXPECT_EQ(u32At(file, 8), 0xA1007u);
        // Height comes before width in a DDS header; the 64 x 32 picture is not square, so
        // exchanged fields would fail.
        EXPECT_EQ(u32At(file, 12), 32u);
        EXPECT_EQ(u32At(file, 16), 64u);
        EXPECT_EQ(u32At(file, 20), c.linearSize);
        EXPECT_EQ(u32At(file, 28), 7u);
        EXPECT_EQ(u32At(file, 76), 32u);
        EXPECT_EQ(u32At(file, 80), 4u);
        EXPECT_EQ(std::string(file.begin() + 84, file.begin() + 88), c.fourCc);
        EXPECT_EQ(u32At(file, 108), 0x401008u);

        std::unique_ptr<Qv::Texture> back(texturetest::load(file));
        auto* p = dynamic_cast<Qv::PlaneTexture*>(back.get());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_format, c.loaded);
        EXPECT_EQ(p->m_mipCount, 7);
        Bytes expected = pixelBytes(*t);
        // Where the loaded format differs from the source, the writer has reordered the bytes, so
        // the source's pixels get the same treatment before the comparison.
        if (c.format != c.loaded)
            Qv::swapBytePairs(expected.data(), Qv::s64(expected.size()));
        EXPECT_EQ(pixelBytes(*p), expected) << "format " << c.format;
    }
    // RGBA8 and MortonDXT1 can be written as engine files, so this refusal belongs to the DDS
    // path.
    for (s32 format : {Qv::RGBA8, Qv::DXT2, Qv::MortonDXT1}) {
        std::unique_ptr<Qv::PlaneTexture> t(filledPlane(4, 4, format, 1));
        EXPECT_DEATH(QvTextureTool::saveToBytes(*t, true), "DDS files are written of DXT1, DXT3 and DXT5");
    }
}

} // namespace
