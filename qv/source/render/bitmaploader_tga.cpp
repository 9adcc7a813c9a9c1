// TGA files: uncompressed and run-length true colour at 24 and 32 bits, and
// 8-bit grey, with a top-left or bottom-left origin. The texture is one
// level of RGB8 or RGBA8 (grey is spread into RGB8); power-of-two images get
// their full mip chain. Everything else, and every short read, is the
// orderly stop.
#include <algorithm>

#include "base/inputstream.h"
#include "render/bitmaploader.h"
#include "render/texture.h"

namespace Qv {

// TGA has no magic number at its start, so this only tests two bytes for plausible values, and
// other data can match by chance. It also accepts types 1, 9 and 11, which loadTexture then stops
// on.
bool BitmapLoader_Tga::canLoad(InputStream& stream)
{
    u8 b[3];
    if (!TextureFile::peek(stream, b, 3))
        return false;
    const u8 colorMapType = b[1], imageType = b[2];
    return (colorMapType == 0 || colorMapType == 1) &&
           (imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 || imageType == 10 ||
            imageType == 11);
}

// Reads the 18 header bytes in file order, then decodes into one level, converts the channels,
// flips the rows and builds the mip chain, in that order. The allocators are not used.
Texture* BitmapLoader_Tga::loadTexture(InputStream& stream, VMemoryAllocator_Raw*, VMemoryAllocator_Raw*)
{
    using namespace TextureFile;
    const u8 idLength = readU8(stream);
    const u8 colorMapType = readU8(stream);
    const u8 imageType = readU8(stream);
    readU16(stream); // first colour-map index
    const u16 colorMapLength = readU16(stream);
    const u8 colorMapEntryBits = readU8(stream);
    readU16(stream); // x origin
    readU16(stream); // y origin
    const s32 width = readU16(stream);
    const s32 height = readU16(stream);
    const u8 depth = readU8(stream);
    const u8 descriptor = readU8(stream);

    skip(stream, idLength);
    if (colorMapType == 1) {
        if (colorMapEntryBits != 16 && colorMapEntryBits != 24 && colorMapEntryBits != 32)
            stop("the TGA colour-map entries are not 16, 24 or 32 bits");
        // The colour map is never used, but its bytes lie before the pixels and must be passed
        // over: 256 entries of 24 bits take 768 bytes.
        skip(stream, s64(colorMapEntryBits) * colorMapLength / 8);
    }
    const bool grey = imageType == 3;
    if (grey ? depth != 8 : (depth != 24 && depth != 32))
        stop(grey ? "the TGA grey image is not 8 bits" : "the TGA pixels are not 24 or 32 bits");
    if (imageType != 2 && imageType != 3 && imageType != 10)
        stop("colour-mapped TGA images are not supported");
    // Keeps the two origin bits: 0x20 means the top row comes first, 0x10 means rows run from the
    // right. Just 0x20 and 0 are accepted.
    const u8 origin = descriptor & 0x30;
    if (origin != 0x20 && origin != 0)
        stop("TGA images with a right-hand origin are not supported");
    // Checked as RGBA8 even when the result will be RGB8. planeProblem does the same, so both
    // accept the same sizes.
    if (const char* problem = planeTextureShapeProblem(RGBA8, width, height, 1))
        stop(problem);

    // The size of a pixel in memory; an 8-bit grey image gets 3 here although the file holds one
    // byte for each.
    const s32 bytes = depth == 32 ? 4 : 3;
    PlaneTexture* texture = new PlaneTexture();
    texture->createPixels(width, height, bytes == 4 ? RGBA8 : RGB8, 1, 0);
    u8* pixels = texture->m_pixels;
    const s64 count = s64(width) * height;

    if (imageType == 3) {
        read(stream, pixels, count);
        // The grey bytes sit at the front of the same buffer and are spread from the back. Pixel i
        // is written at 3 * i or later, so no grey value below i is lost.
        for (s64 i = count - 1; i >= 0; --i)
            pixels[3 * i] = pixels[3 * i + 1] = pixels[3 * i + 2] = pixels[i];
    } else if (imageType == 2) {
        read(stream, pixels, count * bytes);
    } else {
        // A packet that runs past the last pixel is cut there.
        s64 filled = 0;
        // Each packet starts with a header byte whose low seven bits hold the length less one and
        // whose high bit marks a repeat: 0x83 is one stored pixel used four times, 0x03 is four
        // stored pixels. The length is at least 1, so the loop always advances.
        while (filled < count) {
            const u8 header = readU8(stream);
            const s64 run = std::min<s64>((header & 0x7F) + 1, count - filled);
            u8* out = pixels + filled * bytes;
            if (header & 0x80) {
                read(stream, out, bytes);
                // Starts at 1 because the stored pixel was read straight into the first place of
                // the run.
                for (s64 k = 1; k < run; ++k)
                    std::copy(out, out + bytes, out + k * bytes);
            } else {
                read(stream, out, run * bytes);
            }
            filled += run;
        }
    }
    // Colour pixels are stored blue first, so the first and third bytes are swapped. Grey needs no
    // swap, its three bytes being equal.
    if (imageType != 3)
        for (s64 i = 0; i < count; ++i)
            std::swap(pixels[i * bytes], pixels[i * bytes + 2]);

    // With the bottom row first, rows are exchanged from both ends towards the middle: of three
    // rows, 0 and 2 change places and 1 stays.
    if (origin == 0) {
        const s64 pitch = s64(width) * bytes;
        for (s32 top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(pixels + top * pitch, pixels + (top + 1) * pitch, pixels + bottom * pitch);
    }
    // Must come after the swap and the flip, because the smaller levels are made from the finished
    // first one. Messages from that step are dropped.
    if (isPowerOfTwo(width) && isPowerOfTwo(height)) {
        ExporterMessages discarded;
        texture->generateMissingMipmaps(discarded);
    }
    return texture;
}

// Makes loadTexture's checks in the same order and returns the message, or null when the image can
// be loaded. Bytes after the pixels are ignored.
const char* BitmapLoader_Tga::planeProblem(const u8* bytes, s64 size)
{
    // The header as loadTexture reads it, with every read checked against
    // the bytes there are.
    if (size < 18)
        return "the TGA header is cut";
    const u8 idLength = bytes[0];
    const u8 colorMapType = bytes[1];
    const u8 imageType = bytes[2];
    const u16 colorMapLength = TextureFile::u16At(bytes, 5);
    const u8 colorMapEntryBits = bytes[7];
    const s32 width = TextureFile::u16At(bytes, 12);
    const s32 height = TextureFile::u16At(bytes, 14);
    const u8 depth = bytes[16];
    const u8 descriptor = bytes[17];
    // The offset of the first pixel byte. It may lie past the end of the data, so it is compared
    // with size before it is used.
    s64 at = 18 + s64(idLength);
    if (colorMapType == 1) {
        if (colorMapEntryBits != 16 && colorMapEntryBits != 24 && colorMapEntryBits != 32)
            return "the TGA colour-map entries are not 16, 24 or 32 bits";
        at += s64(colorMapEntryBits) * colorMapLength / 8;
    }
    const bool grey = imageType == 3;
    if (grey ? depth != 8 : (depth != 24 && depth != 32))
        return grey ? "the TGA grey image is not 8 bits" : "the TGA pixels are not 24 or 32 bits";
    if (imageType != 2 && imageType != 3 && imageType != 10)
        return "colour-mapped TGA images are not supported";
    const u8 origin = descriptor & 0x30;
    if (origin != 0x20 && origin != 0)
        return "TGA images with a right-hand origin are not supported";
    if (const char* problem = planeTextureShapeProblem(RGBA8, width, height, 1))
        return problem;
    // Counts bytes in the file, so grey is 1 here, unlike the 3 bytes it takes in memory.
    const s64 bytesPerPixel = grey ? 1 : depth / 8;
    const s64 count = s64(width) * height;
    if (imageType != 10)
        return at <= size && size - at >= count * bytesPerPixel ? nullptr : "the TGA pixels are cut";
    // Run-length packets: each header and its pixels must be there.
    s64 filled = 0;
    // Walks the packets without decoding them, because the stored length of a run-length image is
    // known only from its headers.
    while (filled < count) {
        if (at >= size)
            return "the TGA pixels are cut";
        const u8 header = bytes[at++];
        const s64 run = std::min<s64>((header & 0x7F) + 1, count - filled);
        // A repeat packet stores one pixel whatever its length. A raw one needs only the pixels
        // left after the cut, which is what loadTexture reads.
        const s64 need = (header & 0x80) ? bytesPerPixel : run * bytesPerPixel;
        if (size - at < need)
            return "the TGA pixels are cut";
        at += need;
        filled += run;
    }
    return nullptr;
}

void BitmapLoader_Tga::reloadTexture(InputStream&, Texture&)
{
    TextureFile::stop("TGA files are not reloaded");
}

} // namespace Qv
