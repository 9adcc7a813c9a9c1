#pragma once
// Texel and block address orders of other target platforms, used when
// textures are prepared for those targets.
#include "base/qvtypes.h"

namespace Qv {

// Morton order of (x, y) with xBits = log2 width and yBits = log2 height:
// bit i of y goes to bit 2i and bit i of x to bit 2i + 1 for i below the
// smaller of the two; the rest of the longer side's coordinate follows above.
int zir2MortonInterleave(int x, int xBits, int y, int yBits);
// Uncompressed CTR texel order: 8x8 tiles in rows counted from the bottom,
// Morton order inside a tile; levels smaller than 8 in a side stay linear.
int ctrUncompressedZig(int x, int y, int width, int height);
// Compressed CTR block order: blocks in 2x2 groups, rows counted from the bottom.
int ctrCompressedZig(int x, int y, int width, int height);

} // namespace Qv
