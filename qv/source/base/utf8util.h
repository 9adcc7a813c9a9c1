#pragma once
// Conversion between UTF-8 bytes and UCS-2 units.
#include "base/qvtypes.h"

namespace Qv {

class Utf8Util {
public:
    // Skips one character judged by its lead byte only: below 0x80 one byte;
    // else two bytes when bit 5 of the lead is clear, four when bits 5 and 4 are
    // set, otherwise three. The bytes are not checked.
    static const char* advance(const char* p);
    // The byte count of the character that starts with this lead byte, by the
    // same rule.
    static s32 sequenceLength(u8 lead)
    {
        if (lead < 0x80)
            return 1;
        if ((lead & 0x20) == 0)
            return 2;
        return (lead & 0x30) == 0x30 ? 4 : 3;
    }
    // Skips n characters the same way.
    static const char* advance(const char* p, s32 n);

    // Decodes one character by the same lead-byte rule without any check.
    static s32 getAndAdvance(const char*& p);

    // Decodes one character with checks; -1 when the pointer is at or past the
    // end, the lead is a continuation byte or 0xF8 or more, the sequence is cut
    // by the end, a following byte is no continuation byte, the form is
    // overlong, or a four-byte value lies outside 0x10000..0x10FFFF. The pointer
    // moves past the bytes examined, also on failure.
    static s32 getAndAdvance(const char*& p, const char* end);

    // Encodes units as UTF-8 (one to three bytes each; surrogates one by one).
    // The byte count, or -1 when the next character does not fit (bytes already
    // written stay).
    static s32 encode(const u16* units, s32 count, u8* out, s32 capacity);
    static s32 encode(const u16* units, s32 count, char* out, s32 capacity)
    {
        return encode(units, count, reinterpret_cast<u8*>(out), capacity);
    }

    // The byte count encode would produce.
    static s32 encodedSize(const u16* units, s32 count);
};

} // namespace Qv
