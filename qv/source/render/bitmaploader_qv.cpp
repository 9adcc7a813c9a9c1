// The engine's own texture files (".qvt"): a container header (magic, type
// 16 for a plane texture or 18 for a cube map), a format code, the size, the
// mip count and the pixels of all levels. DXT-shaped plane data is stored
// as block strips (the end-point halves of all blocks, then the index halves).
#include <cstring>
#include <new>

#include "base/inputstream.h"
#include "render/bitmaploader.h"
#include "render/texture.h"
#include "render/textureorder.h"

namespace Qv {

namespace {

// Tells readPlane how the stored bytes become the pixels in memory: read as they are, widened from
// three bytes to four, or rebuilt from strips. Unloadable codes are recognised but end in the
// stop, while Unknown ones make readPlane return false.
enum class PlaneLayout { InMemory, Rgb24, Strips, Unloadable, Unknown };

// The pixel format and data layout of a plane file's format code.
PlaneLayout planeLayout(u32 code, s32& format)
{
    // Set before any return, because callers pass an uninitialised variable and the Unloadable and
    // Unknown cases assign nothing else.
    format = PixelFormat_None;
    switch (code) {
    case 20:
        format = RGB8;
        return PlaneLayout::InMemory;
    case 22:
        format = RGBA8;
        return PlaneLayout::InMemory;
    case 23:
        format = ARGB8;
        return PlaneLayout::InMemory;
    case 24:
        // The one format whose file size differs from its memory size: three bytes a pixel are
        // stored, four are kept.
        format = RGBX8;
        return PlaneLayout::Rgb24;
    case 138:
        format = ETC1;
        return PlaneLayout::InMemory;
    case 192:
        format = MortonRGBA8;
        return PlaneLayout::InMemory;
    case 224:
    case 225:
        return PlaneLayout::Unloadable;
    default:
        break;
    }
    // This range and those below turn codes into enumerator values by subtraction, so they depend
    // on the numeric values of PixelFormat. Here 128 to 131 become 40 to 43.
    if (code >= 128 && code <= 131) {
        format = s32(code) - 88;
        return PlaneLayout::InMemory;
    }
    // Two code ranges land on eight consecutive formats: 144 to 147 become 74 to 77, and 160 to
    // 163, with 12 more taken off, become 78 to 81.
    if ((code >= 144 && code <= 147) || (code >= 160 && code <= 163)) {
        format = s32(code) - 70 - (code >= 160 ? 12 : 0);
        return PlaneLayout::InMemory;
    }
    if (code >= 64 && code <= 68) {
        format = s32(code) - 30;
        return PlaneLayout::Strips;
    }
    if (code >= 80 && code <= 84) {
        format = s32(code) - 25;
        return PlaneLayout::Strips;
    }
    if (code >= 96 && code <= 100) {
        format = s32(code) - 27;
        return PlaneLayout::Strips;
    }
    if (code >= 240 && code <= 244)
        return PlaneLayout::Unloadable;
    return PlaneLayout::Unknown;
}

// The pixel format of a cube file's format code; the orderly stop for any other code.
s32 cubeFormat(u32 code)
{
    // The three ranges from here give the same formats as in planeLayout, but loadTexture reads a
    // cube's faces straight into place, without the strip conversion.
    if (code >= 64 && code <= 68)
        return s32(code) - 30;
    if (code >= 80 && code <= 84)
        return s32(code) - 25;
    if (code >= 96 && code <= 100)
        return s32(code) - 27;
    // Reaches further than the plane range, which ends at 131: 135 becomes 47.
    if (code >= 128 && code <= 135)
        return s32(code) - 88;
    if (code == 138)
        return ETC1;
    if (code >= 144 && code <= 147)
        return s32(code) - 70;
    // Control does not come back from stop, so no value is returned here.
    TextureFile::stop("this format code cannot be a cube map");
}

// Reads in pieces of at most 0x40000000 bytes so that each length fits an s32: 0x50000000 bytes go
// as 0x40000000 and then 0x10000000. A count of zero succeeds without a read. After a short read
// the destination may be partly written.
bool readAll(InputStream& stream, void* destination, s64 count)
{
    u8* out = static_cast<u8*>(destination);
    while (count > 0) {
        const s32 chunk = count > 0x40000000 ? 0x40000000 : s32(count);
        if (stream.read(out, chunk) != chunk)
            return false;
        out += chunk;
        count -= chunk;
    }
    return true;
}

// Reports a short read by returning false and leaves value unset, so callers must test the result
// before using it. reloadTexture names TextureFile::readU32 explicitly because it has no result to
// return.
bool readU32(InputStream& stream, u32& value)
{
    u8 b[4];
    if (stream.read(b, 4) != 4)
        return false;
    value = u32(b[0]) | (u32(b[1]) << 8) | (u32(b[2]) << 16) | (u32(b[3]) << 24);
    return true;
}

// With an allocator the object is built in memory taken from it, so it must be given up through
// Texture::destroy with that same allocator, as loadTexture does.
template<class T>
T* makeTexture(VMemoryAllocator_Raw* objectAllocator)
{
    if (objectAllocator)
        return new (objectAllocator->allocate(sizeof(T))) T();
    return new T();
}

// Reads the rest of a plane file (after magic and type) into the texture;
// false when the file is no texture this loader knows.
bool readPlane(InputStream& stream, PlaneTexture& texture)
{
    u32 code, width, height, mipCount;
    // Each failure up to createPixels leaves the texture object untouched.
    if (!readU32(stream, code) || !readU32(stream, width) || !readU32(stream, height))
        return false;
    s32 format;
    const PlaneLayout layout = planeLayout(code, format);
    if (layout == PlaneLayout::Unknown)
        return false;
    if (!readU32(stream, mipCount))
        return false;
    // Tested after the mip count is read, so a file cut before that returns false instead of
    // stopping. It must come before the shape check, as these codes have no pixel format to check.
    if (layout == PlaneLayout::Unloadable)
        TextureFile::stop("this format code cannot be loaded");
    // Sizes of 0x80000000 and above arrive here as negative numbers. The check must precede
    // createPixels, which allocates by these values.
    if (planeTextureShapeProblem(format, s32(width), s32(height), s32(mipCount)))
        return false;

    texture.createPixels(s32(width), s32(height), PixelFormat(format), s32(mipCount), 0);
    const s32 size = texture.pixelsSizeInBytes();
    bool ok = true;
    if (layout == PlaneLayout::InMemory) {
        ok = readAll(stream, texture.m_pixels, size);
    } else if (layout == PlaneLayout::Rgb24) {
        // size covers all mip levels at four bytes a pixel, so this counts the pixels of the whole
        // chain.
        const s32 pixels = size / 4;
        ok = readAll(stream, texture.m_pixels, 3 * s64(pixels));
        // Spread the triples from the back so that none is overwritten before it moves.
        for (s32 i = pixels - 1; ok && i >= 0; --i) {
            u8* p = texture.m_pixels + 4 * i;
            const u8* q = texture.m_pixels + 3 * i;
            // The triple is copied out first because source and target overlap near the front: for
            // pixel 1 the source is bytes 3 to 5 and the target bytes 4 to 7, so writing p[0]
            // would destroy the green value.
            const u8 r = q[0], g = q[1], b = q[2];
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = 255;
        }
    } else {
        // The halves of one block lie far apart in the file, so the strips are read into a buffer
        // of their own and the blocks are put together in the texture's memory.
        u8* strips = new u8[std::size_t(size)];
        ok = readAll(stream, strips, size);
        if (ok)
            convertBlockStrips(strips, texture.m_pixels, size, planeBlockBytes(format), false);
        delete[] strips;
    }
    // Frees the pixels so that no half-filled picture is left behind. The texture object itself
    // still belongs to the caller.
    if (!ok)
        texture.freeFromMainMemory();
    return ok;
}

} // namespace

// Needs both numbers: a container with the right magic but another type is turned down.
bool BitmapLoader_Qv::canLoad(InputStream& stream)
{
    u8 b[8];
    if (!TextureFile::peek(stream, b, 8))
        return false;
    const u32 magic = u32(b[0]) | (u32(b[1]) << 8) | (u32(b[2]) << 16) | (u32(b[3]) << 24);
    const u32 type = u32(b[4]) | (u32(b[5]) << 8) | (u32(b[6]) << 16) | (u32(b[7]) << 24);
    return magic == qvContainerMagic && (type == qvtPlaneType || type == qvtCubeType);
}

// Returns null for a cut file, an unknown type or a bad shape, but stops on format codes that are
// known not to load and on cube codes outside cubeFormat's ranges.
Texture* BitmapLoader_Qv::loadTexture(InputStream& stream, VMemoryAllocator_Raw* objectAllocator,
                                      VMemoryAllocator_Raw* pixelAllocator)
{
    u32 magic, type;
    // The order of the tests matters: type is read after magic, and magic is compared only once
    // both reads have succeeded.
    if (!readU32(stream, magic) || !readU32(stream, type) || magic != qvContainerMagic)
        return nullptr;

    if (type == qvtPlaneType) {
        PlaneTexture* texture = makeTexture<PlaneTexture>(objectAllocator);
        // Set before readPlane, because that is where the pixels are created.
        texture->m_pixelAllocator = pixelAllocator;
        if (readPlane(stream, *texture))
            return texture;
        Texture::destroy(texture, objectAllocator);
        return nullptr;
    }
    if (type != qvtCubeType)
        return nullptr;

    // A cube file stores one edge length in place of width and height, so its pixels begin at byte
    // 20 and not at 24 as in a plane file.
    u32 code, size, mipCount;
    if (!readU32(stream, code) || !readU32(stream, size) || !readU32(stream, mipCount))
        return nullptr;
    const s32 format = cubeFormat(code);
    if (cubeTextureShapeProblem(format, s32(size), s32(mipCount)))
        return nullptr;
    CubeTexture* texture = makeTexture<CubeTexture>(objectAllocator);
    texture->m_pixelAllocator = pixelAllocator;
    texture->createPixels(s32(size), PixelFormat(format), s32(mipCount), 0);
    const s32 faceBytes = texture->pixelsSizeInBytes_face();
    // All six faces must be present, in order, each with its full mip chain.
    for (s32 face = 0; face < 6; ++face)
        if (!readAll(stream, texture->m_pixels + s64(face) * faceBytes, faceBytes)) {
            Texture::destroy(texture, objectAllocator);
            return nullptr;
        }
    return texture;
}

// Returns the first problem found, or whatever the final drawing check says. Unlike loadTexture it
// neither allocates nor stops, and codes that would stop there get a message here.
const char* BitmapLoader_Qv::planeProblem(const u8* bytes, s64 size)
{
    // The header as readPlane reads it; the stored pixels must all be there.
    using TextureFile::u32At;
    // Six numbers of four bytes: magic, type, format code, width, height and mip count.
    constexpr s64 headerBytes = 24;
    // The size test comes first so that magic and type can be read. The full header is asked for
    // later, so that a short cube file is still named as a cube map.
    if (size < 8 || u32At(bytes, 0) != qvContainerMagic)
        return "not a texture file";
    const u32 type = u32At(bytes, 4);
    if (type == qvtCubeType)
        return "a cube map is no plane texture";
    if (type != qvtPlaneType)
        return "not a texture file";
    if (size < headerBytes)
        return "the texture header is cut";
    const u32 code = u32At(bytes, 8);
    const s32 width = s32(u32At(bytes, 12));
    const s32 height = s32(u32At(bytes, 16));
    const s32 mipCount = s32(u32At(bytes, 20));
    s32 format;
    const PlaneLayout layout = planeLayout(code, format);
    if (layout == PlaneLayout::Unknown)
        return "unknown format code";
    if (layout == PlaneLayout::Unloadable)
        return "this format code cannot be loaded";
    if (const char* problem = planeTextureShapeProblem(format, width, height, mipCount))
        return problem;
    const s64 pixels = planePixelsSizeInBytes(format, width, height, mipCount);
    // Compares with what the file holds, not with what memory needs: a 4 by 4 Rgb24 image with one
    // level takes 64 bytes in memory but 48 in the file, which must then have at least 72.
    const s64 stored = layout == PlaneLayout::Rgb24 ? 3 * (pixels / 4) : pixels;
    if (size - headerBytes < stored)
        return "the texture's pixels are cut";
    return TextureFile::undrawableProblem(format, mipCount);
}

// Has no result to return, so each failure stops. Magic and type are consumed here because
// readPlane starts at the format code.
void BitmapLoader_Qv::reloadTexture(InputStream& stream, Texture& texture)
{
    const u32 magic = TextureFile::readU32(stream);
    const u32 type = TextureFile::readU32(stream);
    if (magic != qvContainerMagic || type != qvtPlaneType)
        TextureFile::stop("not a plane texture file");
    // The pointer form of dynamic_cast gives null for a texture of another class, which is tested
    // below.
    PlaneTexture* plane = dynamic_cast<PlaneTexture*>(&texture);
    if (!plane)
        TextureFile::stop("reloading a plane texture file into a cube map");
    if (!readPlane(stream, *plane))
        TextureFile::stop("the texture cannot be read again");
}

} // namespace Qv
