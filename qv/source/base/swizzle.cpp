/*
 * Turns coordinate pairs into linear indices with integer arithmetic alone, keeping no state
 * between calls.
 */
#include "base/swizzle.h"

namespace Qv {

int zir2MortonInterleave(int x, int xBits, int y, int yBits)
{
    const int n = xBits < yBits ? xBits : yBits;
    const u32 ux = u32(x), uy = u32(y);
    u32 r = 0;
    for (int i = 0; i < n; ++i) {
        r |= ((uy >> i) & 1u) << (2 * i);
        r |= ((ux >> i) & 1u) << (2 * i + 1);
    }
    // With xBits 3, yBits 1, x 5 and y 1, the loop gives 3 and the leftover x bits add 2 << 2, so
    // 11.
    if (xBits > n)
        r |= (ux >> n) << (2 * n);
    else if (yBits > n)
        r |= (uy >> n) << (2 * n);
    return int(r);
}

int ctrUncompressedZig(int x, int y, int width, int height)
{
    if (width > 7 && height > 7) {
        const int yf = height - y - 1;
        int inTile = 0;
        for (int i = 0; i < 3; ++i) {
            inTile |= ((x >> i) & 1) << (2 * i);
            inTile |= ((yf >> i) & 1) << (2 * i + 1);
        }
        // For x 9, y 0 in 16x16, yf is 15: 43 inside the tile plus 64 * 3 gives 235.
        return inTile + 64 * ((width / 8) * (yf / 8) + x / 8);
    }
    return x + y * width;
}

int ctrCompressedZig(int x, int y, int width, int height)
{
    const int yf = height - y - 1;
    return (yf & ~1) * width + 4 * (x / 2) + (x & 1) + 2 * (yf & 1);
}

} // namespace Qv
