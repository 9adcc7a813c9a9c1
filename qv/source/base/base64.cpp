/*
 * Converts between bytes and base64 text, three bytes to four characters. Decoding makes two
 * passes with the same rules for skipping and stopping: one counts the alphabet characters to get
 * the length and reject a bad ending, the other writes bytes. Encoding computes its exact output
 * size first, fills one buffer and checks that both agree.
 */
#include "base/base64.h"

#include "base/syserror.h"

namespace Qv {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet character, or -1.
int valueOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Number of alphabet characters before the end or the first '='.
s32 countSymbols(const PureString& text)
{
    s32 symbols = 0;
    for (s32 i = 0; i < text.length(); ++i) {
        const char c = text.chars()[i];
        if (c == '=')
            break;
        if (valueOf(c) >= 0)
            ++symbols;
    }
    return symbols;
}

// Each full group gives 3 bytes, and a rest of 2 or 3 characters gives 1 or 2. Six characters give
// 3 + 1 = 4 bytes. A rest of 1 holds only 6 bits, too few for a byte, and stops.
s32 decodedLengthOf(s32 symbols)
{
    const s32 rest = symbols % 4;
    fatalUnless(rest != 1, "base64: final group of one character");
    return symbols / 4 * 3 + (rest == 3 ? 2 : rest == 2 ? 1 : 0);
}

} // namespace

s32 getBase64DecodedLength(const PureString& text)
{
    return decodedLengthOf(countSymbols(text));
}

s32 getBase64Decoded(void* out, const PureString& text)
{
    // Checked first, so a bad final group stops before anything is written.
    decodedLengthOf(countSymbols(text));
    u8* o = static_cast<u8*>(out);
    s32 written = 0;
    u32 group = 0;
    s32 inGroup = 0;
    for (s32 i = 0; i < text.length(); ++i) {
        const char c = text.chars()[i];
        if (c == '=')
            break;
        const int v = valueOf(c);
        if (v < 0)
            continue;
        // group collects 6 bits per character, the earliest highest, so four characters fill 24
        // bits.
        group = (group << 6) | static_cast<u32>(v);
        if (++inGroup == 4) {
            o[written++] = static_cast<u8>(group >> 16);
            o[written++] = static_cast<u8>(group >> 8);
            o[written++] = static_cast<u8>(group);
            group = 0;
            inGroup = 0;
        }
    }
    // Three characters hold 18 bits: the top 16 make two bytes and the low 2 are dropped. Two
    // characters hold 12 bits, of which the low 4 are dropped.
    if (inGroup == 3) {
        o[written++] = static_cast<u8>(group >> 10);
        o[written++] = static_cast<u8>(group >> 2);
    } else if (inGroup == 2) {
        o[written++] = static_cast<u8>(group >> 4);
    }
    return written;
}

String getBase64Encoded(const void* bytes, s32 count, s32 lineLength)
{
    String result;
    if (count <= 0)
        return result;
    // No output can be longer than this, so the break count below becomes 0.
    if (lineLength <= 0)
        lineLength = 0x7FFFFFFF;
    const s32 symbols = 4 * ((count + 2) / 3);
    // The -1 keeps a line that is exactly full from getting a trailing break. Ten bytes with
    // lineLength 8 give 16 symbols, one break and a total of 18.
    const s32 total = symbols + 2 * ((symbols - 1) / lineLength);
    char* out = new char[static_cast<std::size_t>(total)];
    const u8* in = static_cast<const u8*>(bytes);
    s32 o = 0;
    s32 onLine = 0;
    for (s32 i = 0; i < count; i += 3) {
        // onLine grows by 4 and is compared for equality, so text longer than one line needs a
        // lineLength that is a multiple of 4; otherwise the length check at the end stops.
        if (onLine == lineLength) {
            out[o++] = '\r';
            out[o++] = '\n';
            onLine = 0;
        }
        const s32 left = count - i;
        const u32 g = (static_cast<u32>(in[i]) << 16) | (left > 1 ? static_cast<u32>(in[i + 1]) << 8 : 0u)
            | (left > 2 ? static_cast<u32>(in[i + 2]) : 0u);
        out[o++] = kAlphabet[(g >> 18) & 63];
        out[o++] = kAlphabet[(g >> 12) & 63];
        // Missing input bytes were read as zero bits in g; '=' takes the place of characters that
        // would carry no input at all.
        out[o++] = left > 1 ? kAlphabet[(g >> 6) & 63] : '=';
        out[o++] = left > 2 ? kAlphabet[g & 63] : '=';
        onLine += 4;
    }
    fatalUnless(o == total, "base64: encoded length mismatch");
    result.adopt(out, total);
    return result;
}

} // namespace Qv
