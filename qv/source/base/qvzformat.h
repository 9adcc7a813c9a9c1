#pragma once
// Constants of compressed package members, shared by the decompressing stream
// and our compressor tool (tools/qvzcompress).
//
// A compressed member is a sequence of blocks, each starting with a one-byte
// tag; the member's entry flags choose the mode (bits 0-2), mark a delta
// member (bit 6) and add check data to every block (bit 7). All integers are
// little-endian; a u24 is three bytes, least significant first.
//
//   tag 0   u16 length; [checked] u32 CRC (ignored)          raw bytes
//   tag 1   u16 decoded; u16 compressed c; [checked] u32 CRC  LZSS, 4 KiB window
//   tag 2   u16 decoded; u16 compressed c; [checked] u32 CRC  Huffman LZ77, 32 KiB window
//   tag 3   u24 c; [checked] 6 check bytes, u32 CRC           LZ77-H, 524288 bytes
//   tag 4   u24 decoded; u24 c; [checked] 6 check bytes, CRC  LZ77-H
//   tag 13  u24 c; [checked] 6 check bytes, u32 CRC           LZSS-W, 65536 bytes
//   tag 14  u24 decoded; u24 c; [checked] 6 check bytes, CRC  LZSS-W
//   tag 64  u16 n; u16 skip; [checked] 2 x u16 check words    reference copy
//   tag 65  u32 n; u32 skip; [checked] 2 x u32 check words    reference copy
//
// The CRC of a compressed block is the CRC-32 of its c compressed bytes.
//
// The check constants below are named settings of the format, not secrets:
// they let a damaged block header fail before its lengths are used. Every
// reader and writer must use the same values; changing one makes every
// existing checked member unreadable.
#include "base/qvtypes.h"

namespace Qv {

// Entry flags.
inline constexpr u8 kQvzFlagModeMask = 0x07;
inline constexpr u8 kQvzFlagDelta = 0x40;
inline constexpr u8 kQvzFlagChecked = 0x80;

// Modes (compression kinds of a package entry).
inline constexpr s32 kQvzModeLzss = 1;      // tags 0 and 1
inline constexpr s32 kQvzModeLzh = 2;       // tags 3 and 4
inline constexpr s32 kQvzModeHuffLz = 3;    // tags 0 and 2
inline constexpr s32 kQvzModeLzssW = 4;     // tags 13 and 14
inline constexpr s32 kQvzModeFirst = 1;
inline constexpr s32 kQvzModeLast = 4;

struct QvzModeInfo {
    s32 blockSize;   // largest decoded block (the stream's block buffer)
    s32 stagingSize; // largest compressed block
    s32 windowSize;  // history window carried from block to block; 0 for none
};

inline constexpr QvzModeInfo kQvzModes[kQvzModeLast + 1] = {
    {0, 0, 0},
    {4096, 4100, 4096},
    {524288, 525312, 0},
    {32768, 36864, 32768},
    {65536, 66560, 0},
};

// Block tags.
inline constexpr u8 kQvzTagRaw = 0;
inline constexpr u8 kQvzTagLzss = 1;
inline constexpr u8 kQvzTagHuffLz = 2;
inline constexpr u8 kQvzTagLzhFull = 3;
inline constexpr u8 kQvzTagLzh = 4;
inline constexpr u8 kQvzTagLzssWFull = 13;
inline constexpr u8 kQvzTagLzssW = 14;
inline constexpr u8 kQvzTagRefCopy16 = 64;
inline constexpr u8 kQvzTagRefCopy32 = 65;

inline constexpr s32 kQvzLzhFullLength = 524288;
inline constexpr s32 kQvzLzssWFullLength = 65536;

// True when the tag may appear in a member of the mode (reference copies only
// in delta members).
constexpr bool qvzTagBelongsToMode(u8 tag, s32 mode, bool delta)
{
    if (tag == kQvzTagRefCopy16 || tag == kQvzTagRefCopy32)
        return delta;
    switch (mode) {
    case kQvzModeLzss: return tag == kQvzTagRaw || tag == kQvzTagLzss;
    case kQvzModeLzh: return tag == kQvzTagLzhFull || tag == kQvzTagLzh;
    case kQvzModeHuffLz: return tag == kQvzTagRaw || tag == kQvzTagHuffLz;
    case kQvzModeLzssW: return tag == kQvzTagLzssWFull || tag == kQvzTagLzssW;
    default: return false;
    }
}

// ---- Check data (present only when the member has kQvzFlagChecked) --------

// Six check bytes of tags 3, 4, 13 and 14, from the decoded and compressed lengths.
inline constexpr u32 kQvzBlockCheckMaskDecoded = 0x00B4E19Du;
inline constexpr u32 kQvzBlockCheckMaskCompressed = 0x005A2C7Bu;
inline constexpr u32 kQvzBlockCheckMultiplier = 0x9E3779B1u;

// Two check words of tags 64 and 65, from the copy length and the skip
// (tag 64 keeps the low 16 bits of each).
inline constexpr u32 kQvzRefCheckMaskLength = 0x6C8E9CF5u;
inline constexpr u32 kQvzRefCheckMaskSkip = 0x2F3B1A47u;
inline constexpr u32 kQvzRefCheckMultiplier = 0x85EBCA77u;

inline void qvzBlockCheckBytes(u32 decodedLength, u32 compressedLength, u8 out[6])
{
    const u32 a = (decodedLength ^ kQvzBlockCheckMaskDecoded) & 0xFFFFFFu;
    const u32 b = ((compressedLength ^ kQvzBlockCheckMaskCompressed) + decodedLength * kQvzBlockCheckMultiplier)
                  & 0xFFFFFFu;
    out[0] = u8(a);
    out[1] = u8(a >> 8);
    out[2] = u8(a >> 16);
    out[3] = u8(b);
    out[4] = u8(b >> 8);
    out[5] = u8(b >> 16);
}

inline void qvzRefCheckWords(u32 length, u32 skip, u32& word0, u32& word1)
{
    word0 = length ^ kQvzRefCheckMaskLength;
    word1 = (skip ^ kQvzRefCheckMaskSkip) + length * kQvzRefCheckMultiplier;
}

// ---- Tag 2: Huffman LZ77 over a 32 KiB window ------------------------------

// Code tables hold at most this many symbols (the decoder entry keeps the
// symbol in 12 bits).
inline constexpr s32 kQvzHuffLzMaxSymbols = 4096;
inline constexpr s32 kQvzHuffLzMaxCodeLength = 15;
inline constexpr s32 kQvzCodeLengthSymbols = 19;
// Literal/length symbols: below 256 literals, 256..283 the length codes
// (lengths 3..258), from 284 on a match of length 2 at distance (symbol - 283).
inline constexpr s32 kQvzHuffLzFirstLengthSymbol = 256;
inline constexpr s32 kQvzHuffLzFirstShortSymbol = 284;
inline constexpr s32 kQvzHuffLzDistanceSymbols = 30;
inline constexpr s32 kQvzHuffLzMaxDistance = 32768;

inline constexpr u16 kQvzHuffLzLengthBase[28] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23,
                                                 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227};
