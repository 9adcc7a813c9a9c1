/*
 * Steps over, decodes and encodes UTF-8 held in plain byte memory. The one-argument decoder and
 * both advance forms take the length from the lead byte through sequenceLength, so they need
 * complete, well-formed text. The decoder that takes an end pointer is for other input and tests
 * each byte before using it. In the other direction, encodedSize applies the same thresholds as
 * encode, so a caller can size the buffer first and then fill it.
 */
#include "base/utf8util.h"

namespace Qv {

namespace {

inline bool isContinuation(u8 b)
{
    return (b & 0xC0) == 0x80;
}

} // namespace

const char* Utf8Util::advance(const char* p)
{
    return p + Utf8Util::sequenceLength(static_cast<u8>(*p));
}

const char* Utf8Util::advance(const char* p, s32 n)
{
    for (s32 i = 0; i < n; ++i)
        p = advance(p);
    return p;
}

s32 Utf8Util::getAndAdvance(const char*& p)
{
    const u8* b = reinterpret_cast<const u8*>(p);
    const u8 lead = b[0];
    s32 value;
    switch (Utf8Util::sequenceLength(lead)) {
    case 1:
        value = lead;
        p += 1;
        break;
    case 2:
        value = (s32(lead & 0x1F) << 6) | (b[1] & 0x3F);
        p += 2;
        break;
    case 3:
        value = (s32(lead & 0x0F) << 12) | (s32(b[1] & 0x3F) << 6) | (b[2] & 0x3F);
        p += 3;
        break;
    // Four bytes carry 3 + 6 + 6 + 6 payload bits, hence the shifts by 18, 12 and 6.
    default:
        value = (s32(lead & 0x07) << 18) | (s32(b[1] & 0x3F) << 12) | (s32(b[2] & 0x3F) << 6) | (b[3] & 0x3F);
        p += 4;
        break;
    }
    return value;
}

s32 Utf8Util::getAndAdvance(const char*& p, const char* end)
{
    if (p >= end)
        return -1;
    const u8 lead = static_cast<u8>(*p++);
    if (lead < 0x80)
        return lead;
    // sequenceLength would give 2 for a lead of 0x80 and 4 for 0xF8, so both ranges must be turned
    // away before it is asked.
    if (isContinuation(lead) || lead >= 0xF8)
        return -1;
    const s32 length = Utf8Util::sequenceLength(lead);
    // The lead is already consumed, so only length - 1 bytes must remain.
    if (end - p < length - 1) {
        p = end;
        return -1;
    }
    s32 value = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (s32 i = 1; i < length; ++i) {
        const u8 b = static_cast<u8>(*p++);
        if (!isContinuation(b))
            return -1;
        // Each step appends six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (b & 0x3F);
    }
    // Rejects overlong forms: C0 80 would decode to 0, which belongs in one byte.
    if (length == 2 && value < 0x80)
        return -1;
    if (length == 3 && value < 0x800)
        return -1;
    if (length == 4 && (value < 0x10000 || value > 0x10FFFF))
        return -1;
    return value;
}

// Room is tested before each character, so none is written partly. No terminating zero is added.
s32 Utf8Util::encode(const u16* units, s32 count, u8* out, s32 capacity)
{
    s32 n = 0;
    for (s32 i = 0; i < count; ++i) {
        const u16 u = units[i];
        if (u < 0x80) {
            if (capacity - n < 1)
                return -1;
            out[n++] = static_cast<u8>(u);
        } else if (u < 0x800) {
            if (capacity - n < 2)
                return -1;
            out[n++] = static_cast<u8>(0xC0 | (u >> 6));
            out[n++] = static_cast<u8>(0x80 | (u & 0x3F));
        } else {
            if (capacity - n < 3)
                return -1;
            out[n++] = static_cast<u8>(0xE0 | (u >> 12));
            out[n++] = static_cast<u8>(0x80 | ((u >> 6) & 0x3F));
            out[n++] = static_cast<u8>(0x80 | (u & 0x3F));
        }
    }
    return n;
}

s32 Utf8Util::encodedSize(const u16* units, s32 count)
{
    s32 n = 0;
    for (s32 i = 0; i < count; ++i)
        n += units[i] < 0x80 ? 1 : units[i] < 0x800 ? 2 : 3;
    return n;
}

} // namespace Qv
