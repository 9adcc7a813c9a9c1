#pragma once
// Small helpers of the runtime shared by buffers, files, records and the
// game-server client: byte order, hexadecimal text, text replacement and
// tokenising, rounding, sleeping and the random XOR scrambler.
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace Qv {
class GoodRandom;
}

namespace PlatformLib {

// Network byte order is big-endian; the system runs little-endian. Integers
// are reversed, floats keep their native order in buffers, and the
// little-endian forms are the identity.
inline Qv::s16 ToNBOI16(Qv::s16 v) { return static_cast<Qv::s16>(__builtin_bswap16(static_cast<Qv::u16>(v))); }
inline Qv::u16 ToNBOUI16(Qv::u16 v) { return __builtin_bswap16(v); }
inline Qv::s32 ToNBOI32(Qv::s32 v) { return static_cast<Qv::s32>(__builtin_bswap32(static_cast<Qv::u32>(v))); }
inline Qv::u32 ToNBOUI32(Qv::u32 v) { return __builtin_bswap32(v); }
inline Qv::s64 ToNBOI64(Qv::s64 v) { return static_cast<Qv::s64>(__builtin_bswap64(static_cast<Qv::u64>(v))); }
inline Qv::u64 ToNBOUI64(Qv::u64 v) { return __builtin_bswap64(v); }
inline Qv::s16 FromNBOI16(Qv::s16 v) { return ToNBOI16(v); }
inline Qv::u16 FromNBOUI16(Qv::u16 v) { return ToNBOUI16(v); }
inline Qv::s32 FromNBOI32(Qv::s32 v) { return ToNBOI32(v); }
inline Qv::u32 FromNBOUI32(Qv::u32 v) { return ToNBOUI32(v); }
inline Qv::s64 FromNBOI64(Qv::s64 v) { return ToNBOI64(v); }
inline Qv::u64 FromNBOUI64(Qv::u64 v) { return ToNBOUI64(v); }
inline float ToNBOF32(float v) { return v; }
inline float FromNBOF32(float v) { return v; }
inline double FromNBOF64(double v) { return v; }
inline Qv::u16 ToLEUI16(Qv::u16 v) { return v; }
inline Qv::u32 ToLEUI32(Qv::u32 v) { return v; }
inline Qv::u64 ToLEUI64(Qv::u64 v) { return v; }
inline Qv::u16 FromLEUI16(Qv::u16 v) { return v; }
inline Qv::u32 FromLEUI32(Qv::u32 v) { return v; }
inline Qv::u64 FromLEUI64(Qv::u64 v) { return v; }

// Replaces every byte from by to, in place in the viewed bytes (the view is
// const, its bytes are not: the caller's text must be writable). Returns the
// number of bytes replaced.
int Replace(const Qv::PureString& text, char from, char to);

// Splits text at any of the separator characters. A quote character toggles
// quoting, and separators inside quotes do not split. Empty tokens are left
// out; a token that both starts and ends with the quote loses those two
// characters. The tokens are views into text; tokens is emptied first.
void Tokenize(const Qv::PureString& text, const Qv::PureString& separators, char quote,
              Qv::DynamicArray<Qv::PureString>& tokens);

// The digit value of a hexadecimal character; any other character c gives
// (c - 48) modulo 256, unchecked.
Qv::u8 ParseHexChr(char c);
// The value of hexadecimal text, with or without a leading "0x" (lower-case
// x only); wraps at 64 bits; empty text gives 0.
Qv::u64 ParseHex(const Qv::PureString& text);
// Two upper-case digits per byte; with spaced, each pair is followed by a
// blank (the last one too).
Qv::String PrintHex(const char* data, int count, bool spaced);

// The first n characters, or the whole text when it is shorter.
Qv::PureString StrLeft(const Qv::PureString& text, int n);

// Rounds halves away from zero; saturates at the 64-bit range, NaN gives 0.
Qv::s64 Round(double value);

// Sleeps for the number of milliseconds.
void PSleep(int milliseconds);

// XORs the bytes in place with the generator's output: a new 32-bit value
// for every four bytes, taken least significant byte first.
void RndXor(char* data, int count, Qv::GoodRandom& random);
// The same with a generator seeded with the seed, so a second call with the
// same seed restores the bytes.
void RndXor(char* data, int count, unsigned int seed);

} // namespace PlatformLib
