/*
 * Expands patterns in which '%' marks a parameter, and turns numbers, floats and texts into
 * characters on an output stream. The print functions give the pattern to printPattern, which
 * passes literal runs and parameter indexes to two callbacks; the second checks the index and lets
 * that parameter write itself. Integer items build their digits backwards in a local buffer and
 * send them through writePadded. For UCS-2 output, 16-bit text is written as raw bytes, while
 * 8-bit text and items pass through a widening wrapper. The functions in Private run the same code
 * over a caller's array.
 */
#include "base/format.h"

#include <climits>
#include <cstdio>

#include "base/arrayoutputstream.h"
#include "base/outputstream.h"
#include "base/syserror.h"

namespace Qv {

namespace {

const char g_hexDigits[] = "0123456789abcdef";

// The %n language over 8-bit or UCS-2 pattern units. writeLiteral(p, n) writes
// a run of literal units; printParameter(i) prints parameter i (0-based), which
// the caller checks against the count.
template<class Unit, class WriteLiteral, class PrintParameter>
void printPattern(const Unit* p, s32 length, WriteLiteral writeLiteral, PrintParameter printParameter)
{
    if (!p || length <= 0)
        return;
    const Unit* const end = p + length;
    // The index printed last, from which %n moves on by one. "%n %3% %n" prints parameters 0, 2
    // and 3, because a number also moves this position.
    s32 last = -1;
    while (p < end) {
        const Unit* q = p;
        if constexpr (sizeof(Unit) == 1) {
            q = static_cast<const Unit*>(std::memchr(p, '%', static_cast<std::size_t>(end - p)));
            if (!q)
                q = end;
        } else {
            while (q < end && *q != '%')
                ++q;
        }
        if (q > p)
            writeLiteral(p, s32(q - p));
        if (q >= end)
            return;
        p = q + 1;
        if (p >= end)
            return; // a lone '%' at the end prints nothing
        const Unit c = *p++;
        if (c == '%') {
            // The '%' is written from the pattern itself, so it already has the right unit width.
            writeLiteral(q, 1);
        } else if (c == 'n') {
            printParameter(++last);
        } else if (c >= '0' && c <= '9') {
            s32 k = s32(c - '0');
            // A k of 100000000 can still grow to at most 1000000009, which fits in s32; further
            // digits are then read and ignored.
            while (p < end && *p >= '0' && *p <= '9') {
                // Past any parameter count anyway; just keep it from overflowing.
                k = k > 100000000 ? k : k * 10 + s32(*p - '0');
                ++p;
            }
            // The closing '%' is optional but separates the number from a digit that follows:
            // "%1%0" prints parameter 0 and then a '0', while "%10" asks for parameter 9.
            if (p < end && *p == '%')
                ++p;
            // "%0" gives -1, which the callers' range check leaves unprinted, and the next %n then
            // starts again at parameter 0.
            last = k - 1;
            printParameter(last);
        }
        // Any other character after '%' prints nothing.
    }
}

// Writes text padded to width: mode 0 spaces after, mode 2 zeros before, any
// other mode spaces before.
void writePadded(OutputStream& stream, const char* text, s32 length, s32 width, s32 mode)
{
    // Text longer than the width is never cut, and a negative width means no padding.
    const s32 pad = width - length;
    if (pad <= 0) {
        stream.writeSafe(text, length);
        return;
    }
    // A minus sign is part of the text, so zeros go in front of it: -5 at width 4 becomes "00-5".
    const char padChar = mode == FormatPad::zero ? '0' : ' ';
    // The limit equals the size of field, so the padded text just fits at width 192.
    if (width <= 192) {
        // Short fields go out in one write.
        char field[192];
        if (mode == FormatPad::after) {
            std::memcpy(field, text, static_cast<std::size_t>(length));
            std::memset(field + length, ' ', static_cast<std::size_t>(pad));
        } else {
            std::memset(field, padChar, static_cast<std::size_t>(pad));
            std::memcpy(field + pad, text, static_cast<std::size_t>(length));
        }
        stream.writeSafe(field, width);
        return;
    }
    if (mode == FormatPad::after) {
        stream.writeSafe(text, length);
        stream.fill(' ', pad);
    } else {
        stream.fill(padChar, pad);
        stream.writeSafe(text, length);
    }
}

// Digits of a signed value from the least significant end, computed from the
// signed remainders so that the most negative value prints correctly; '-' in
// front of a negative value. Returns the first character.
template<class S>
char* signedDigits(char* end, S v, s32 base)
{
    char* p = end;
    const bool negative = v < 0;
    // The loop runs at least once, so zero prints as "0".
    do {
        // The remainder takes the sign of v. For -37 in base 16 it is -5 and then -2, giving the
        // digits 5 and 2 from the right and "-25" in the end.
        const S rem = v % base;
        *--p = g_hexDigits[rem < 0 ? -rem : rem];
        v /= base;
    } while (v != 0);
    if (negative)
        *--p = '-';
    return p;
}

// Like signedDigits, writes backwards from end and adds no terminator; callers take end minus the
// result as the length.
template<class U>
char* unsignedDigits(char* end, U v, u32 base)
{
    char* p = end;
    do {
        *--p = g_hexDigits[v % base];
        v /= base;
    } while (v != 0);
    return p;
}

// 8-bit items into UCS-2 streams: every byte becomes one unit.
void printWidened(OutputStream& stream, PrintFunction print, const void* item)
{
    // The wrapper lives only for this call and lets the item's 8-bit print function serve UCS-2
    // output unchanged.
    CharToUcs2_OutputStream_OutputStreamWrapper wrapper(&stream);
    print(wrapper, item);
}

void printWidened(BufferedOutputStream& stream, PrintFunction print, const void* item)
{
    CharToUcs2_BufferedOutputStream_OutputStreamWrapper wrapper(&stream);
    print(wrapper, item);
}

// A float conversion: flags "-+ #0", a width, a precision, an optional 'l',
// then one of "eEfFgGaA", at most 10 characters.
bool isFloatConversion(const char* text, s32 length)
{
    // With '%' in front and the terminator behind, an accepted conversion takes at most 12 bytes.
    if (length <= 0 || length > 10)
        return false;
    s32 i = 0;
    // strchr also finds the terminating zero of its set, so the second test is needed to keep a
    // zero character from counting as a flag.
    while (i < length && std::strchr("-+ #0", text[i]) && text[i])
        ++i;
    while (i < length && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i < length && text[i] == '.') {
        ++i;
        while (i < length && text[i] >= '0' && text[i] <= '9')
            ++i;
    }
    if (i < length && text[i] == 'l')
        ++i;
    // Exactly one character must be left, and it must be a conversion letter: "5.2f" passes,
    // "5.2s" and "5.2fx" do not. Since '*' is refused as well, snprintf never expects more than
    // the one value.
    return i == length - 1 && text[i] && std::strchr("eEfFgGaA", text[i]);
}

} // namespace

// ---------------------------------------------------------------------------
// The language

void print(OutputStream& stream, const PureString& text)
{
    if (text.length() > 0)
        stream.writeSafe(text.chars(), text.length());
}

void print(OutputStream& stream, const PureString& pattern, s32 count, const FormatParameter* params)
{
    printPattern(
        pattern.chars(), pattern.length(), [&](const char* p, s32 n) { stream.writeSafe(p, n); },
        [&](s32 i) {
            // An index outside the parameters prints nothing; with count 2, both "%3" and a third
            // %n vanish from the output.
            if (i >= 0 && i < count)
                params[i].print(stream);
        });
}

void print(OutputStream& stream, const PureUcs2& pattern, s32 count, const FormatParameter_Ucs2* params)
{
    // The stream counts bytes, so a run of n units is n * 2 bytes.
    printPattern(
        pattern.units(), pattern.length(), [&](const u16* p, s32 n) { stream.writeSafe(p, n * 2); },
        [&](s32 i) {
            if (i >= 0 && i < count)
                params[i].print(stream);
        });
}

void printUcs2(OutputStream& stream, const PureString& pattern, s32 count, const FormatParameter_Ucs2* params)
{
    // Only the literal runs of the 8-bit pattern are widened. Parameters write to the stream
    // directly, as they do for a UCS-2 pattern; sending them through the wrapper would widen their
    // units a second time.
    CharToUcs2_OutputStream_OutputStreamWrapper widened(&stream);
    printPattern(
        pattern.chars(), pattern.length(), [&](const char* p, s32 n) { widened.writeSafe(p, n); },
        [&](s32 i) {
            if (i >= 0 && i < count)
                params[i].print(stream);
        });
}

namespace Private {

// Writes into the caller's buffer and returns the stream's count. No terminator is added here, so
// a caller that needs one must place it.
s32 formatInto(char* buffer, s32 capacity, const PureString& pattern, s32 count, const FormatParameter* params)
{
    ArrayOutputStream<StaticArrayBase<char>> stream(StaticArrayBase<char>(buffer, capacity));
    print(stream, pattern, count, params);
    return stream.getCount();
}

s32 formatUcs2Into(u16* units, s32 capacity, const PureString& pattern, s32 count, const FormatParameter_Ucs2* params)
{
    ArrayOutputStream<StaticArrayBase<u16>> stream(StaticArrayBase<u16>(units, capacity));
    printUcs2(stream, pattern, count, params);
    return stream.getCount();
}

s32 formatUcs2Into(u16* units, s32 capacity, const PureUcs2& pattern, s32 count, const FormatParameter_Ucs2* params)
{
    ArrayOutputStream<StaticArrayBase<u16>> stream(StaticArrayBase<u16>(units, capacity));
    print(stream, pattern, count, params);
    return stream.getCount();
}

} // namespace Private

// ---------------------------------------------------------------------------
// Number items

void fs32::print(OutputStream& stream, const void* item)
{
    // The item arrives without its type, so this function must be paired with a pointer to an
    // fs32; the same holds for the other items' print functions.
    const fs32& f = *static_cast<const fs32*>(item);
    char digits[40];
    char* const end = digits + sizeof digits;
    // A base other than 10 prints as hexadecimal with a sign, so -255 becomes "-ff".
    const char* p = signedDigits(end, f.m_value, f.m_base == 10 ? 10 : 16);
    writePadded(stream, p, s32(end - p), f.m_width, f.m_mode);
}

void fu32::print(OutputStream& stream, const void* item)
{
    const fu32& f = *static_cast<const fu32*>(item);
    // The binary form is the longest: 0x80000000 takes a sign, a 1 and 31 zeros, 33 characters in
    // all.
    char digits[40];
    char* const end = digits + sizeof digits;
    const char* p;
    if (f.m_base == 10 || f.m_base == 16)
        p = unsignedDigits(end, f.m_value, u32(f.m_base));
    else
        p = signedDigits(end, static_cast<s32>(f.m_value), 2); // binary: a set top bit prints as a sign
    writePadded(stream, p, s32(end - p), f.m_width, f.m_mode);
}

void fs64::print(OutputStream& stream, const void* item)
{
    const fs64& f = *static_cast<const fs64*>(item);
    // The longest decimal value, -9223372036854775808, takes 20 characters, and hexadecimal needs
    // fewer.
    char digits[72];
    char* const end = digits + sizeof digits;
    const char* p = signedDigits(end, f.m_value, f.m_base == 10 ? 10 : 16);
    writePadded(stream, p, s32(end - p), f.m_width, f.m_mode);
}

void fu64::print(OutputStream& stream, const void* item)
{
    const fu64& f = *static_cast<const fu64*>(item);
    char digits[72];
    char* const end = digits + sizeof digits;
    // There is no binary form here, unlike in fu32: a base of 2 prints as hexadecimal.
    const char* p = unsignedDigits(end, f.m_value, f.m_base == 10 ? 10u : 16u);
    writePadded(stream, p, s32(end - p), f.m_width, f.m_mode);
}

// ---------------------------------------------------------------------------
// ffloat

ffloat::ffloat(float value, const char* conversion) : m_value(value)
{
    // Reading stops after 12 characters, since anything over 10 is refused anyway. Null becomes
    // length 0 and so selects the default conversion.
    setConversion(conversion, conversion ? static_cast<s32>(strnlen(conversion, 12)) : 0);
}

ffloat::ffloat(float value, const PureString& conversion) : m_value(value)
{
    setConversion(conversion.chars(), conversion.length());
}

void ffloat::setConversion(const char* text, s32 length)
{
    // The conversion may come from downloaded data: nothing but a float
    // conversion ever reaches snprintf.
    if (!text || !isFloatConversion(text, length)) {
        setDefaultConversion();
        return;
    }
    // Builds the complete format string: "5.2f" is stored as "%5.2f" with its terminator.
    m_conversion[0] = '%';
    std::memcpy(m_conversion + 1, text, static_cast<std::size_t>(length));
    m_conversion[length + 1] = '\0';
}

void ffloat::print(OutputStream& stream, const void* item)
{
    const ffloat& f = *static_cast<const ffloat*>(item);
    u32 bits;
    // A NaN compares unequal even to itself, so this one pattern is recognised by its bits. Other
    // NaNs go on to snprintf.
    std::memcpy(&bits, &f.m_value, sizeof bits);
    if (bits == 0x7F800001u) {
        stream.writeSafe("specNaN", 7);
        return;
    }
    char text[128];
    const int n = std::snprintf(text, sizeof text, f.m_conversion, static_cast<double>(f.m_value));
    // snprintf returns the length it wanted, not what it stored. For the conversion "200f" it
    // returns at least 200, but text holds only 127 characters and the terminator, so 127 are
    // written.
    if (n > 0)
        stream.writeSafe(text, n < int(sizeof text) ? n : int(sizeof text) - 1);
}

// ---------------------------------------------------------------------------
// Character, bool, pointer and text items

void fchar::print(OutputStream& stream, const void* item)
{
    stream.writeSafe(&static_cast<const fchar*>(item)->m_value, 1);
}

void fbool::print(OutputStream& stream, const void* item)
{
    if (static_cast<const fbool*>(item)->m_value)
        stream.writeSafe("true", 4);
    else
        stream.writeSafe("false", 5);
}

void fpointer::print(OutputStream& stream, const void* item)
{
    const fpointer& f = *static_cast<const fpointer*>(item);
    char digits[24];
    char* const end = digits + sizeof digits;
    char* p = unsignedDigits(end, f.m_address, 16u);
    // Pads to at least eight digits: 0x1f prints as "0x0000001f". Longer addresses keep all their
    // digits, at most 16 for 64 bits, which with the prefix makes 18 characters.
    while (end - p < 8)
        *--p = '0';
    *--p = 'x';
    *--p = '0';
    stream.writeSafe(p, s32(end - p));
}

void fstring::print(OutputStream& stream, const void* item)
{
    const fstring& f = *static_cast<const fstring*>(item);
    // Null text or a length of zero or less counts as empty but is still padded to the width.
    const s32 length = f.m_chars && f.m_length > 0 ? f.m_length : 0;
    const s32 pad = f.m_width - length;
    // Right alignment puts the spaces first: "ab" at width 5 becomes three spaces and "ab". Any
    // other alignment puts them after the text.
    if (pad > 0 && f.m_alignment == FormatAlign::right)
        stream.fill(' ', pad);
    if (length > 0)
        stream.writeSafe(f.m_chars, length);
    if (pad > 0 && f.m_alignment != FormatAlign::right)
        stream.fill(' ', pad);
}

void fucs2::print(OutputStream& stream, const void* item)
{
    const fucs2& f = *static_cast<const fucs2*>(item);
    const s32 length = f.m_units && f.m_length > 0 ? f.m_length : 0;
    const s32 pad = f.m_width - length;
    if (pad > 0 && f.m_alignment == FormatAlign::right)
        stream.fill(' ', pad);
    char chunk[128];
    // Converts in pieces so that a long text needs no allocation: 300 units go out as 128, 128 and
    // 44.
    for (s32 done = 0; done < length;) {
        const s32 n = length - done < 128 ? length - done : 128;
        for (s32 i = 0; i < n; ++i) {
            const u16 u = f.m_units[done + i];
            // Each unit gives exactly one character, with '*' for those outside ASCII, so the
            // padding computed from the unit count stays right.
            chunk[i] = u > 127 ? '*' : static_cast<char>(u);
        }
        stream.writeSafe(chunk, n);
        done += n;
    }
    if (pad > 0 && f.m_alignment != FormatAlign::right)
        stream.fill(' ', pad);
}

void fucs2::printUcs2(OutputStream& stream, const void* item)
{
    const fucs2& f = *static_cast<const fucs2*>(item);
    // Even a width of 0, or one the text already fills, stops here; only a negative width, meaning
    // no padding, goes on.
    if (f.m_width >= 0)
        fatalStop("a UCS-2 text cannot be padded into UCS-2 output");
    if (f.m_units && f.m_length > 0)
        stream.writeSafe(f.m_units, f.m_length * 2);
}

void fucs2::printUcs2(BufferedOutputStream& stream, const void* item)
{
    const fucs2& f = *static_cast<const fucs2*>(item);
    if (f.m_width >= 0)
        fatalStop("a UCS-2 text cannot be padded into UCS-2 output");
    if (f.m_units && f.m_length > 0)
        stream.write(f.m_units, f.m_length * 2);
}

// The 8-bit items print widened into UCS-2 output.
#define QV_PRINT_WIDENED(Item)                                                                                         \
    void Item::printUcs2(OutputStream& stream, const void* item) { printWidened(stream, &Item::print, item); }         \
    void Item::printUcs2(BufferedOutputStream& stream, const void* item) { printWidened(stream, &Item::print, item); }

// Each line defines both printUcs2 overloads of an item. fucs2 is not listed because it writes its
// 16-bit units directly; widening its 8-bit form would turn characters outside ASCII into '*'.
QV_PRINT_WIDENED(fs32)
QV_PRINT_WIDENED(fu32)
QV_PRINT_WIDENED(fs64)
QV_PRINT_WIDENED(fu64)
QV_PRINT_WIDENED(ffloat)
QV_PRINT_WIDENED(fchar)
QV_PRINT_WIDENED(fbool)
QV_PRINT_WIDENED(fpointer)
QV_PRINT_WIDENED(fstring)

#undef QV_PRINT_WIDENED

} // namespace Qv
