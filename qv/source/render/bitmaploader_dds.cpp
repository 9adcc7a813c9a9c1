// DDS files: the subset of DXT1 to DXT5 blocks and 32-bit BGRA pixels, as
// plane textures or cube maps (faces by the face bits). Everything else,
// and every short read, is the orderly stop.
#include "base/inputstream.h"
#include "render/bitmaploader.h"
#include "render/texture.h"

namespace Qv {

namespace {

// The first four file bytes are combined low byte first before they are compared with this, so the
// 'D' (0x44) is in the lowest byte.
constexpr u32 ddsMagic = 0x20534444; // "DDS "

// Packs the first character into the lowest byte, the order in which loadTexture and planeProblem
// get their numbers: "DXT1" gives 0x31545844. The u8 casts keep a negative char from spreading its
// sign into the higher bytes.
u32 fourCc(const char* code)
{
    return u32(u8(code[0])) | (u32(u8(code[1])) << 8) | (u32(u8(code[2])) << 16) | (u32(u8(code[3])) << 24);
}

// The block format a four-character code names, PixelFormat_None for any
// code but DXT1 to DXT5.
s32 dxtFormatOf(u32 code)
{
    // The position in this table is added to DXT1, so the order must match the enumerators and
    // those must be consecutive: "DXT3" is at 2 and gives DXT1 + 2.
    static const char* const codes[5] = {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5"};
    for (s32 k = 0; k < 5; ++k)
        if (code == fourCc(codes[k]))
            return DXT1 + k;
    return PixelFormat_None;
}

// Joins the shape checks, which return a message or null, to the loader's way of failing. Null
// lets the load go on.
void checkShape(const char* problem)
{
    if (problem)
        TextureFile::stop(problem);
}

} // namespace

// The && keeps b from being read when fewer than four bytes could be peeked. loadTexture reads the
// magic again, so the probe must leave the stream where it was.
bool BitmapLoader_Dds::canLoad(InputStream& stream)
{
    u8 b[4];
    return TextureFile::peek(stream, b, 4) &&
           (u32(b[0]) | (u32(b[1]) << 8) | (u32(b[2]) << 16) | (u32(b[3]) << 24)) == ddsMagic;
}

// Reads the 128 header bytes strictly in sequence; each read or skip moves the stream, so none can
// be dropped or moved. Both allocators are ignored: the texture object comes from plain new.
Texture* BitmapLoader_Dds::loadTexture(InputStream& stream, VMemoryAllocator_Raw*, VMemoryAllocator_Raw*)
{
    using namespace TextureFile;
    if (readU32(stream) != ddsMagic)
        stop("not a DDS file");
    if (readU32(stream) != 124)
        stop("the DDS header size is not 124");
    const u32 flags = readU32(stream);
    // All four bits must be set, hence the comparison with the mask: flags of 0x1003 stop here
    // because the width bit 0x4 is missing.
    if ((flags & 0x1007) != 0x1007)
        stop("the DDS header lacks caps, height, width or pixel format");
    const s32 height = s32(readU32(stream));
    const s32 width = s32(readU32(stream));
    skip(stream, 8); // pitch or linear size, depth
    const u32 mipMapCount = readU32(stream);
    // Without the flag 0x20000 the count field is ignored and one level is assumed. A flagged
    // count goes to the shape check as it stands.
    const s32 mipCount = (flags & 0x20000) ? s32(mipMapCount) : 1;
    skip(stream, 44);
    if (readU32(stream) != 32)
        stop("the DDS pixel format size is not 32");
    const u32 pixelFlags = readU32(stream);
    const u32 code = readU32(stream);
    const u32 bitCount = readU32(stream);
    // A braced list is evaluated from left to right, so the masks are read in file order: red,
    // green, blue, alpha. Function arguments would not guarantee that order.
    const u32 masks[4] = {readU32(stream), readU32(stream), readU32(stream), readU32(stream)};
    readU32(stream); // caps
    const u32 caps2 = readU32(stream);
    skip(stream, 12);

    s32 format = PixelFormat_None;
    if (pixelFlags & 4) {
        format = dxtFormatOf(code);
        if (format == PixelFormat_None)
            stop("the DDS four-character code is not DXT1 to DXT5");
    } else {
        // Both bits are needed, 0x40 for RGB and 0x01 for alpha; 0x40 alone stops.
        if ((pixelFlags & 0x41) != 0x41)
            stop("the DDS pixels are neither blocks nor RGB with alpha");
        if (bitCount != 32)
            stop("the DDS pixels are not 32 bits");
        if (masks[0] != 0x00FF0000 || masks[1] != 0x0000FF00 || masks[2] != 0x000000FF || masks[3] != 0xFF000000)
            stop("the DDS channel masks are not those of BGRA");
        format = RGBA8;
    }
    if (caps2 & 0x200000)
        stop("DDS volume textures are not supported");

    if (caps2 & 0x200) {
        if (width != height)
            stop("the DDS cube map's faces are not square");
        checkShape(cubeTextureShapeProblem(format, width, mipCount));
        CubeTexture* cube = new CubeTexture();
        cube->createPixels(width, PixelFormat(format), mipCount, 0);
        const s32 faceBytes = cube->pixelsSizeInBytes_face();
        // A face's place in memory follows its number, not how many faces came before: face 2
        // needs bit 0x1000 and goes to 2 * faceBytes. A face whose bit is clear takes nothing from
        // the stream, so the next one present still starts at the right byte.
        for (s32 face = 0; face < 6; ++face)
            if (caps2 & (0x400u << face))
                read(stream, cube->m_pixels + s64(face) * faceBytes, faceBytes);
        return cube;
    }

    checkShape(planeTextureShapeProblem(format, width, height, mipCount));
    PlaneTexture* plane = new PlaneTexture();
    plane->createPixels(width, height, PixelFormat(format), mipCount, 0);
    const s32 size = plane->pixelsSizeInBytes();
    read(stream, plane->m_pixels, size);
    // The file holds a plane's pixels as B, G, R, A, so bytes 0 and 2 change places: 10 20 30 FF
    // becomes 30 20 10 FF. As size spans the whole mip chain, the smaller levels are converted
    // too.
    if (format == RGBA8)
        for (s32 i = 0; i < size; i += 4) {
            const u8 b = plane->m_pixels[i];
            plane->m_pixels[i] = plane->m_pixels[i + 2];
            plane->m_pixels[i + 2] = b;
        }
    return plane;
}

// Makes loadTexture's header checks in the same order on bytes in memory, but returns the message
// instead of stopping. It also refuses cube maps and ends with the check for textures that cannot
// be drawn.
const char* BitmapLoader_Dds::planeProblem(const u8* bytes, s64 size)
{
    // The header as loadTexture reads it; the pixels must all be there.
    using TextureFile::u32At;
    constexpr s64 headerBytes = 128;
    // Must come before the u32At calls: the furthest field used, at 112, ends at byte 116.
    if (size < headerBytes)
        return "the DDS header is cut";
    if (u32At(bytes, 0) != ddsMagic)
        return "not a DDS file";
    if (u32At(bytes, 4) != 124)
        return "the DDS header size is not 124";
    const u32 flags = u32At(bytes, 8);
    if ((flags & 0x1007) != 0x1007)
        return "the DDS header lacks caps, height, width or pixel format";
    const s32 height = s32(u32At(bytes, 12));
    const s32 width = s32(u32At(bytes, 16));
    const s32 mipCount = (flags & 0x20000) ? s32(u32At(bytes, 28)) : 1;
    if (u32At(bytes, 76) != 32)
        return "the DDS pixel format size is not 32";
    const u32 pixelFlags = u32At(bytes, 80);
    const u32 code = u32At(bytes, 84);
    const u32 bitCount = u32At(bytes, 88);
    const u32 caps2 = u32At(bytes, 112);
    s32 format = PixelFormat_None;
    if (pixelFlags & 4) {
        format = dxtFormatOf(code);
        if (format == PixelFormat_None)
            return "the DDS four-character code is not DXT1 to DXT5";
    } else {
        if ((pixelFlags & 0x41) != 0x41)
            return "the DDS pixels are neither blocks nor RGB with alpha";
        if (bitCount != 32)
            return "the DDS pixels are not 32 bits";
        if (u32At(bytes, 92) != 0x00FF0000 || u32At(bytes, 96) != 0x0000FF00 || u32At(bytes, 100) != 0x000000FF ||
            u32At(bytes, 104) != 0xFF000000)
            return "the DDS channel masks are not those of BGRA";
        format = RGBA8;
    }
    if (caps2 & 0x200000)
        return "DDS volume textures are not supported";
    if (caps2 & 0x200)
        return "a DDS cube map is no plane texture";
    if (const char* problem = planeTextureShapeProblem(format, width, height, mipCount))
        return problem;
    // Too few bytes are refused, extra ones are tolerated. A 4 by 4 BGRA image with one level
    // needs 64 bytes after the header, so 192 in all.
    if (size - headerBytes < planePixelsSizeInBytes(format, width, height, mipCount))
        return "the DDS pixels are cut";
    return TextureFile::undrawableProblem(format, mipCount);
}

void BitmapLoader_Dds::reloadTexture(InputStream&, Texture&)
{
    TextureFile::stop("DDS files are not reloaded");
}

} // namespace Qv
