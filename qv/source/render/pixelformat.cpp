/*
 * Works out how many bytes mip levels take and turns down texture shapes outside the limits. The
 * plane and cube functions share one size rule and differ in which formats they count in blocks.
 * Level sizes add up to chain or face sizes, and the two shape checks compare those totals with
 * the byte limit.
 */
#include "render/pixelformat.h"

namespace Qv {

// clang-format off
const u16 pixelSizeInBitsTable[PixelFormat_Count] = {
    8, 16, 16, 16, 16, 16, 16, 16, 16, 16,   // 0-9
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  // 10-19
    16, 16, 16, 16, 24, 24, 32, 32, 32, 32,  // 20-29
    32, 32, 32, 32, 4, 8, 8, 8, 8, 0,        // 30-39
    2, 2, 4, 4, 2, 2, 4, 4, 4, 32,           // 40-49
    32, 32, 32, 32, 32, 4, 8, 8, 8, 8,       // 50-59
    8, 4, 8, 8, 8, 8, 8, 32, 32, 4,          // 60-69
    8, 8, 8, 8, 24, 32, 4, 8, 24, 24,        // 70-79
    4, 8, 32, 32, 4, 0, 8, 0, 8, 32,         // 80-89
};

const u8 hasAlphaChannelTable[PixelFormat_Count] = {
    0, 1, 1, 1, 1, 1, 0, 0, 0, 0,  // 0-9
    0, 0, 0, 0, 1, 1, 1, 1, 1, 1,  // 10-19
    1, 1, 0, 0, 0, 0, 0, 0, 0, 0,  // 20-29
    1, 1, 1, 1, 0, 1, 1, 1, 1, 0,  // 30-39
    0, 1, 0, 1, 0, 1, 0, 1, 0, 0,  // 40-49
    0, 1, 0, 0, 1, 0, 1, 1, 1, 1,  // 50-59
    0, 0, 1, 1, 1, 1, 0, 0, 1, 0,  // 60-69
    1, 1, 1, 1, 0, 1, 0, 1, 0, 1,  // 70-79
    0, 1, 0, 1, 0, 0, 1, 0, 1, 0,  // 80-89
};
// clang-format on

s32 planeBlockBytes(s32 format)
{
    // The bare numbers are the unnamed formats between the named ends of the swapped range (55 to
    // 60) and the Morton range (69 to 73).
    switch (format) {
    case DXT1:
    case ETC1:
    case SwappedDXT1:
    case MortonDXT1:
        return 8;
    case DXT2:
    case DXT3:
    case DXT4:
    case DXT5:
    case BC5:
    case 56:
    case 57:
    case 58:
    case 59:
    case SwappedBC5:
    case 70:
    case 71:
    case 72:
    case MortonDXT5:
        return 16;
    default:
        return 0;
    }
}

s32 cubeBlockBytes(s32 format)
{
    // A 0 sends sizeOf to the bits-per-pixel table instead of the block count.
    return format == BC5 || format == SwappedBC5 ? 0 : planeBlockBytes(format);
}

s32 fullMipChainLength(s32 width, s32 height)
{
    // Sides below 1 count as 1, so the result is at least 1. An 8 x 2 image gives 4 levels: 8 x 2,
    // 4 x 1, 2 x 1, 1 x 1.
    s32 w = width > 1 ? width : 1;
    s32 h = height > 1 ? height : 1;
    s32 n = 1;
    while (w > 1 || h > 1) {
        w = w > 1 ? w >> 1 : 1;
        h = h > 1 ? h >> 1 : 1;
        ++n;
    }
    return n;
}

namespace {

s64 sizeOf(s32 format, s32 blockBytes, s64 w, s64 h)
{
    if (blockBytes) {
        // At least one block a side: a 2 x 2 DXT1 level takes 8 bytes, not the 2 its 4 bits per
        // pixel would give.
        const s64 bw = w / 4 > 1 ? w / 4 : 1;
        const s64 bh = h / 4 > 1 ? h / 4 : 1;
        return bw * bh * blockBytes;
    }
    // Must come before the table is indexed; the block formats above are all valid numbers.
    if (!isValidPixelFormat(format))
        return 0;
    // Widening the first factor keeps the whole product in 64 bits. A 4 x 4 PVRTC4 level has 64
    // bits and is raised from 8 to 32 bytes.
    const s64 bits = s64(pixelSizeInBitsTable[format]) * w * h;
    if ((format == PVRTC4_RGB || format == PVRTC4_RGBA) && bits < 256)
        return 32;
    return bits / 8;
}

} // namespace

s64 planeLevelSizeInBytes(s32 format, s32 width, s32 height, s32 level)
{
    return sizeOf(format, planeBlockBytes(format), levelSide(width, level), levelSide(height, level));
}

s64 planePixelsSizeInBytes(s32 format, s32 width, s32 height, s32 mipCount)
{
    s64 total = 0;
    for (s32 l = 0; l < mipCount; ++l)
        total += planeLevelSizeInBytes(format, width, height, l);
    return total;
}

s64 cubeLevelSizeInBytes(s32 format, s32 size, s32 level)
{
    const s32 s = levelSide(size, level);
    return sizeOf(format, cubeBlockBytes(format), s, s);
}

s64 cubeFaceSizeInBytes(s32 format, s32 size, s32 mipCount)
{
    s64 total = 0;
    for (s32 l = 0; l < mipCount; ++l)
        total += cubeLevelSizeInBytes(format, size, l);
    return total;
}

const char* planeTextureShapeProblem(s32 format, s32 width, s32 height, s32 mipCount)
{
    // The order matters: valid sides keep the chain at 15 levels or fewer, so the shifts in
    // levelSide stay small by the time sizes are summed.
    if (!isValidPixelFormat(format))
        return "unknown pixel format";
    if (width < 1 || height < 1 || width > maxTextureSide || height > maxTextureSide)
        return "a side is outside 1 to 16384 pixels";
    if (mipCount < 0 || mipCount > fullMipChainLength(width, height))
        return "the mip count is outside the full chain";
    if (planePixelsSizeInBytes(format, width, height, mipCount) > maxTextureBytes)
        return "the pixels take more than 2^31 bytes";
    return nullptr;
}

const char* cubeTextureShapeProblem(s32 format, s32 size, s32 mipCount)
{
    if (!isValidPixelFormat(format))
        return "unknown pixel format";
    if (size < 1 || size > maxTextureSide)
        return "the edge is outside 1 to 16384 pixels";
    if (mipCount < 0 || mipCount > fullMipChainLength(size, size))
        return "the mip count is outside the full chain";
    // All six faces count. RGBA8 with edge 8192 and the full chain takes 2147483640 bytes, 7 under
    // the limit; edge 16384 exceeds it with a single level.
    if (6 * cubeFaceSizeInBytes(format, size, mipCount) > maxTextureBytes)
        return "the pixels take more than 2^31 bytes";
    return nullptr;
}

} // namespace Qv
