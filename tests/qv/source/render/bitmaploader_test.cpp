/*
 * Tests the texture file loaders for the engine's own format, DDS and TGA, mostly on files built
 * in memory. Each test assembles a header and pixel bytes, sends them through the loader list and
 * compares the format, shape and pixels of the resulting texture. Input that is no texture gives
 * null, while input that is recognised but cannot be used stops the program with a message, so the
 * second kind is checked with death tests. The last two tests go through real files, where the
 * name reaches the texture and the messages, and where formats the upload does not take are
 * converted or refused.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/filesystem.h"
#include "base/memoryinputstream.h"
#include "render/bitmaploader.h"
#include "render/texture.h"
#include "support/logcapture.h"
#include "support/testsupport.h"
#include "texturefiles.h"
#include "texturepixels.h"

namespace Qv {
// Declared here so that the last test can capture what is written to this log.
extern Log log_bitmap;
}

namespace {

using texturetest::Bytes;
using Qv::u8;

// Takes ownership of the loaded texture. A null result means either that nothing was loaded or
// that the texture is not a plane.
std::unique_ptr<Qv::PlaneTexture> loadPlane(const Bytes& file)
{
    Qv::Texture* t = texturetest::load(file);
    auto* plane = dynamic_cast<Qv::PlaneTexture*>(t);
    // A texture of another class is deleted here, since the cast has lost the only way to hand it
    // on.
    if (t && !plane)
        delete t;
    return std::unique_ptr<Qv::PlaneTexture>(plane);
}

using texturetest::pixelsOf;

// Numbered bytes show where each byte of the input ended up. The values wrap after 255, so blocks
// longer than 256 bytes repeat.
Bytes ramp(size_t n, int start = 0)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = u8(start + int(i));
    return b;
}

TEST(BitmapLoaderTest, ListRunsFromTheHighestPriority)
{
    const Qv::BitmapLoader* l = Qv::BitmapLoader::m_loaders.getFirst();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l, &Qv::bitmapLoader_qv);
    EXPECT_EQ(l->m_next, &Qv::bitmapLoader_tga);
    EXPECT_EQ(l->m_next->m_next, &Qv::bitmapLoader_dds);
    // The list ends after three loaders; adding another one means extending this test.
    EXPECT_EQ(l->m_next->m_next->m_next, nullptr);
}

TEST(BitmapLoaderTest, EngineFilesStoreBlocksAsStrips)
{
    // Code 64, 4 x 4: end points first, then the indices.
    auto dxt1 = loadPlane(texturetest::qvtPlane(64, 4, 4, 1, {1, 2, 3, 4, 5, 6, 7, 8}));
    // With a single block, end points followed by indices is already the block's own order, so the
    // bytes come back unchanged.
    ASSERT_TRUE(dxt1);
    EXPECT_EQ(dxt1->m_format, Qv::DXT1);
    EXPECT_EQ(pixelsOf(*dxt1), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));

    // Code 68, 8 x 8: 32 bytes of alpha halves, 16 of end points, 16 of indices.
    auto dxt5 = loadPlane(texturetest::qvtPlane(68, 8, 8, 1, ramp(64)));
    ASSERT_TRUE(dxt5);
    EXPECT_EQ(dxt5->m_format, Qv::DXT5);
    const Bytes p = pixelsOf(*dxt5);
    // Each 16-byte block is gathered from three strips. Block 1 takes alpha bytes 8 to 15, end
    // points 36 to 39 and indices 52 to 55.
    for (int b = 0; b < 4; ++b) {
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(p[16 * b + k], 8 * b + k);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(p[16 * b + 8 + k], 32 + 4 * b + k);
            EXPECT_EQ(p[16 * b + 12 + k], 48 + 4 * b + k);
        }
    }

    // Codes 80 and 96 keep their swapped and Morton formats.
    auto swapped = loadPlane(texturetest::qvtPlane(80, 4, 4, 1, ramp(8)));
    // These formats are stored under their own names instead of being turned into plain blocks.
    ASSERT_TRUE(swapped);
    EXPECT_EQ(swapped->m_format, Qv::SwappedDXT1);
    auto morton = loadPlane(texturetest::qvtPlane(100, 4, 4, 1, ramp(16)));
    ASSERT_TRUE(morton);
    EXPECT_EQ(morton->m_format, Qv::MortonDXT5);
}

TEST(BitmapLoaderTest, EnginePlainCodes)
{
    // Code 24: R, G, B triples become R, G, B, 255.
    auto rgbx = loadPlane(texturetest::qvtPlane(24, 2, 2, 1, ramp(12, 1)));
    ASSERT_TRUE(rgbx);
    EXPECT_EQ(rgbx->m_format, Qv::RGBX8);
    EXPECT_EQ(pixelsOf(*rgbx), (Bytes{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));

    struct Case {
        Qv::u32 code;
        Qv::s32 format;
    };
    // File codes and pixel formats are numbered separately, so each row gives the pair.
    const Case cases[] = {{20, Qv::RGB8},       {22, Qv::RGBA8},      {23, Qv::ARGB8}, {131, Qv::PVRTC4_RGBA},
                          {138, Qv::ETC1},      {145, Qv::TiledABGR8}, {161, 79},      {192, Qv::MortonRGBA8}};
    for (const Case& c : cases) {
        // The size covers both mip levels in the layout of the format, so the data is neither
        // short nor too long.
        const Qv::s64 size = Qv::planePixelsSizeInBytes(c.format, 8, 8, 2);
        auto t = loadPlane(texturetest::qvtPlane(c.code, 8, 8, 2, ramp(size_t(size))));
        ASSERT_TRUE(t) << "code " << c.code;
        EXPECT_EQ(t->m_format, c.format) << "code " << c.code;
        EXPECT_EQ(pixelsOf(*t), ramp(size_t(size))) << "code " << c.code;
    }
}

TEST(BitmapLoaderTest, EngineFilesThatAreNoTextureGiveNull)
{
    // An unlisted plane code, a short file, shapes out of range, a wrong type.
    EXPECT_FALSE(loadPlane(texturetest::qvtPlane(21, 2, 2, 1, ramp(16))));
    // Four pixels of four bytes need 16 bytes; this file has one fewer.
    EXPECT_FALSE(loadPlane(texturetest::qvtPlane(22, 2, 2, 1, ramp(15))));
    EXPECT_FALSE(loadPlane(texturetest::qvtPlane(64, 4, 4, 1, ramp(7))));
    // One more than the largest accepted edge, 16384.
    EXPECT_FALSE(loadPlane(texturetest::qvtPlane(22, 16385, 1, 1, ramp(16))));
    // The top bit makes this width negative if it is taken as a signed number, so it must not slip
    // under the upper limit.
    EXPECT_FALSE(loadPlane(texturetest::qvtPlane(22, 0x80000000u, 1, 1, ramp(16))));
    // A 2 x 2 image has the levels 2 x 2 and 1 x 1, so a third level is refused even though there
    // are bytes enough.
    EXPECT_FALSE(loadPlane(texturetest::qvtPlane(22, 2, 2, 3, ramp(32))));
    Bytes header = texturetest::qvtPlane(22, 2, 2, 1, {});
    // Cuts the file within its header, before there is any pixel data.
    header.resize(14);
    EXPECT_FALSE(loadPlane(header));
    // Six faces of 8 bytes need 48, and 40 are given.
    EXPECT_FALSE(loadPlane(texturetest::qvtCube(64, 4, 1, ramp(40))));

    // Type 17 is no texture file: no loader recognises it.
    Bytes type17 = texturetest::qvtPlane(22, 1, 1, 1, ramp(4));
    // Byte 4 of the header holds the file type.
    type17[4] = 17;
    Qv::MemoryInputStream stream(type17.data(), Qv::s32(type17.size()));
    EXPECT_FALSE(Qv::bitmapLoader_qv.canLoad(stream));
    // Looking at the header must leave the stream at its start, because the next loader reads from
    // the same stream.
    EXPECT_EQ(stream.position(), 0);
    EXPECT_EQ(texturetest::load(type17), nullptr);
}

TEST(BitmapLoaderTest, EngineFilesThatCannotLoadStop)
{
    // These codes are known but unusable, so loading stops; the unlisted code 21 above gives null
    // instead.
    EXPECT_DEATH(texturetest::load(texturetest::qvtPlane(224, 4, 4, 1, ramp(64))), "cannot be loaded");
    EXPECT_DEATH(texturetest::load(texturetest::qvtPlane(242, 4, 4, 1, ramp(16))), "cannot be loaded");
    // The data is long enough for six faces of 48 bytes, so the stop comes from the format and not
    // from a short file.
    EXPECT_DEATH(texturetest::load(texturetest::qvtCube(20, 4, 1, ramp(6 * 48))), "cannot be a cube map");
    EXPECT_DEATH(texturetest::load(texturetest::qvtCube(242, 4, 1, ramp(6 * 16))), "cannot be a cube map");
}

TEST(BitmapLoaderTest, EngineCubeFiles)
{
    // Code 64, edge 4, two levels: six faces of 8 + 8 bytes, read as they are.
    std::unique_ptr<Qv::Texture> t(texturetest::load(texturetest::qvtCube(64, 4, 2, ramp(96))));
    // The base pointer keeps ownership; this one only gives access to the cube's fields.
    auto* cube = dynamic_cast<Qv::CubeTexture*>(t.get());
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->m_format, Qv::DXT1);
    EXPECT_EQ(cube->m_size, 4);
    EXPECT_EQ(cube->m_mipCount, 2);
    // The 2 x 2 level still takes a whole 8-byte block, so each face has 16 bytes and the cube 96.
    EXPECT_EQ(Bytes(cube->m_pixels, cube->m_pixels + 96), ramp(96));
    EXPECT_EQ(cube->sizeInMainMemory(), 96);
}

TEST(BitmapLoaderTest, ReloadIntoAnExistingTexture)
{
    auto t = loadPlane(texturetest::qvtPlane(22, 1, 1, 1, {1, 2, 3, 4}));
    ASSERT_TRUE(t);
    // Differs from the first file in format and width, so a reload has to replace the shape and
    // the pixel storage as well as the bytes.
    const Bytes again = texturetest::qvtPlane(20, 2, 1, 1, {9, 8, 7, 6, 5, 4});
    Qv::MemoryInputStream stream(again.data(), Qv::s32(again.size()));
    Qv::bitmapLoader_qv.reloadTexture(stream, *t);
    EXPECT_EQ(t->m_format, Qv::RGB8);
    EXPECT_EQ(pixelsOf(*t), (Bytes{9, 8, 7, 6, 5, 4}));

    const Bytes cube = texturetest::qvtCube(64, 4, 1, ramp(48));
    Qv::MemoryInputStream cubeStream(cube.data(), Qv::s32(cube.size()));
    // A reload has an existing plane to fill and returns no texture, so a cube file stops it.
    EXPECT_DEATH(Qv::bitmapLoader_qv.reloadTexture(cubeStream, *t), "not a plane texture file");
    // Loading this code gives null, but a reload cannot report that way and stops.
    const Bytes unknown = texturetest::qvtPlane(21, 1, 1, 1, ramp(4));
    Qv::MemoryInputStream unknownStream(unknown.data(), Qv::s32(unknown.size()));
    EXPECT_DEATH(Qv::bitmapLoader_qv.reloadTexture(unknownStream, *t), "cannot be read again");
}

TEST(BitmapLoaderTest, DdsBlocksAndBgra)
{
    texturetest::DdsHeader dds;
    dds.fourCc = "DXT5";
    dds.width = 8;
    dds.height = 4;
    dds.mips = 2;
    // The 8 x 4 level has two blocks of 16 bytes, and the 4 x 2 level still takes one.
    auto dxt5 = loadPlane(texturetest::ddsFile(dds, ramp(32 + 16)));
    ASSERT_TRUE(dxt5);
    EXPECT_EQ(dxt5->m_format, Qv::DXT5);
    EXPECT_EQ(dxt5->m_width, 8);
    EXPECT_EQ(dxt5->m_height, 4);
    // DDS data is already in block order and is kept as it is, unlike the strips of the engine's
    // files.
    EXPECT_EQ(pixelsOf(*dxt5), ramp(48));

    // Without the mip-count flag the count is 1, whatever the field says.
    dds.fourCc = "DXT1";
    dds.flags = 0x1007;
    dds.mips = 5;
    // Sixteen bytes are one 8 x 4 level of two 8-byte blocks. Trusting the field's five levels
    // would run out of data.
    auto dxt1 = loadPlane(texturetest::ddsFile(dds, ramp(16)));
    ASSERT_TRUE(dxt1);
    EXPECT_EQ(dxt1->m_mipCount, 1);

    auto bgra = loadPlane(texturetest::ddsFile(texturetest::ddsBgra(2, 1), {1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(bgra);
    EXPECT_EQ(bgra->m_format, Qv::RGBA8);
    // The first and third byte of each pixel change places; green and alpha stay.
    EXPECT_EQ(pixelsOf(*bgra), (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));
}

TEST(BitmapLoaderTest, DdsCubeReadsTheFacesItHas)
{
    texturetest::DdsHeader dds;
    dds.caps2 = 0x200 | 0x400; // +X only
    // One face of one 8-byte block is all the file holds, so reading six faces would fail.
    std::unique_ptr<Qv::Texture> t(texturetest::load(texturetest::ddsFile(dds, ramp(8, 7))));
    auto* cube = dynamic_cast<Qv::CubeTexture*>(t.get());
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->m_format, Qv::DXT1);
    EXPECT_EQ(Bytes(cube->m_pixels, cube->m_pixels + 8), ramp(8, 7));

    // The file stores its faces one after another without gaps, but in memory each has a fixed
    // slot in the order +X, -X, +Y, -Y, +Z, -Z. These two belong to slots 1 and 5, at bytes 8 and
    // 40.
    dds.caps2 = 0x200 | 0x800 | 0x8000; // -X and -Z
    // This deletes the first texture, so cube is invalid until the cast below sets it again.
    t.reset(texturetest::load(texturetest::ddsFile(dds, ramp(16))));
    cube = dynamic_cast<Qv::CubeTexture*>(t.get());
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(Bytes(cube->m_pixels + 8, cube->m_pixels + 16), ramp(8));
    EXPECT_EQ(Bytes(cube->m_pixels + 40, cube->m_pixels + 48), ramp(8, 8));
}

TEST(BitmapLoaderTest, DdsFilesOutsideTheSubsetStop)
{
    // dataBytes is chosen per case, and message is the part of the stop text that tells the case
    // from the others.
    struct Case {
        const char* name;
        texturetest::DdsHeader dds;
        size_t dataBytes;
        const char* message;
    };
    std::vector<Case> cases;
    // Reset to a good header before each new case, so that a case has just the one fault it is
    // named after.
    texturetest::DdsHeader s;
    s.fourCc = "ATI2";
    cases.push_back({"other four-character code", s, 16, "not DXT1 to DXT5"});
    s = texturetest::DdsHeader();
    // The usual flags are 0x1007; this value lacks the lowest bit, which stands for caps.
    s.flags = 0x1006;
    cases.push_back({"flags without caps", s, 16, "lacks caps"});
    s = texturetest::DdsHeader();
    s.pixelFormatSize = 24;
    cases.push_back({"pixel format size", s, 16, "size is not 32"});
    s = texturetest::ddsBgra(4, 4);
    // Clears the alpha mask and leaves the three colour masks right.
    s.masks[3] = 0;
    cases.push_back({"masks", s, 64, "masks"});
    s = texturetest::ddsBgra(4, 4);
    s.bitCount = 24;
    cases.push_back({"24 bits", s, 64, "not 32 bits"});
    s = texturetest::ddsBgra(4, 4);
    // 0x40 says RGB, but the bit for alpha pixels is not set with it.
    s.pixelFlags = 0x40;
    cases.push_back({"RGB without alpha", s, 64, "neither blocks"});
    s = texturetest::DdsHeader();
    s.caps2 = 0x200000;
    cases.push_back({"volume", s, 16, "volume"});
    s = texturetest::DdsHeader();
    s.caps2 = 0x200 | 0x400;
    // The width no longer equals the default height.
    s.width = 8;
    cases.push_back({"cube not square", s, 16, "not square"});
    s = texturetest::DdsHeader();
    s.width = 20000;
    cases.push_back({"too wide", s, 16, "outside 1 to 16384"});
    s = texturetest::DdsHeader();
    // The default header describes one 8-byte block, so seven bytes are one too few.
    cases.push_back({"short pixels", s, 7, "short read"});
    for (const Case& c : cases)
        EXPECT_DEATH(texturetest::load(texturetest::ddsFile(c.dds, ramp(c.dataBytes))), c.message) << c.name;

    Bytes header = texturetest::ddsFile(texturetest::DdsHeader(), {});
    // Byte 4, after the four-byte signature, is the low byte of the header size, which has to be
    // 124. It is checked before any pixels are missed.
    header[4] = 100;
    EXPECT_DEATH(texturetest::load(header), "header size");
    header.resize(60);
    // Puts the right size back, so that the cut header is reported as a short read and not as a
    // wrong size.
    header[4] = 124;
    EXPECT_DEATH(texturetest::load(header), "short read");
}

// Pixels of width x height x channels counting up from 1.
Bytes image(int width, int height, int channels)
{
    return ramp(size_t(width * height * channels), 1);
}

TEST(BitmapLoaderTest, TgaOrientationAndMipChains)
{
    // 32-bit, bottom-left origin (stb writes the last row first): the rows
    // come back in image order; 3 is no power of two, so one level.
    const Bytes pixels = image(3, 2, 4);
    // Raw and run-length files of the same image must load to the same pixels.
    for (bool runLength : {false, true}) {
        const Bytes file = texturetest::stbTga(3, 2, 4, pixels, runLength);
        // Byte 2 is the image type, 2 for raw and 10 for run-length colour. This makes sure the
        // writer really produced the variant under test.
        ASSERT_EQ(file[2], runLength ? 10 : 2);
        // Clear origin bits mean bottom-left. With another origin the loader would have no rows to
        // turn over and the pixel check would prove less.
        ASSERT_EQ(file[17] & 0x30, 0);
        auto t = loadPlane(file);
        ASSERT_TRUE(t) << "run length " << runLength;
        EXPECT_EQ(t->m_format, Qv::RGBA8);
        EXPECT_EQ(t->m_mipCount, 1);
        EXPECT_EQ(pixelsOf(*t), pixels) << "run length " << runLength;
    }

    // 24-bit 4 x 4: the full chain of three levels.
    const Bytes rgb = image(4, 4, 3);
    auto square = loadPlane(texturetest::stbTga(4, 4, 3, rgb, false));
    ASSERT_TRUE(square);
    EXPECT_EQ(square->m_format, Qv::RGB8);
    // The file holds one level; the levels 2 x 2 and 1 x 1 are added on loading.
    EXPECT_EQ(square->m_mipCount, 3);
    // Compares the first level alone, which is 4 * 4 * 3 = 48 bytes.
    EXPECT_EQ(Bytes(square->m_pixels, square->m_pixels + 48), rgb);

    // Top-left origin keeps the rows; B, G, R becomes R, G, B.
    Bytes topLeft = texturetest::tgaHeader(2, 1, 3, 24, 0x20);
    topLeft.insert(topLeft.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    auto kept = loadPlane(topLeft);
    ASSERT_TRUE(kept);
    EXPECT_EQ(pixelsOf(*kept), (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7}));
}

TEST(BitmapLoaderTest, TgaRunLengthPackets)
{
    // 0x83: four copies of one pixel; 0x02: three raw pixels.
    Bytes file = texturetest::tgaHeader(10, 7, 1, 24, 0x20);
    // The high bit marks a run and the low seven bits hold the count less one: 0x83 gives 3 + 1 =
    // 4 copies and 0x02 gives 2 + 1 = 3 raw pixels, together the width of 7.
    file.insert(file.end(), {0x83, 10, 20, 30, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    auto t = loadPlane(file);
    ASSERT_TRUE(t);
    EXPECT_EQ(pixelsOf(*t), (Bytes{30, 20, 10, 30, 20, 10, 30, 20, 10, 30, 20, 10, 3, 2, 1, 6, 5, 4, 9, 8, 7}));

    // A packet longer than the pixels left is cut at the last pixel.
    Bytes longRun = texturetest::tgaHeader(10, 3, 1, 32, 0x20);
    // 0xFF asks for 128 copies in an image of three pixels; writing them would run past the pixel
    // buffer.
    longRun.insert(longRun.end(), {0xFF, 1, 2, 3, 4});
    auto cut = loadPlane(longRun);
    ASSERT_TRUE(cut);
    EXPECT_EQ(pixelsOf(*cut), (Bytes{3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4}));
    Bytes longRaw = texturetest::tgaHeader(10, 1, 1, 24, 0x20);
    // This packet announces 128 raw pixels, but the file holds one. The count must be cut before
    // reading, or the load would end in a short read.
    longRaw.insert(longRaw.end(), {0x7F, 1, 2, 3});
    auto raw = loadPlane(longRaw);
    ASSERT_TRUE(raw);
    EXPECT_EQ(pixelsOf(*raw), (Bytes{3, 2, 1}));
}

TEST(BitmapLoaderTest, TgaGreyAndUnsupportedImages)
{
    Bytes grey = texturetest::tgaHeader(3, 3, 1, 8, 0x20);
    // One byte per pixel, which the loader repeats for red, green and blue.
    grey.insert(grey.end(), {7, 200, 1});
    auto g = loadPlane(grey);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->m_format, Qv::RGB8);
    EXPECT_EQ(pixelsOf(*g), (Bytes{7, 7, 7, 200, 200, 200, 1, 1, 1}));

    EXPECT_DEATH(texturetest::load(texturetest::tgaHeader(2, 1, 1, 16, 0x20)), "not 24 or 32 bits");
    // These files consist of a header alone, so an unsupported kind has to be reported before any
    // pixels are read.
    EXPECT_DEATH(texturetest::load(texturetest::tgaHeader(1, 1, 1, 24, 0x20)), "colour-mapped");
    // 0x30 sets the right-hand bit in addition to the top bit of 0x20.
    EXPECT_DEATH(texturetest::load(texturetest::tgaHeader(2, 1, 1, 24, 0x30)), "right-hand origin");
    EXPECT_DEATH(texturetest::load(texturetest::tgaHeader(2, 0, 1, 24, 0x20)), "outside 1 to 16384");
    // The header itself is acceptable, so this one stops at the missing pixels.
    EXPECT_DEATH(texturetest::load(texturetest::tgaHeader(2, 2, 2, 24, 0x20)), "short read");
    Bytes badMap = texturetest::tgaHeader(2, 1, 1, 24, 0x20);
    // Byte 1 says that a colour map is present, and byte 7 gives the bits per entry; 8 is not
    // accepted.
    badMap[1] = 1;
    badMap[7] = 8;
    EXPECT_DEATH(texturetest::load(badMap), "colour-map entries");
    // A colour map of an accepted entry size is skipped.
    Bytes mapped = texturetest::tgaHeader(2, 1, 1, 24, 0x20);
    mapped[1] = 1;
    mapped[5] = 2; // two entries
    mapped[7] = 16;
    // Two entries of 16 bits are four bytes to skip. If they were not skipped, the pixel would
    // come out black instead of 3, 2, 1.
    mapped.insert(mapped.end(), {0, 0, 0, 0, 1, 2, 3});
    auto m = loadPlane(mapped);
    ASSERT_TRUE(m);
    EXPECT_EQ(pixelsOf(*m), (Bytes{3, 2, 1}));
}

TEST(BitmapLoaderTest, LoadByFileName)
{
    Qv::fileSystem_default.setNMaxOpenedFiles(16);
    zztest::TempDir dir;
    const std::string path = dir.file("plain.qvt");
    const Bytes file = texturetest::qvtPlane(22, 1, 1, 1, {1, 2, 3, 4});
    // Building the string from iterators keeps zero bytes, which a C string would end at.
    ASSERT_TRUE(zztest::writeFile(path, std::string(file.begin(), file.end())));
    std::unique_ptr<Qv::Texture> t(Qv::BitmapLoader::sloadTexture(Qv::PureString(path.c_str()), nullptr, nullptr));
    ASSERT_TRUE(t);
    // The texture takes the path it was loaded from as its name.
    EXPECT_EQ(std::string(t->getName().chars(), size_t(t->getName().length())), path);
    // A missing file gives null and does not stop the program.
    EXPECT_EQ(Qv::BitmapLoader::sloadTexture(Qv::PureString(dir.file("none.qvt").c_str()), nullptr, nullptr), nullptr);

    // Stop messages name the file.
    const std::string bad = dir.file("bad.tga");
    const Bytes tga = texturetest::tgaHeader(2, 1, 1, 16, 0x20);
    ASSERT_TRUE(zztest::writeFile(bad, std::string(tga.begin(), tga.end())));
    EXPECT_DEATH(Qv::BitmapLoader::sloadTexture(Qv::PureString(bad.c_str()), nullptr, nullptr), "bad.tga: the TGA");
}

// A texture file whose pixel format the upload does not take is found at
// load: converted where decompression makes a format it takes (ETC1 to
// RGBX8, RGBA8 in Morton order to RGBA8), else not loaded with one line
// naming the file (ARGB8).
TEST(BitmapLoaderTest, FormatsTheUploadDoesNotTakeAreConvertedOrRefusedAtLoad)
{
    Qv::fileSystem_default.setNMaxOpenedFiles(16);
    zztest::TempDir dir;
    // code selects the format in the file, and format is what the loaded texture must have.
    struct Case {
        Qv::u32 code;
        Bytes data;
        Qv::s32 format; // -1: refused
    };
    // Each file has one 4 x 4 level: 8 bytes for the ETC1 block, 64 for four bytes a pixel and 48
    // for three. The last row is a format the upload takes, so it must pass unchanged.
    const Case cases[] = {{138, Bytes(8, 0x11), Qv::RGBX8},
                          {192, Bytes(4 * 4 * 4, 0x22), Qv::RGBA8},
                          {23, Bytes(4 * 4 * 4, 0x33), -1},
                          {20, Bytes(4 * 4 * 3, 0x44), Qv::RGB8}};
    for (const Case& c : cases) {
        // Adds the file code to failure messages, since the rows share the same checks.
        SCOPED_TRACE(c.code);
        const std::string path = dir.file("t" + std::to_string(c.code) + ".qvt");
        const Bytes file = texturetest::qvtPlane(c.code, 4, 4, 1, c.data);
        ASSERT_TRUE(zztest::writeFile(path, std::string(file.begin(), file.end())));
        // Created before the load and anew for each row, so the count below covers this file
        // alone.
        zztest::LogCapture log(Qv::log_bitmap);
        std::unique_ptr<Qv::Texture> t(Qv::BitmapLoader::sloadTexture(Qv::PureString(path.c_str()), nullptr, nullptr));
        if (c.format < 0) {
            EXPECT_EQ(t, nullptr);
            // Exactly one line is expected. It gives the engine's format number, 30 for ARGB8, and
            // not the code 23 from the file.
            EXPECT_EQ(log.countContaining("texture file " + path + ": pixel format 30 cannot be drawn here"), 1);
            // There is no texture to look at in this case, and the checks below need one.
            continue;
        }
        ASSERT_TRUE(t);
        EXPECT_EQ(t->getFormat(), c.format);
        // Asks the same question the loader has to answer, so a conversion into another format the
        // upload refuses would fail here.
        EXPECT_TRUE(Qv::isUploadablePixelFormat(t->getFormat(), false));
    }
}

} // namespace
