/*
 * Rearranges texture bytes in memory without changing any pixel value. Each function works on one
 * run of bytes and keeps no state, so callers walk levels and faces themselves. The byte swap
 * works in place, while the strip and Morton conversions copy and need separate, non-overlapping
 * buffers.
 */
#include "render/textureorder.h"

#include <cstring>

#include "base/swizzle.h"

namespace Qv {

void swapBytePairs(u8* bytes, s64 count)
{
    for (s64 i = 0; i + 1 < count; i += 2) {
        const u8 t = bytes[i];
        bytes[i] = bytes[i + 1];
        bytes[i + 1] = t;
    }
}

void convertBlockStrips(const u8* source, u8* destination, s64 count, s32 blockBytes, bool toStrips)
{
    const s64 blocks = count / blockBytes;
    // The parts of a block (offset and length) and where each part's strip starts.
    const s32 parts = blockBytes == 8 ? 2 : 3;
    // For 16-byte blocks the parts are (0, 8), (8, 4) and (12, 4). Two such blocks give strips
    // starting at bytes 0, 16 and 24.
    const s32 partOffset[3] = {0, blockBytes == 8 ? 4 : 8, 12};
    const s32 partLength[3] = {blockBytes == 8 ? 4 : 8, 4, 4};
    s64 stripStart = 0;
    for (s32 k = 0; k < parts; ++k) {
        for (s64 b = 0; b < blocks; ++b) {
            const u8* from;
            u8* to;
            if (toStrips) {
                from = source + b * blockBytes + partOffset[k];
                to = destination + stripStart + b * partLength[k];
            } else {
                from = source + stripStart + b * partLength[k];
                to = destination + b * blockBytes + partOffset[k];
            }
            std::memcpy(to, from, std::size_t(partLength[k]));
        }
        stripStart += blocks * partLength[k];
    }
}

s32 floorLog2(s32 v)
{
    s32 n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

void reorderMorton(const u8* source, u8* destination, s32 itemsWide, s32 itemsHigh, s32 itemBytes, bool toLinear)
{
    const s32 xBits = floorLog2(itemsWide), yBits = floorLog2(itemsHigh);
    const s64 count = s64(itemsWide) * itemsHigh;
    // Sides that are not powers of two leave places that no item reaches.
    if ((s64(1) << xBits) != itemsWide || (s64(1) << yBits) != itemsHigh)
        std::memset(destination, 0, std::size_t(count * itemBytes));
    for (s32 y = 0; y < itemsHigh; ++y)
        for (s32 x = 0; x < itemsWide; ++x) {
            const s64 linear = s64(y) * itemsWide + x;
            s64 morton = zir2MortonInterleave(x, xBits, y, yBits);
            if (morton < 0 || morton >= count)
                morton = linear;
            // Both directions use the same pair of places with the roles exchanged, so on
            // power-of-two sides one call undoes the other.
            const s64 from = toLinear ? morton : linear;
            const s64 to = toLinear ? linear : morton;
            std::memcpy(destination + to * itemBytes, source + from * itemBytes, std::size_t(itemBytes));
        }
}

} // namespace Qv
