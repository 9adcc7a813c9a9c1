/*
 * Small independent helpers for text, hexadecimal, rounding, sleeping and XOR masking. They keep
 * no state between calls; only the masking depends on outside state, namely the position of the
 * generator it is given.
 */
#include "Process/PlatformLib/Utils.h"

#include <cmath>

#include "base/bigtime.h"
#include "base/random.h"

namespace PlatformLib {

// Overwrites the characters in place despite the const reference, so the caller's own text
// changes; its length does not.
int Replace(const Qv::PureString& text, char from, char to)
{
    char* bytes = const_cast<char*>(text.chars());
    int replaced = 0;
    for (Qv::s32 i = 0; i < text.length(); ++i) {
        if (bytes[i] == from) {
            bytes[i] = to;
            ++replaced;
        }
    }
    return replaced;
}

namespace {

bool isTokenSeparator(const Qv::PureString& separators, char c)
{
    for (Qv::s32 i = 0; i < separators.length(); ++i) {
        if (separators[i] == c)
            return true;
    }
    return false;
}

void addToken(const char* start, Qv::s32 length, char quote, Qv::DynamicArray<Qv::PureString>& tokens)
{
    if (length <= 0)
        return;
    // Only a pair of quotes enclosing the whole token is removed. A token of just two quotes
    // becomes an empty token, whereas nothing between two separators adds none.
    if (length >= 2 && start[0] == quote && start[length - 1] == quote) {
        start += 1;
        length -= 2;
    }
    tokens.add(Qv::PureString(start, length));
}

} // namespace

void Tokenize(const Qv::PureString& text, const Qv::PureString& separators, char quote,
              Qv::DynamicArray<Qv::PureString>& tokens)
{
    if (tokens.getItems())
        tokens.chop(0);
    const char* chars = text.chars();
    const Qv::s32 length = text.length();
    Qv::s32 start = 0;
    bool quoted = false;
    for (Qv::s32 i = 0; i < length; ++i) {
        const char c = chars[i];
        // Tested before the separators, so a separator inside quotes does not split: a,"b,c",,d
        // with a comma gives a then b,c then d. After an unclosed quote the rest stays one token.
        if (c == quote) {
            quoted = !quoted;
        } else if (!quoted && isTokenSeparator(separators, c)) {
            addToken(chars + start, i - start, quote, tokens);
            start = i + 1;
        }
    }
    if (start < length)
        addToken(chars + start, length - start, quote, tokens);
}

Qv::u8 ParseHexChr(char c)
{
    if (c >= 'A' && c <= 'F')
        return static_cast<Qv::u8>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<Qv::u8>(c - 'a' + 10);
    // Maps '0' to '9' onto 0 to 9. Other characters are not rejected, so 'G' gives 23; callers
    // must pass hex digits.
    return static_cast<Qv::u8>(static_cast<unsigned char>(c) - 48u);
}

Qv::u64 ParseHex(const Qv::PureString& text)
{
    Qv::s32 i = 0;
    if (text.length() >= 2 && text[0] == '0' && text[1] == 'x')
        i = 2;
    Qv::u64 value = 0;
    // "0x1F" gives 1 * 16 + 15 = 31. Beyond 16 digits the upper ones are shifted out, and empty
    // text gives 0.
    for (; i < text.length(); ++i)
        value = value * 16u + ParseHexChr(text[i]);
    return value;
}

Qv::String PrintHex(const char* data, int count, bool spaced)
{
    static const char kDigits[] = "0123456789ABCDEF";
    Qv::String result;
    if (count <= 0 || !data)
        return result;
    const Qv::s64 perByte = spaced ? 3 : 2;
    // Computed in 64 bits so that a large count cannot overflow before the limit check. Spaced
    // output ends in a space too: two bytes take six characters.
    const Qv::s64 total = perByte * count;
    if (total > 0x7FFFFFFF)
        return result;
    char* text = new char[static_cast<size_t>(total)];
    char* out = text;
    for (int i = 0; i < count; ++i) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        *out++ = kDigits[b >> 4];
        *out++ = kDigits[b & 15];
        if (spaced)
            *out++ = ' ';
    }
    result.adopt(text, static_cast<Qv::s32>(total));
    return result;
}

Qv::PureString StrLeft(const Qv::PureString& text, int n)
{
    if (n < 0)
        n = 0;
    if (text.length() <= n)
        return text;
    return Qv::PureString(text.chars(), n);
}

Qv::s64 Round(double value)
{
    // NaN fails both range checks below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    // The cast truncates toward zero, so halves round away from zero: 2.5 becomes 3 and -2.5
    // becomes -3.
    const double shifted = value > 0.0 ? value + 0.5 : value - 0.5;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    if (shifted >= 9223372036854775808.0)
        return INT64_MAX;
    if (shifted <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<Qv::s64>(shifted);
}

void PSleep(int milliseconds)
{
    // Widened before multiplying, and divided last so that the fraction of a second survives.
    Qv::sleep(Qv::BigTime(static_cast<Qv::s64>(milliseconds) * Qv::BigTime::ONE_SECOND / 1000));
}

void RndXor(char* data, int count, Qv::GoodRandom& random)
{
    Qv::u32 key = 0;
    for (int i = 0; i < count; ++i) {
        // One 32-bit key serves four bytes, lowest byte first, so five bytes draw two keys.
        // Masking again with the same keys restores the data; splitting it at an offset that is
        // not a multiple of four changes the keys.
        if ((i & 3) == 0)
            key = random.getU32();
        data[i] = static_cast<char>(data[i] ^ static_cast<char>(key >> (8 * (i & 3))));
    }
}

void RndXor(char* data, int count, unsigned int seed)
{
    Qv::GoodRandom random;
    random.setSeed(seed);
    RndXor(data, count, random);
}

} // namespace PlatformLib
