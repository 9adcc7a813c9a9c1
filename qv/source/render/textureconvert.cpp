// The exporter steps of textures: preparing a texture for a target platform
// (mip levels dropped, DXT compression, byte swaps, Morton and tiled orders,
// the targets' size rules), alpha tests and removal, and tinted mip levels.
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/format.h"
#include "base/swizzle.h"
#include "base/syserror.h"
#include "render/dxt.h"
#include "render/texture.h"
#include "render/textureexport.h"
#include "render/textureorder.h"

namespace Qv {

// --- messages

void ExporterMessages::append(const PureString& text)
{
    m_text += text;
}

void ExporterMessages::set(const PureString& text)
{
    m_text = text;
}

namespace {

// Both ends belong to the range, so the format tests below hold only while each group of formats
// keeps consecutive numbers.
inline bool within(s32 v, s32 low, s32 high) { return v >= low && v <= high; }
// DXT1 to DXT5 and their byte-swapped and Morton-ordered forms.
inline bool isDxtFormat(s32 f) { return within(f, DXT1, DXT5); }
inline bool isSwappedDxtFormat(s32 f) { return within(f, SwappedDXT1, SwappedDXT1 + 4); }
inline bool isMortonDxtFormat(s32 f) { return within(f, MortonDXT1, MortonDXT5); }
inline bool isAnyDxtFormat(s32 f) { return isDxtFormat(f) || isSwappedDxtFormat(f) || isMortonDxtFormat(f); }

// Pixels of all levels together.
s64 pixelCount(const PlaneTexture& t)
{
    // L8 takes one byte per pixel, so the byte size of an L8 texture with these sides and levels
    // is the number of pixels.
    return planePixelsSizeInBytes(L8, t.m_width, t.m_height, t.m_mipCount);
}

// Takes over the new buffer and gives up the old one. The old pixels are freed first, so a caller
// must have copied what it needs out of them before the call. Sides and level count are left to
// the caller.
void replacePixels(PlaneTexture& t, u8* pixels, s32 format)
{
    t.freeFromMainMemory();
    t.m_pixels = pixels;
    t.m_format = format;
}

void appendMessage(ExporterMessages& messages, const char* pattern, const Texture& t)
{
    String line;
    line.format(pattern, t.getName());
    messages.append(line);
}

void appendSizeMessage(ExporterMessages& messages, const char* pattern, const Texture& t, s32 width, s32 height)
{
    String line;
    line.format(pattern, t.getName(), width, height);
    messages.append(line);
}

// These patterns are for String::format, where %n takes the next argument, be it the name or a
// number. In the printf family %n has a quite different meaning, so they must not be passed there.
const char* const tooBig4096 = "texture '%n' is too big (%nx%n), max. 4096\n";
const char* const tooBig1024 = "texture '%n' is too big (%nx%n), max. 1024\n";
const char* const notPowerOfTwo = "texture '%n' is not power-of-2 size\n";
const char* const smallerThan8x8 = "texture '%n' is smaller than 8x8\n";
const char* const etc1Unavailable = "compressToCtrEtc1 works on windows/linux only\n";
const char* const cafeUnavailable = "cafe sdk is not available";

// The largest side target 6 takes, and the smallest it compresses.
constexpr s32 target6MaxSide = 1024;
constexpr s32 target6CompressedSide = 16;

// What cube decompression makes of a format (unknown formats stay).
s32 cubeDecompressedFormat(s32 f)
{
    // The byte-swapped and Morton numbers are first shifted down to the plain DXT number, so one
    // pair of tests serves the three layouts. SwappedDXT1 + 4, for example, becomes DXT1 + 4,
    // which is DXT5, and so RGBA8. DXT2 and DXT4 have no case and come back as the plain number.
    if (isSwappedDxtFormat(f))
        f -= SwappedDXT1 - DXT1;
    if (isMortonDxtFormat(f))
        f -= MortonDXT1 - DXT1;
    if (f == DXT1)
        return RGB8;
    if (f == DXT3 || f == DXT5)
        return RGBA8;
    return f;
}

} // namespace

// --- the formats of the steps

namespace TextureExport {

void requirePixels(const Texture& texture)
{
    // A texture without levels has no pixels to miss, so it passes even with a null pointer.
    if (!texture.getPixels() && texture.getMipCount() > 0)
        stop(texture, "the pixels are no longer in main memory");
}

// Callers put no return after this call and go straight on with the work they just ruled out, so
// they count on it not coming back.
void stop(const Texture& texture, const char* what)
{
    const PureString name = texture.getName();
    char message[1024];
    // The name is printed by its length, not up to a terminator. A negative length counts as 0 and
    // a null pointer becomes an empty text. A message longer than the buffer is cut at 1023
    // characters.
    std::snprintf(message, sizeof message, "texture '%.*s': %s", int(name.length() > 0 ? name.length() : 0),
                  name.chars() ? name.chars() : "", what);
    fatalStop(message);
}

// Gives the format that DXT compression leads to, or -1 if it does not take the format. Block
// formats answer with themselves, which compressToDxt reads as nothing to do. conversionStop asks
// the same function, so the forecast and the real step agree.
s32 dxtFormatFor(s32 format)
{
    switch (format) {
    case LA8:
        return BC5;
    case RGB8:
    case XRGB8:
    case RGBX8:
        return DXT1;
    case ARGB8:
    case RGBA8:
        return DXT5;
    case 84:
    case 86:
    case 88:
        return format;
    default:
        return isAnyDxtFormat(format) ? format : -1;
    }
}

bool canDropTopMipmap(s32 format)
{
    return format == RGB8 || format == XRGB8 || format == RGBX8 || format == ARGB8 || format == RGBA8 ||
           isDxtFormat(format) || isSwappedDxtFormat(format) || within(format, MortonDXT1, 81);
}

// Has to agree with tintMipmaps, which derives the pixel step and the place of the colour bytes
// from the format. A format added here needs its offsets there too.
bool canTint(s32 format)
{
    return format == RGB8 || format == XRGB8 || format == ARGB8 || format == RGBA8 || isDxtFormat(format) ||
           isSwappedDxtFormat(format);
}

s32 formatWithoutAlpha(s32 format)
{
    if (format == ARGB8 || format == RGBA8)
        return RGB8;
    return within(format, DXT2, DXT5) ? DXT1 : -1;
}

// Says which formats may be asked about, not which are really examined: isAlphaChannelFullyOpaque
// answers false for several of these without reading a pixel, and stops for a format that is not
// listed.
bool canTestAlpha(s32 format)
{
    switch (format) {
    case ARGB8:
    case TiledABGR8:
    case RGBA8:
    case 41:
    case 43:
    case 45:
    case 47:
    case 77:
    case 79:
    case 81:
    case 83:
    case 86:
    case 88:
        return true;
    default:
        return within(format, DXT2, DXT5) || within(format, 56, 59) || within(format, 70, MortonDXT5);
    }
}

// The rule works one way: a texture with alpha meets a request for the kind without it, but an RGB
// texture does not meet a request for RGBA.
bool pvrtexLibAccepts(s32 format, s32 requested)
{
    return format == requested || (requested == PVRTC2_RGB && format == PVRTC2_RGBA) ||
           (requested == PVRTC4_RGB && format == PVRTC4_RGBA);
}

namespace {

// The codes both kinds share: the block, PVRTC, ETC1 and tiled formats.
s32 sharedQvtCode(s32 format)
{
    // Each group of formats is moved by a fixed distance, so the order inside a group carries over
    // to the codes. Renumbering the formats would change the codes unless the distances change
    // with them. A format without a code gives -1.
    if (isDxtFormat(format))
        return format + 30;
    if (within(format, PVRTC2_RGB, 47))
        return format + 88;
    if (format == ETC1)
        return 138;
    if (isSwappedDxtFormat(format))
        return format + 25;
    if (isMortonDxtFormat(format))
        return format + 27;
    if (within(format, TiledBGR8, TiledETC1A4))
        return format + 70;
    if (within(format, TiledBGR8Inverted, 81))
        return format + 82;
    if (format == 84 || format == 86 || format == 88)
        return format + 156;
    return -1;
}

} // namespace

s32 qvtPlaneCode(s32 format)
{
    // The uncompressed formats have codes for plane textures only; qvtCubeCode gives -1 for those
    // that the shared table lacks. XRGB8 and RGBX8 share code 24, so the code alone cannot tell
    // them apart. Formats 82 and 83 become 224 and 225.
    switch (format) {
    case RGB8:
        return 20;
    case XRGB8:
    case RGBX8:
        return 24;
    case ARGB8:
        return 23;
    case RGBA8:
        return 22;
    case MortonRGBA8:
        return 192;
    case 82:
    case 83:
        return format + 142;
    default:
        return sharedQvtCode(format);
    }
}

s32 qvtCubeCode(s32 format)
{
    return sharedQvtCode(format);
}

// Plain and byte-swapped blocks get the same text, so it says nothing about the byte order. Null
// means there is no text for the format, which includes DXT2, DXT4 and the Morton forms.
const char* ddsFourCc(s32 format)
{
    switch (format) {
    case DXT1:
    case SwappedDXT1:
        return "DXT1";
    case DXT3:
    case 57:
        return "DXT3";
    case DXT5:
    case 59:
        return "DXT5";
    default:
        return nullptr;
    }
}

namespace {

const char* planeTargetStop(s32 f, s32 width, s32 height, s32 mipCount, const Texture::ConvertParameters& p)
{
    // Foretells, from format and size alone, whether the target's step would end in a fatal stop.
    // Null means that it would not, which is not a promise that the conversion succeeds.
    if (p.targetPlatform == 1) {
        if (f == RGB8 || f == RGBA8 || within(f, DXT1, BC5) || isSwappedDxtFormat(f))
            return nullptr;
        return "target 1 takes RGB8, RGBA8, DXT1 to DXT5 and BC5 textures";
    }
    // Sizes that planeToTarget6 turns down with a message and a false result are not fatal, so
    // they give no reason here.
    if (p.targetPlatform != 6 || !isPowerOfTwo(width) || !isPowerOfTwo(height) || width < 8 || height < 8)
        return nullptr;
    // Repeats the level dropping of planeToTarget6 on plain numbers, because the level count left
    // over is handed to decompressedPixelFormat below. A 4096x2048 texture with 3 levels goes to
    // 2048x1024 with 2, then to 1024x512 with 1.
    while ((width > target6MaxSide || height > target6MaxSide) && mipCount > 1) {
        if (!canDropTopMipmap(f))
            return "target 6 cannot drop the levels above 1024 of this pixel format";
        width >>= 1;
        height >>= 1;
        --mipCount;
    }
    if (isAnyDxtFormat(f) && decompressedPixelFormat(f, mipCount) < 0)
        return "target 6 cannot decompress this pixel format";
    return nullptr;
}

const char* cubeTargetStop(s32 f, s32 size, const Texture::ConvertParameters& p)
{
    switch (p.targetPlatform) {
    case 1:
        return isDxtFormat(f) || isSwappedDxtFormat(f) ? nullptr : "target 1 takes DXT cube maps only";
    case 4:
        return isAnyDxtFormat(f) ? nullptr : "target 4 takes DXT cube maps only";
    case 6: {
        // These sizes are refused by cubeToTarget6 with a message, and the formats that are not
        // DXT pass through it unchanged, so neither leads to a fatal stop.
        if (!isPowerOfTwo(size) || size < 8 || size > target6MaxSide || !isAnyDxtFormat(f))
            return nullptr;
        const s32 d = cubeDecompressedFormat(f);
        return d == RGB8 || d == RGBA8 ? nullptr : "target 6 cannot decompress cube maps of this pixel format";
    }
    default:
        return nullptr;
    }
}

} // namespace

// Walks through the steps of convertTo in the same order, changing only the format number, and
// returns the reason for the first step that would stop the program, or null. A change to the
// order or the rules of either convertTo must be made here as well.
const char* conversionStop(bool cube, s32 format, s32 width, s32 height, s32 mipCount,
                           const Texture::ConvertParameters& p)
{
    s32 f = format;
    // Cube maps are left out because their compressToDxt leaves the format as it is.
    if (p.compressToDxt && !cube) {
        f = dxtFormatFor(f);
        if (f < 0)
            return "DXT compression takes RGB8, XRGB8, RGBX8, ARGB8, RGBA8, LA8 and block formats";
    }
    if (p.compressToPvrtc && !pvrtexLibAccepts(f, PVRTC4_RGB))
        return "there is no PVRTC compressor";
    // For target 5 the texture is decompressed first, and RGB8 pixels would then go on to ETC1
    // compression, which stops. RGBA8 pixels are not sent there and pass.
    if (p.platformCompression && p.targetPlatform == 5) {
        if (!cube && f == ETC1)
            return nullptr;
        if (cube) {
            f = f == RGB8 || f == RGBA8 ? f : cubeDecompressedFormat(f);
        } else {
            f = decompressedPixelFormat(f, mipCount);
            if (f < 0)
                return "target 5 cannot decompress this pixel format";
        }
        if (f == RGB8)
            return "there is no ETC1 compressor";
    }
    return cube ? cubeTargetStop(f, width, p) : planeTargetStop(f, width, height, mipCount, p);
}

void padToWholeBlocks(PlaneTexture& t)
{
    // Rounds a side up to the next multiple of 4: 10 becomes 10 + 4 - 2 = 12. Sides up to 4 stay,
    // as compressToDxt fills their single block by repeating texels.
    const auto padded = [](s32 side) { return side > 4 && side % 4 ? side + 4 - side % 4 : side; };
    const s32 width = padded(t.m_width), height = padded(t.m_height);
    // Block formats are made of whole blocks already. The validity test must come before the table
    // lookup below, which uses the format as an index.
    if (planeBlockBytes(t.m_format) || !isValidPixelFormat(t.m_format) || (width == t.m_width && height == t.m_height))
        return;
    const s32 bits = pixelSizeInBitsTable[t.m_format];
    // The copy below moves whole bytes, so formats with pixels of, say, 4 or 12 bits are left
    // unpadded.
    if (bits <= 0 || bits % 8)
        return;
    requirePixels(t);
    const s64 pixelBytes = bits / 8;
    const s64 size = planePixelsSizeInBytes(t.m_format, width, height, t.m_mipCount);
    // allocate takes a 32-bit size, so the 64-bit sum is checked before it is narrowed.
    if (size > 0x7FFFFFFF)
        stop(t, "is too large to pad to whole blocks");
    u8* pixels = static_cast<u8*>(t.allocate(s32(size)));
    u8* to = pixels;
    for (s32 l = 0; l < t.m_mipCount; ++l) {
        // The texture still has its old sides here, so w, h and the level offset describe the
        // source, while pw and ph describe the padded level being written.
        const s32 w = t.levelWidth(l), h = t.levelHeight(l);
        const s32 pw = levelSide(width, l), ph = levelSide(height, l);
        const u8* from = t.m_pixels + t.levelOffset(l);
        // Texels beyond the old edge repeat the last column or row: with w = 10 and pw = 12,
        // columns 10 and 11 both read column 9. The target pointer just runs on, since the levels
        // are written one after another without gaps.
        for (s32 y = 0; y < ph; ++y)
            for (s32 x = 0; x < pw; ++x, to += pixelBytes)
                std::memcpy(to, from + ((y < h ? y : h - 1) * s64(w) + (x < w ? x : w - 1)) * pixelBytes,
                            std::size_t(pixelBytes));
    }
    replacePixels(t, pixels, t.m_format);
    t.m_width = width;
    t.m_height = height;
}

} // namespace TextureExport

using namespace TextureExport;

// --- plane textures: mip levels

s32 PlaneTexture::dropBottomMipmaps(ExporterMessages&)
{
    // Level 0 lies at the start of the pixels, so keeping it alone is a copy of the first bytes
    // into a smaller buffer. A texture with one level or none stays untouched.
    if (m_mipCount <= 1)
        return 1;
    TextureExport::requirePixels(*this);
    const s64 size = planeLevelSizeInBytes(m_format, m_width, m_height, 0);
    u8* level0 = static_cast<u8*>(allocate(s32(size)));
    std::memcpy(level0, m_pixels, std::size_t(size));
    replacePixels(*this, level0, m_format);
    m_mipCount = 1;
    return 1;
}

// Halves the sides once per dropped level and keeps the tail of the pixels. With a count equal to
// the number of levels or higher nothing remains: the level count becomes 0 and no byte is copied.
// dropTopMipmapIfPossible is the variant that keeps one level.
s32 PlaneTexture::dropTopMipmap(s32 count)
{
    if (!canDropTopMipmap(m_format))
        TextureExport::stop(*this, "dropTopMipmap does not take this pixel format");
    if (count <= 0)
        return 1;
    TextureExport::requirePixels(*this);
    // Must be taken before the sides and the level count change, since the size is worked out from
    // them.
    const s32 oldSize = pixelsSizeInBytes();
    // Shifting a 32-bit number by 32 or more is undefined, so the shift is held at 30.
    const s32 shift = count < 30 ? count : 30;
    m_width = levelSide(m_width, shift);
    m_height = levelSide(m_height, shift);
    m_mipCount = m_mipCount > count ? m_mipCount - count : 0;
    // The remaining levels are the last bytes of the old pixels.
    const s32 size = pixelsSizeInBytes();
    fatalUnless(size <= oldSize, "texture: the remaining levels are larger than the old ones");
    // An RGB8 texture of 8x8 with 2 levels has 192 + 48 = 240 bytes. Dropping one level leaves 48,
    // copied from offset 240 - 48 = 192, where level 1 begins.
    u8* kept = static_cast<u8*>(allocate(size));
    if (size > 0)
        std::memcpy(kept, m_pixels + (oldSize - size), std::size_t(size));
    replacePixels(*this, kept, m_format);
    return 1;
}

s32 PlaneTexture::dropTopMipmapIfPossible(s32 count)
{
    // Leaves at least one level. With 0 levels the count becomes -1 and nothing happens, and since
    // dropTopMipmap is then not called, an unsuitable format does not stop the program either.
    if (count > m_mipCount - 1)
        count = m_mipCount - 1;
    if (count > 0)
        dropTopMipmap(count);
    return 1;
}

// --- plane textures: tinted levels

namespace {

void tintRgb(u8* p, s32 tint)
{
    // The three channels are read before any is written, because each result also depends on the
    // luminance of the old colour.
    const s32 r = p[0], g = p[1], b = p[2];
    // The weights add up to 65536, so the shift by 16 brings the sum back to 0..255, and 32768
    // rounds to the nearest value. White gives exactly 255.
    const s32 y = (19595 * r + 38470 * g + 7471 * b + 32768) >> 16;
    // The chosen channel lands in 128..255, while the other two become a quarter of channel plus
    // luminance, at most 127. So the tint shows even on black, which becomes 128, 0, 0 with tint
    // 0; white becomes 255, 127, 127.
    const s32 strong = (y >> 1) | 0x80;
    p[0] = u8(tint == 0 ? strong : (r + y) >> 2);
    p[1] = u8(tint == 1 ? strong : (y + g) >> 2);
    p[2] = u8(tint == 2 ? strong : (y + b) >> 2);
}

// 8-bit channels back to 5 and 6 bits: the nearest of R8 x 31/255 and G8 x 63/255.
constexpr float to5Bits = 0.121568635f;
// The assertion below pins both factors to their exact bits, so an edit of the digits that could
// shift the rounding of end points does not compile unnoticed.
constexpr float to6Bits = 0.24705884f;
static_assert(std::bit_cast<u32>(to5Bits) == 0x3DF8F8FA && std::bit_cast<u32>(to6Bits) == 0x3E7CFCFE);

u16 tint565(u16 c, s32 tint)
{
    // Widens each channel to 8 bits by repeating its top bits at the bottom, so that the largest
    // value maps to the largest: 31 becomes 248 | 7 = 255. On the way back 255 gives 31 again, or
    // 63 for green, so no channel spills into its neighbour.
    const s32 r5 = c >> 11, g6 = (c >> 5) & 63, b5 = c & 31;
    u8 rgb[3] = {u8((r5 << 3) | (r5 >> 2)), u8((g6 << 2) | (g6 >> 4)), u8((b5 << 3) | (b5 >> 2))};
    tintRgb(rgb, tint);
    const s32 r = s32(std::nearbyint(float(rgb[0]) * to5Bits));
    const s32 g = s32(std::nearbyint(float(rgb[1]) * to6Bits));
    const s32 b = s32(std::nearbyint(float(rgb[2]) * to5Bits));
    return u16((r << 11) | (g << 5) | b);
}

// Tints the end points of an 8-byte colour block; the block keeps its mode
// (four colours while the first end point is the greater).
void tintColorBlock(u8* block, s32 tint)
{
    // End points are stored low byte first. Their order selects the block mode, and tinting can
    // reverse it or make them equal, so the originals are kept for comparison with the tinted
    // pair.
    const u16 c0 = u16(block[0] | (block[1] << 8)), c1 = u16(block[2] | (block[3] << 8));
    u16 t0 = tint565(c0, tint), t1 = tint565(c1, tint);
    if (c0 > c1 && t0 < t1) {
        // Swapped end points: index 0 <-> 1 and 2 <-> 3.
        std::swap(t0, t1);
        // Flipping the low bit of each 2-bit index makes up for the exchanged end points: the byte
        // 0xE4 with indices 3, 2, 1, 0 becomes 0xB1 with 2, 3, 0, 1.
        for (s32 k = 4; k < 8; ++k)
            block[k] ^= 0x55;
    } else if (c0 > c1 && t0 == t1) {
        // Equal end points select the three-colour mode, where index 3 no longer means a mix of
        // the two. With all indices at 0 each texel takes the one colour that is left.
        std::memset(block + 4, 0, 4);
    } else if (c0 <= c1 && t0 > t1) {
        // Three colours: index 0 <-> 1; 2 and 3 stay.
        std::swap(t0, t1);
        // The low bit flips only where the high bit is clear, so index 2, the middle colour, and
        // index 3 are kept. The byte 0xE4 gives the mask 0x05 and becomes 0xE1: indices 3, 2, 0,
        // 1.
        for (s32 k = 4; k < 8; ++k)
            block[k] = u8(block[k] ^ ((u8(~block[k]) >> 1) & 0x55));
    }
    block[0] = u8(t0);
    block[1] = u8(t0 >> 8);
    block[2] = u8(t1);
    block[3] = u8(t1 >> 8);
}

} // namespace

s32 PlaneTexture::tintMipmaps()
{
    if (!canTint(m_format))
        TextureExport::stop(*this, "tintMipmaps does not take this pixel format");
    TextureExport::requirePixels(*this);
    const bool swapped = isSwappedDxtFormat(m_format);
    const s32 blockBytes = planeBlockBytes(m_format);
    // Where the colour half of a block starts.
    const s32 colorAt = blockBytes == 16 ? 8 : 0;
    for (s32 l = 0; l < m_mipCount; ++l) {
        // Levels take a strong red, green and blue in turn, and level 3 is red again.
        const s32 tint = l % 3;
        u8* level = m_pixels + levelOffset(l);
        const s64 bytes = planeLevelSizeInBytes(m_format, m_width, m_height, l);
        if (blockBytes) {
            for (u8* block = level; block < level + bytes; block += blockBytes) {
                // The tint reads end points in plain byte order, so a swapped block is put in that
                // order first. Swapping the pairs a second time restores the stored order, and the
                // format stays the same.
                if (swapped)
                    swapBytePairs(block, blockBytes);
                tintColorBlock(block + colorAt, tint);
                if (swapped)
                    swapBytePairs(block, blockBytes);
            }
            continue;
        }
        const s32 step = m_format == RGB8 ? 3 : 4;
        // In XRGB8 and ARGB8 the first byte of a pixel is not colour, so the tint starts one byte
        // later and leaves that byte alone.
        const s32 at = m_format == XRGB8 || m_format == ARGB8 ? 1 : 0;
        for (s64 i = 0; i < bytes; i += step)
            tintRgb(level + i + at, tint);
    }
    return 1;
}

// --- plane textures: compression and alpha

s32 PlaneTexture::compressToDxt()
{
    // Runs before the format tests, so it takes place even when there is nothing to compress.
    Dxt::initialize();
    const s32 target = dxtFormatFor(m_format);
    if (target < 0)
        TextureExport::stop(*this, "compressToDxt does not take this pixel format");
    if (target == m_format)
        return 1;
    TextureExport::requirePixels(*this);
    // Bytes per pixel, and where its colour (or luminance) and alpha bytes are; -1: opaque.
    s32 pixelBytes = 4, colorAt = 0, alphaAt = -1;
    // RGBX8 has no case because the starting values fit it: 4 bytes, colour first, and its fourth
    // byte ignored as opaque.
    switch (m_format) {
    case LA8:
        pixelBytes = 2;
        alphaAt = 1;
        break;
    case RGB8:
        pixelBytes = 3;
        break;
    case XRGB8:
        colorAt = 1;
        break;
    case ARGB8:
        colorAt = 1;
        alphaAt = 0;
        break;
    case RGBA8:
        alphaAt = 3;
        break;
    default:
        break;
    }
    const s32 colorBytes = m_format == LA8 ? 1 : 3;
    const s32 blockBytes = planeBlockBytes(target);
    u8* compressed = static_cast<u8*>(allocate(s32(planePixelsSizeInBytes(target, m_width, m_height, m_mipCount))));
    u8* block = compressed;
    for (s32 l = 0; l < m_mipCount; ++l) {
        const s32 lw = levelWidth(l), lh = levelHeight(l);
        const u8* level = m_pixels + levelOffset(l);
        // Counts whole blocks, rounded down but at least one: 10 texels give 2 blocks and leave
        // columns 8 and 9 unread, 2 texels give 1. The buffer above was sized by
        // planePixelsSizeInBytes, so both must count blocks alike.
        const s32 bw = lw / 4 > 1 ? lw / 4 : 1, bh = lh / 4 > 1 ? lh / 4 : 1;
        for (s32 by = 0; by < bh; ++by)
            for (s32 bx = 0; bx < bw; ++bx, block += blockBytes) {
                // Levels below 4 pixels repeat their texels across the block.
                u8 color[48], alpha[16];
                for (s32 j = 0; j < 4; ++j)
                    for (s32 i = 0; i < 4; ++i) {
                        // With a level 2 texels wide, i = 0..3 reads x = 0, 1, 0, 1. In levels of
                        // 4 texels or more the remainder changes nothing.
                        const s32 x = (4 * bx + i) % lw, y = (4 * by + j) % lh, k = 4 * j + i;
                        const u8* p = level + (s64(y) * lw + x) * pixelBytes;
                        std::memcpy(color + k * colorBytes, p + colorAt, std::size_t(colorBytes));
                        alpha[k] = alphaAt >= 0 ? p[alphaAt] : 255;
                    }
                if (target == DXT1) {
                    Dxt::compressDxt1_YCbCr(color, block, 0.5f);
                } else if (target == DXT5) {
                    Dxt::compressDxt5_YCbCr(color, alpha, block, 0.5f);
                } else {
                    // Only BC5 gets here, from LA8. The luminance goes into the first 8 bytes and
                    // the alpha into the last 8, each packed like the alpha half of a DXT5 block;
                    // color then holds one byte per texel.
                    Dxt::compressDxt5Alpha(color, block);
                    Dxt::compressDxt5Alpha(alpha, block + 8);
                }
            }
    }
    replacePixels(*this, compressed, target);
    return 1;
}

namespace {

// There is no PVRTC or ETC1 compressor: only textures that need none pass.
s32 answerPvrtexLib(const Texture& texture, s32 requested)
{
    // Nothing is compressed here: the answer 1 means the texture already has a format that meets
    // the request, and any other texture stops the program.
    if (!pvrtexLibAccepts(texture.getFormat(), requested))
        TextureExport::stop(texture, "there is no PVRTC or ETC1 compressor");
    return 1;
}

} // namespace

s32 PlaneTexture::compressWithPvrtexLib(PixelFormat format, ExporterMessages&)
{
    return answerPvrtexLib(*this, format);
}

// True only if each alpha value read is 255. False can also mean that the format's alpha was not
// examined, so it is no proof of transparent texels.
bool PlaneTexture::isAlphaChannelFullyOpaque() const
{
    if (!canTestAlpha(m_format))
        TextureExport::stop(*this, "isAlphaChannelFullyOpaque does not take this pixel format");
    if (planeBlockBytes(m_format) != 16 && m_format != ARGB8 && m_format != TiledABGR8 && m_format != RGBA8)
        return false; // the PVRTC, ETC1 and other formats whose alpha is not tested
    TextureExport::requirePixels(*this);
    const s32 size = pixelsSizeInBytes();
    if (m_format == ARGB8 || m_format == TiledABGR8 || m_format == RGBA8) {
        // Alpha is the last byte of an RGBA8 pixel and the first byte of the other two formats.
        for (s32 i = m_format == RGBA8 ? 3 : 0; i < size; i += 4)
            if (m_pixels[i] != 255)
                return false;
        return true;
    }
    // Brings the swapped and Morton forms back to the plain number, which picks the decoder. The
    // Morton order itself does not matter here, since each block is looked at and its place is
    // not.
    const s32 plain = isSwappedDxtFormat(m_format) ? m_format - (SwappedDXT1 - DXT1)
                                                   : (isMortonDxtFormat(m_format) ? m_format - (MortonDXT1 - DXT1)
                                                                                  : m_format);
    if (!within(plain, DXT2, DXT5))
        return false; // 86 and 88
    for (s32 at = 0; at + 16 <= size; at += 16) {
        u8 block[16], alpha[16];
        // Works on a copy, because the method is const and the byte swap below would otherwise
        // change the texture.
        std::memcpy(block, m_pixels + at, 16);
        if (isSwappedDxtFormat(m_format))
            swapBytePairs(block, 16);
        // DXT2 and DXT3 store alpha the same way, as do DXT4 and DXT5, so two decoders cover the
        // four formats.
        if (plain <= DXT3)
            Dxt::decompressDxt3Alpha(block, alpha);
        else
            Dxt::decompressDxt5Alpha(block, alpha);
        for (u8 a : alpha)
            if (a != 255)
                return false;
    }
    return true;
}

s32 PlaneTexture::removeAlphaChannel()
{
    const s32 target = formatWithoutAlpha(m_format);
    if (target < 0)
        TextureExport::stop(*this, "removeAlphaChannel does not take this pixel format");
    TextureExport::requirePixels(*this);
    if (target == RGB8) {
        // Pixels of every level follow one another, so a single loop converts them together
        // without looking at the sides.
        const s64 n = pixelCount(*this);
        u8* rgb = static_cast<u8*>(allocate(s32(3 * n)));
        const s32 from = m_format == ARGB8 ? 1 : 0;
        for (s64 i = 0; i < n; ++i)
            std::memcpy(rgb + 3 * i, m_pixels + 4 * i + from, 3);
        replacePixels(*this, rgb, RGB8);
        return 1;
    }
    // The colour half of every block is a DXT1 block.
    const s32 blocks = pixelsSizeInBytes() / 16;
    // The 16-byte blocks shrink to 8 bytes: block b keeps its bytes 8 to 15, which move to offset
    // 8 * b. As both formats use the same 4x4 blocks, sides and levels stay as they are.
    u8* colors = static_cast<u8*>(allocate(8 * blocks));
    for (s32 b = 0; b < blocks; ++b)
        std::memcpy(colors + 8 * b, m_pixels + 16 * b + 8, 8);
    replacePixels(*this, colors, DXT1);
    return 1;
}

// --- plane textures: conversion for a target platform

namespace {

// RGB8 to XRGB8 (255, R, G, B).
void rgbToXrgb(PlaneTexture& t)
{
    const s64 n = pixelCount(t);
    u8* xrgb = static_cast<u8*>(t.allocate(s32(4 * n)));
    for (s64 i = 0; i < n; ++i) {
        xrgb[4 * i] = 255;
        std::memcpy(xrgb + 4 * i + 1, t.m_pixels + 3 * i, 3);
    }
    replacePixels(t, xrgb, XRGB8);
}

// Rotates every pixel's bytes in place: R, G, B, A to A, R, G, B or back.
void rotatePixels(PlaneTexture& t, bool toArgb)
{
    const s64 n = pixelCount(t);
    for (s64 i = 0; i < n; ++i) {
        u8* p = t.m_pixels + 4 * i;
        // The alpha byte is saved first because the move below overwrites it. Source and target of
        // that move overlap, hence memmove.
        const u8 a = toArgb ? p[3] : p[0];
        if (toArgb) {
            std::memmove(p + 1, p, 3);
            p[0] = a;
        } else {
            std::memmove(p, p + 1, 3);
            p[3] = a;
        }
    }
    t.m_format = toArgb ? ARGB8 : RGBA8;
}

void swapAllWords(PlaneTexture& t, s32 formatChange)
{
    // Exchanging the bytes of each 16-bit word is its own inverse, so this serves both directions;
    // formatChange, positive or negative, only moves the format number to the matching range.
    swapBytePairs(t.m_pixels, t.pixelsSizeInBytes());
    t.m_format += formatChange;
}

// RGB8 or RGBA8 texels into the tiled order of target 6, as B, G, R (the
// red byte inverted when asked) or A, B, G, R.
void tileForTarget6(PlaneTexture& t, s32 format, bool invertRed)
{
    const bool alpha = t.m_format == RGBA8;
    const s32 pixelBytes = alpha ? 4 : 3;
    const s32 size = t.pixelsSizeInBytes();
    u8* tiled = static_cast<u8*>(t.allocate(size));
    // Texels without a valid place in the tiled order are skipped below, so clearing the buffer
    // keeps its unwritten bytes defined.
    std::memset(tiled, 0, std::size_t(size));
    for (s32 l = 0; l < t.m_mipCount; ++l) {
        const s32 lw = t.levelWidth(l), lh = t.levelHeight(l);
        const s64 offset = t.levelOffset(l);
        for (s32 y = 0; y < lh; ++y)
            for (s32 x = 0; x < lw; ++x) {
                const s64 index = ctrUncompressedZig(x, y, lw, lh);
                if (index < 0 || index >= s64(lw) * lh)
                    continue;
                // Reads from the linear position and writes to the tiled one. Both use the same
                // level offset, because tiling rearranges texels inside a level and does not
                // change its size.
                const u8* p = t.m_pixels + offset + (s64(y) * lw + x) * pixelBytes;
                u8* q = tiled + offset + index * pixelBytes;
                for (s32 c = 0; c < pixelBytes; ++c)
                    q[c] = p[pixelBytes - 1 - c];
                // After the reversal above red is the third byte, so a red of 200 is stored as 55.
                if (invertRed)
                    q[2] = u8(255 - q[2]);
            }
    }
    replacePixels(t, tiled, format);
}

bool planeToTarget1(PlaneTexture& t)
{
    if (t.m_format == RGB8)
        rgbToXrgb(t);
    else if (t.m_format == RGBA8)
        rotatePixels(t, true);
    else if (within(t.m_format, DXT1, BC5))
        swapAllWords(t, SwappedDXT1 - DXT1);
    else if (!isSwappedDxtFormat(t.m_format))
        TextureExport::stop(t, "target 1 does not take this pixel format");
    return true;
}

void planeToTarget2(PlaneTexture& t)
{
    if (t.m_format == RGB8)
        rgbToXrgb(t);
    else if (isSwappedDxtFormat(t.m_format))
        swapAllWords(t, DXT1 - SwappedDXT1);
    else
        t.mortonToLinear();
}

bool planeToTarget4(PlaneTexture& t, ExporterMessages& messages)
{
    const bool powerOfTwo = isPowerOfTwo(t.m_width) && isPowerOfTwo(t.m_height);
    if (t.m_format == RGB8) {
        rgbToXrgb(t);
    } else if (t.m_format == RGBA8) {
        // An RGBA8 texture whose sides are not powers of two stays in linear order and still
        // counts as converted, whereas DXT textures of such a size are refused below.
        if (powerOfTwo)
            t.linearToMorton();
    } else if (isDxtFormat(t.m_format)) {
        if (t.m_width > 4096 || t.m_height > 4096) {
            appendSizeMessage(messages, tooBig4096, t, t.m_width, t.m_height);
            return false;
        }
        if (!powerOfTwo) {
            appendMessage(messages, notPowerOfTwo, t);
            return false;
        }
        t.linearToMorton();
    } else if (isSwappedDxtFormat(t.m_format)) {
        // Goes back to plain DXT first, then runs the rules again. The second pass takes the DXT
        // branch, with its size tests, so the recursion ends there.
        planeToTarget2(t);
        return planeToTarget4(t, messages);
    }
    return true;
}

bool planeToTarget6(PlaneTexture& t, const Texture::ConvertParameters& p, ExporterMessages& messages)
{
    if (!isPowerOfTwo(t.m_width) || !isPowerOfTwo(t.m_height)) {
        appendMessage(messages, notPowerOfTwo, t);
        return false;
    }
    if (t.m_width < 8 || t.m_height < 8) {
        appendMessage(messages, smallerThan8x8, t);
        return false;
    }
    // Levels above 1024 are dropped rather than scaled, so a 2048x2048 texture needs at least 2
    // levels to be taken.
    while (t.m_width > target6MaxSide || t.m_height > target6MaxSide) {
        // Dropping the only level would leave no pixels.
        if (t.m_mipCount <= 1) {
            appendSizeMessage(messages, tooBig1024, t, t.m_width, t.m_height);
            return false;
        }
        t.dropTopMipmap(1);
    }
    const bool rgb = t.m_format == RGB8 || t.m_format == ARGB8 || t.m_format == RGBA8;
    // A texture with a side below 16 fails this test even when compression is asked for, and its
    // RGB8 or RGBA8 pixels are tiled by the branches below instead.
    if (p.platformCompression && t.m_width >= target6CompressedSide && t.m_height >= target6CompressedSide) {
        if (rgb) {
            // No ETC1 compressor: the pixels stay, as RGBA8 where they had alpha first.
            messages.append(etc1Unavailable);
            if (t.m_format == ARGB8)
                rotatePixels(t, false);
            return true;
        }
    } else if (t.m_format == RGB8) {
        tileForTarget6(t, p.alternateRgb ? TiledBGR8Inverted : TiledBGR8, p.alternateRgb != 0);
        return true;
    } else if (t.m_format == RGBA8) {
        tileForTarget6(t, TiledABGR8, false);
        return true;
    }
    if (isAnyDxtFormat(t.m_format)) {
        // DXT blocks are not stored for this target. Once they are plain pixels the rules start
        // over, and the texture is then tiled or, with platform compression, handled by the branch
        // above.
        t.decompress();
        return planeToTarget6(t, p, messages);
    }
    return true;
}

// The steps before the target's rules that both kinds share: DXT
// compression, then the PVRTC step; false when that fails.
bool compressFirst(Texture& t, const Texture::ConvertParameters& p, ExporterMessages& messages)
{
    // The result is not looked at, because cube maps answer 0 here without that being a failure.
    if (p.compressToDxt)
        t.compressToDxt();
    return !p.compressToPvrtc || t.compressWithPvrtexLib(PVRTC4_RGB, messages) == 1;
}

} // namespace

// Converts in place, and the steps build on each other's format: DXT and PVRTC first, then the
// work for target 5, then the target's own rules. On false the reason is in the messages, but
// earlier steps may already have changed the pixels.
bool PlaneTexture::convertTo(const ConvertParameters& p, ExporterMessages& messages)
{
    if (!compressFirst(*this, p, messages))
        return false;
    if (p.platformCompression && p.targetPlatform == 5) {
        if (m_format == ETC1)
            return true;
        decompress();
        if (m_format == RGB8)
            compressWithPvrtexLib(ETC1, messages);
    }
    switch (p.targetPlatform) {
    case 1:
        return planeToTarget1(*this);
    case 2:
        planeToTarget2(*this);
        return true;
    case 4:
        return planeToTarget4(*this, messages);
    case 6:
        return planeToTarget6(*this, p, messages);
    case 9:
        // Uses set, so this text replaces whatever messages were gathered before, while the other
        // refusals append theirs.
        messages.set(cafeUnavailable);
        return false;
    default:
        return true;
    }
}

// --- cube maps

s32 CubeTexture::dropBottomMipmaps(ExporterMessages&)
{
    // The answer 0 says that nothing was done: cube maps keep their levels. The same holds for the
    // other cube steps here that return 0.
    return 0;
}

s32 CubeTexture::dropTopMipmap(s32)
{
    return 0;
}

s32 CubeTexture::dropTopMipmapIfPossible(s32)
{
    return 0;
}

s32 CubeTexture::tintMipmaps()
{
    return 0;
}

s32 CubeTexture::compressToDxt()
{
    Dxt::initialize();
    return 0;
}

s32 CubeTexture::compressWithPvrtexLib(PixelFormat format, ExporterMessages&)
{
    return answerPvrtexLib(*this, format);
}

bool CubeTexture::isAlphaChannelFullyOpaque() const
{
    // Never claims an opaque alpha channel, as the faces are not examined.
    return false;
}

s32 CubeTexture::removeAlphaChannel()
{
    return 0;
}

namespace {

void swapAllFaceWords(CubeTexture& t, s32 formatChange)
{
    TextureExport::requirePixels(t);
    // The size is that of one face with its levels, so six of them cover the whole buffer. The
    // product is made in 64 bits to avoid overflow.
    swapBytePairs(t.m_pixels, 6 * s64(t.pixelsSizeInBytes_face()));
    t.m_format += formatChange;
}

void cubeToTarget2(CubeTexture& t)
{
    // Only the byte-swapped and Morton-ordered forms change; every other
    // format has nothing to swap back.
    if (isSwappedDxtFormat(t.m_format))
        swapAllFaceWords(t, DXT1 - SwappedDXT1);
    else
        t.mortonToLinear();
}

void cubeToTarget4(CubeTexture& t)
{
    if (isSwappedDxtFormat(t.m_format)) {
        // The swap leaves a plain DXT format, so the second call goes to the Morton step and ends
        // there. Cube maps already in Morton order need no work.
        cubeToTarget2(t);
        cubeToTarget4(t);
    } else if (isDxtFormat(t.m_format)) {
        TextureExport::requirePixels(t);
        t.linearToMorton();
    } else if (!isMortonDxtFormat(t.m_format)) {
        TextureExport::stop(t, "target 4 takes DXT cube maps only");
    }
}

bool cubeToTarget6(CubeTexture& t, const Texture::ConvertParameters& p, ExporterMessages& messages)
{
    if (!isPowerOfTwo(t.m_size)) {
        appendMessage(messages, notPowerOfTwo, t);
        return false;
    }
    if (t.m_size < 8) {
        appendMessage(messages, smallerThan8x8, t);
        return false;
    }
    // Cube maps keep their levels, so an edge above 1024 cannot come down.
    if (t.m_size > target6MaxSide) {
        appendSizeMessage(messages, tooBig1024, t, t.m_size, t.m_size);
        return false;
    }
    const bool rgb = t.m_format == RGB8 || t.m_format == RGBA8;
    if (p.platformCompression && rgb && t.m_size >= target6CompressedSide) {
        messages.append(etc1Unavailable);
        // A plane texture in this position keeps its pixels and succeeds, but a cube map is
        // refused.
        return false;
    }
    if (!isAnyDxtFormat(t.m_format))
        return true;
    t.decompress();
    if (t.m_format != RGB8 && t.m_format != RGBA8)
        TextureExport::stop(t, "target 6 cannot decompress cube maps of this pixel format");
    // The second pass sees RGB8 or RGBA8. With platform compression and an edge of 16 or more it
    // ends in the refusal above; otherwise it returns true with the decompressed pixels.
    return cubeToTarget6(t, p, messages);
}

} // namespace

bool CubeTexture::convertTo(const ConvertParameters& p, ExporterMessages& messages)
{
    if (!compressFirst(*this, p, messages))
        return false;
    if (p.platformCompression && p.targetPlatform == 5) {
        // RGB8 and RGBA8 are plain already. Should the pixels then be RGB8, the ETC1 request below
        // stops the program, which conversionStop foretells.
        if (m_format != RGB8 && m_format != RGBA8)
            decompress();
        if (m_format == RGB8)
            compressWithPvrtexLib(ETC1, messages);
    }
    switch (p.targetPlatform) {
    case 1:
        // Only block formats have 16-bit words to swap.
        if (isDxtFormat(m_format))
            swapAllFaceWords(*this, SwappedDXT1 - DXT1);
        else if (!isSwappedDxtFormat(m_format))
            TextureExport::stop(*this, "target 1 takes DXT cube maps only");
        return true;
    case 2:
        cubeToTarget2(*this);
        return true;
    case 4:
        cubeToTarget4(*this);
        return true;
    case 6:
        return cubeToTarget6(*this, p, messages);
    case 9:
        messages.set(cafeUnavailable);
        return false;
    default:
        return true;
    }
}

} // namespace Qv
