#pragma once
// Byte and address orders of texture data prepared for other targets: the
// two bytes of 16-bit words swapped, and texels or blocks in Morton order.
#include "base/qvtypes.h"

namespace Qv {

// Swaps the two bytes of every 16-bit word (a last odd byte stays).
void swapBytePairs(u8* bytes, s64 count);

// Moves the items (texels or blocks of itemBytes each) of one level of
// itemsWide by itemsHigh items between Morton order (Qv::zir2MortonInterleave
// with the floor log2 of both sides) and linear order. Items whose Morton
// index would fall outside the level (sides that are not powers of two) keep
// their linear place.
void reorderMorton(const u8* source, u8* destination, s32 itemsWide, s32 itemsHigh, s32 itemBytes, bool toLinear);

// The block strips of engine texture files: blocks of 8 bytes are stored as
// bytes 0 to 3 of every block, then bytes 4 to 7 of every block; blocks of 16
// bytes as bytes 0 to 7 (half the data), then 8 to 11, then 12 to 15 (a
// quarter each). Converts count bytes of blocks in memory order to strips
// (toStrips) or back.
void convertBlockStrips(const u8* source, u8* destination, s64 count, s32 blockBytes, bool toStrips);

// Floor of log2 (0 for 1 and below).
s32 floorLog2(s32 v);

} // namespace Qv
