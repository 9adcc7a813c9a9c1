#pragma once
// The engine's pixel formats and the byte sizes of their mip levels.
//
// Qv::PixelFormat numbers 90 formats (0 to 89); two tables give the bits per
// pixel (the average for block formats) and whether the format carries
// alpha. Only the named formats are handled by the texture operations; the
// others exist as table rows and as codes of texture files.
//
// Byte sizes here are 64-bit so that sizes from file headers cannot wrap;
// textures accept at most 16384 pixels a side, the full mip chain and
// maxTextureBytes in all.
#include "base/qvtypes.h"

namespace Qv {

enum PixelFormat : s32 {
    PixelFormat_None = -1,
    L8 = 0,
    LA8 = 1,
    RGBA4444 = 2,
    RGB8 = 24,
    XRGB8 = 26,
    RGBX8 = 28,
    ARGB8 = 30,
    RGBA8 = 32,
    DXT1 = 34,
    DXT2 = 35,
    DXT3 = 36,
    DXT4 = 37,
    DXT5 = 38,
    BC5 = 39,
    PVRTC2_RGB = 40,
    PVRTC2_RGBA = 41,
    PVRTC4_RGB = 42,
    PVRTC4_RGBA = 43,
    ETC1 = 48,
    // DXT1 to BC5 with the two bytes of every 16-bit word swapped (55 to 60).
    SwappedDXT1 = 55,
    SwappedBC5 = 60,
    // RGBA8 texels in Morton order per level.
    MortonRGBA8 = 68,
    // DXT1 to DXT5 blocks in Morton block order per level (69 to 73).
    MortonDXT1 = 69,
    MortonDXT5 = 73,
    // The tiled texel and block orders of conversion target 6.
    TiledBGR8 = 74,
    TiledABGR8 = 75,
    TiledETC1 = 76,
    TiledETC1A4 = 77,
    TiledBGR8Inverted = 78,
    PixelFormat_Count = 90,
};

extern const u16 pixelSizeInBitsTable[PixelFormat_Count];
extern const u8 hasAlphaChannelTable[PixelFormat_Count];

inline bool isValidPixelFormat(s32 format) { return format >= 0 && format < PixelFormat_Count; }

// Bytes per 4 x 4 block of the block formats of plane textures (34 to 39,
// 48, 55 to 60, 69 to 73), 0 for every other format.
s32 planeBlockBytes(s32 format);
// The same for cube faces (without 39 and 60).
s32 cubeBlockBytes(s32 format);

// Side of level l: max(1, size >> l).
inline s32 levelSide(s32 size, s32 level) { return (size >> level) > 1 ? (size >> level) : 1; }
// Levels of the full chain down to 1 x 1.
s32 fullMipChainLength(s32 width, s32 height);
inline bool isPowerOfTwo(s32 v) { return v > 0 && (v & (v - 1)) == 0; }

// Bytes of level l of a plane texture: blocks for the block formats (a level
// below 4 pixels in a side counts one block in that side), else bits times
// pixels / 8 with 32 bytes at the least for the 4-bit PVRTC formats.
s64 planeLevelSizeInBytes(s32 format, s32 width, s32 height, s32 level);
// All levels 0 to mipCount - 1; 0 for no levels.
s64 planePixelsSizeInBytes(s32 format, s32 width, s32 height, s32 mipCount);
// One level of one cube face of the given edge size.
s64 cubeLevelSizeInBytes(s32 format, s32 size, s32 level);
// All levels of one face.
s64 cubeFaceSizeInBytes(s32 format, s32 size, s32 mipCount);

constexpr s32 maxTextureSide = 16384;
constexpr s64 maxTextureBytes = 0x7FFFFFFF;

// Null when a texture of this shape may be made, else what is wrong with it.
const char* planeTextureShapeProblem(s32 format, s32 width, s32 height, s32 mipCount);
const char* cubeTextureShapeProblem(s32 format, s32 size, s32 mipCount);

} // namespace Qv