inline constexpr u8 kQvzHuffLzLengthExtra[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                                 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
inline constexpr u16 kQvzHuffLzDistanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                                   33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr u8 kQvzHuffLzDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                   6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// ---- Tags 3 and 4: LZ77-H ---------------------------------------------------

inline constexpr s32 kQvzLzhMainSymbols = 512;     // 256 literals, lengths 2..257
inline constexpr s32 kQvzLzhDistanceSymbols = 308; // 4 recent, 38 slots x 8
inline constexpr s32 kQvzLzhMaxCodeLength = 15;
inline constexpr s32 kQvzLzhMinMatch = 2;
inline constexpr s32 kQvzLzhMaxMatch = 257;
inline constexpr s32 kQvzLzhRecentDistances = 4;
inline constexpr s32 kQvzLzhSlots = 38;
inline constexpr s32 kQvzLzhFirstLookupBits = 10;

constexpr s32 qvzLzhSlotExtraBits(s32 slot) { return slot < 4 ? 0 : slot / 2 - 1; }

constexpr u32 qvzLzhSlotBase(s32 slot)
{
    u32 base = 1;
    for (s32 k = 0; k < slot; ++k)
        base += 8u << qvzLzhSlotExtraBits(k);
    return base;
}
static_assert(qvzLzhSlotBase(5) == 49 && qvzLzhSlotBase(37) == 3145729);

// ---- Tags 13 and 14: LZSS-W ---------------------------------------------------

// Sub-block header: low 12 bits d, high 4 bits k. k = 0: d + 1 stored bytes;
// k = 1..15: d items with match tokens of the widths below.
constexpr s32 qvzLzssWOffsetBits(s32 k) { return 9 + (k - 1) / 3; }
constexpr s32 qvzLzssWScale(s32 k) { return 1 << ((k - 1) % 3); }
constexpr s32 qvzLzssWMaxLength(s32 k) { return (1 << (16 - qvzLzssWOffsetBits(k))) + 2; }
constexpr s32 qvzLzssWMaxDistance(s32 k) { return qvzLzssWScale(k) << qvzLzssWOffsetBits(k); }
inline constexpr s32 kQvzLzssWMinMatch = 3;
inline constexpr s32 kQvzLzssWMaxItems = 4095;
inline constexpr s32 kQvzLzssWMaxStored = 4096;

} // namespace Qv
