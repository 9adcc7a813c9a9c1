#pragma once
// Constants of the engine container header and of package files (".qvp").
//
// Everything that reads or writes package files takes its numbers from here:
// the file system's package reader and our packer tool. None of these values
// is a secret: the check-word masks and the scrambling seeds only make a
// damaged or foreign file fail early, and every reader of the format needs
// them. Changing any value makes every existing package unreadable.
//
// Layout (all integers little-endian unless stated):
//   0  u32 container magic            all versions
//   4  u32 container type (5)         all versions
//   8  u32 version (1, 2, 3)          all versions
//  12  u64 package size               version 3
//  20  8 x u32 big-endian fingerprint version 3 (SHA-256 digest bytes in order)
//  12  u32 reserved word              versions 1, 2
//  --  u32 table length L             (offset 16 in versions 1-2, 52 in 3)
//  --  3 x u32 check words (L ^ mask) versions 2, 3
//  --  u32 skipped word               versions 2, 3
//  --  u32 CRC-32 of the plain table  versions 2, 3
//  --  L bytes entry table            (scrambled in version 3)
//  --  member data at the entries' offsets
#include "base/qvtypes.h"

namespace Qv {

// Container header at the start of every engine binary file.
inline constexpr u32 kContainerMagic = 0xCD1A5651u; // bytes 'Q' 'V' 0x1A 0xCD
inline constexpr u32 kContainerTypePackage = 5;
inline constexpr u32 kContainerTypePlaneTexture = 16;
inline constexpr u32 kContainerTypeCubeTexture = 18;
inline constexpr u32 kContainerTypeModel = 32;
inline constexpr u32 kContainerTypeAnimation = 64;

inline constexpr u32 kQvpVersionMin = 1;
inline constexpr u32 kQvpVersionMax = 3;

// Header sizes and field offsets.
inline constexpr s32 kQvpOffsetVersion = 8;
inline constexpr s32 kQvpOffsetPackageSize = 12;   // version 3
inline constexpr s32 kQvpOffsetFingerprint = 20;   // version 3
inline constexpr s32 kQvpFingerprintWords = 8;
inline constexpr s32 kQvpV3FixedSize = 52;         // up to the table length
inline constexpr s32 kQvpOffsetTableLengthV12 = 16;
inline constexpr s32 kQvpOffsetTableLengthV3 = 52;
inline constexpr s32 kQvpHeaderSizeV1 = 20;        // up to the entry table
inline constexpr s32 kQvpHeaderSizeV2 = 40;
inline constexpr s32 kQvpHeaderSizeV3 = 76;

// Check words (versions 2 and 3): each is the table length combined (xor)
// with its own mask, so a damaged length is caught before any allocation.
inline constexpr u32 kQvpCheckMask1 = 0xA5C35A3Cu;
inline constexpr u32 kQvpCheckMask2 = 0x3E9D71B4u;
inline constexpr u32 kQvpCheckMask3 = 0xC7F10E69u;

// Version-3 entry tables are scrambled with a keystream: the combined
// Tausworthe generator LFSR113 started from these four seeds (each above the
// generator's minimum of 1, 7, 15 and 127). Every step yields the 32-bit word
// z1 ^ z2 ^ z3 ^ z4, whose four bytes (least significant first) are combined
// (xor) with the next four table bytes.
inline constexpr u32 kQvpScrambleSeed1 = 0x6D2B79F5u;
inline constexpr u32 kQvpScrambleSeed2 = 0x1B873593u;
inline constexpr u32 kQvpScrambleSeed3 = 0xCC9E2D51u;
inline constexpr u32 kQvpScrambleSeed4 = 0xE6546B64u;

// Version-3 table preamble: 32 unused bytes, u32 count n, n bytes padded with
// zeros to a multiple of 4, u32 reserved word; the entries follow.
inline constexpr s32 kQvpPreambleUnused = 32;

// Entry: u32 offset, u32 size, u8 flags, u8 name length, name, zero padding to
// the next multiple of 4 from the table start, u32 stored size (compressed
// members only).
inline constexpr s32 kQvpEntryFixedSize = 10;
inline constexpr u8 kQvpFlagKindMask = 0x07;  // 0 stored, 1..4 decompression modes
inline constexpr u8 kQvpFlagDelta = 0x40;     // decompressed against a reference file
inline constexpr u8 kQvpFlagBlockCrc = 0x80;  // compressed blocks carry CRC-32s
inline constexpr s32 kQvpMaxNameLength = 255;

// Members must stay addressable by signed 32-bit sizes.
inline constexpr u32 kQvpMaxMemberSize = 0x7FFFFFFFu;

// Scrambles or unscrambles (the same operation) a version-3 entry table in
// place, the keystream starting at the table's first byte.
void qvpScrambleTable(u8* data, s32 length);

inline constexpr s32 qvpAlign4(s32 n) { return (n + 3) & ~3; }

} // namespace Qv
