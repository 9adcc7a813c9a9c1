// The format members of the 8-bit and UCS-2 string classes.
#include "base/arrayoutputstream.h"
#include "base/format.h"
#include "base/qvstring.h"
#include "base/staticstring.h"
#include "base/ucs2.h"

namespace Qv {

// ---------------------------------------------------------------------------
// String: the first 1024 bytes are printed into an inline array, the rest into
// a growing one; the result then moves into one buffer of exactly its length,
// so short results cost one allocation.

String& String::formatv(const PureString& pattern, s32 count, const FormatParameter* params)
{
    // Nothing of this string changes until adopt() at the end, so the pattern or a parameter may
    // refer to the string's own current text.
    CompoundArray<char, 1024> printed;
    ArrayOutputStream<CompoundArray<char, 1024>> stream(printed);
    print(stream, pattern, count, params);
    // The count is read while the stream still exists, so this relies on print() having put all
    // its bytes into the array by the time it returns.
    const s32 n = printed.getCount();
    // Sized to the text alone, with no room for a terminating NUL. An empty result still
    // allocates: new char[0] gives a valid non-null pointer.
    char* buffer = new char[static_cast<std::size_t>(n)];
    // Joins the two parts of the array in order. A 1500-byte result has 1024 bytes inline and 476
    // in the growing part, and they become contiguous only here.
    printed.copyTo(buffer);
    // The buffer is handed over and not deleted here, so it must stay a new[] allocation.
    adopt(buffer, n);
    return *this;
}

String& String::format(const PureString& pattern, const FormatParameter& p1)
{
    // A single parameter is passed as an array of one, without a copy. Temporaries the caller made
    // for p1 and its value live until the caller's full expression ends, which is after formatv()
    // has returned.
    return formatv(pattern, 1, &p1);
}

String& String::format(const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2)
{
    // Copies only the address and print function of each parameter, never the value, to give
    // formatv() the contiguous array it indexes.
    const FormatParameter params[] = {p1, p2};
    return formatv(pattern, 2, params);
}

String& String::format(const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2,
                       const FormatParameter& p3)
{
    // The array order defines the numbering: with the pattern "%3 %1 %n" the output is p3, p1,
    // then p2, because %n continues after the last parameter used.
    const FormatParameter params[] = {p1, p2, p3};
    return formatv(pattern, 3, params);
}

String& String::format(const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2,
                       const FormatParameter& p3, const FormatParameter& p4)
{
    const FormatParameter params[] = {p1, p2, p3, p4};
    return formatv(pattern, 4, params);
}

String& String::format(const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2,
                       const FormatParameter& p3, const FormatParameter& p4, const FormatParameter& p5)
{
    const FormatParameter params[] = {p1, p2, p3, p4, p5};
    // The count must match the array size. A smaller one makes references to the last parameters
    // print nothing, and a larger one lets a reference read past the array.
    return formatv(pattern, 5, params);
}

String& String::format(const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2,
                       const FormatParameter& p3, const FormatParameter& p4, const FormatParameter& p5,
                       const FormatParameter& p6, const FormatParameter& p7, const FormatParameter& p8)
{
    const FormatParameter params[] = {p1, p2, p3, p4, p5, p6, p7, p8};
    return formatv(pattern, 8, params);
}

// ---------------------------------------------------------------------------
// StaticString

StaticString& StaticString::formatv(const PureString& pattern, s32 count, const FormatParameter* params)
{
    // The text is formatted before setLength() records how much was written, and it is cut at the
    // capacity: ten characters into a capacity of 8 leave the first 8 and a length of 8. There is
    // no intermediate array as in String::formatv(), so do not pass this string's own text as
    // pattern or parameter.
    setLength(Private::formatInto(buffer(), m_capacity, pattern, count, params));
    return *this;
}

StaticString& StaticString::format(const PureString& pattern, const FormatParameter& p1)
{
    return formatv(pattern, 1, &p1);
}

StaticString& StaticString::format(const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2)
{
    const FormatParameter params[] = {p1, p2};
    return formatv(pattern, 2, params);
}

// ---------------------------------------------------------------------------
// Ucs2: as String, over bytes of units (512 units inline).

namespace {

// The print function is chosen by the exact deduced type: only PureString itself takes the 8-bit
// branch, and a class derived from it would not. Callers therefore pass a plain view type.
template<class Pattern>
void formatUcs2Owned(Ucs2& out, const Pattern& pattern, s32 count, const FormatParameter_Ucs2* params)
{
    CompoundArray<char, 1024> printed;
    ArrayOutputStream<CompoundArray<char, 1024>> stream(printed);
    if constexpr (std::is_same_v<Pattern, PureString>)
        printUcs2(stream, pattern, count, params);
    else
        print(stream, pattern, count, params);
    // The stream holds bytes, two to a unit, so 10 printed bytes make 5 units.
    const s32 n = printed.getCount() / 2;
    // Allocated as u16 rather than char, so the units are correctly aligned and the array type
    // matches the pointer that adopt() receives.
    u16* units = new u16[static_cast<std::size_t>(n)];
    printed.copyTo(reinterpret_cast<char*>(units));
    // The target is replaced last, after pattern and parameters have been read, so both may refer
    // to its old text.
    out.adopt(units, n);
}

// True for an empty string, which then needs no decoding.
bool isAscii(const PureString& s)
{
    // The cast matters where char is signed: the byte 0xC3 would be -61 there and never compare as
    // 0x80 or more.
    for (s32 i = 0; i < s.length(); ++i)
        if (static_cast<unsigned char>(s.chars()[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

Ucs2& Ucs2::formatv(const PureUcs2& pattern, s32 count, const FormatParameter_Ucs2* params)
{
    formatUcs2Owned(*this, pattern, count, params);
    return *this;
}

Ucs2& Ucs2::formatv(const PureString& pattern, s32 count, const FormatParameter_Ucs2* params)
{
    // An 8-bit pattern is UTF-8. ASCII patterns print as they are; others are
    // decoded first (an invalid one prints as an empty pattern).
    if (isAscii(pattern)) {
        // Bytes below 0x80 keep their value under the sign extension of printUcs2(), so 0x41
        // becomes 0x0041. A byte such as 0xC3 would become 0xFFC3, which is why other patterns
        // take the branch below.
        formatUcs2Owned(*this, pattern, count, params);
    } else {
        // A separate local keeps the decoded pattern alive through the call and leaves this string
        // untouched while parameters may still read it.
        Ucs2 decoded;
        decoded.set(pattern.chars(), pattern.length());
        // The cast makes the template deduce PureUcs2, the same instantiation that the UCS-2
        // overload of formatv() uses.
        formatUcs2Owned(*this, static_cast<const PureUcs2&>(decoded), count, params);
    }
    return *this;
}

Ucs2& Ucs2::format(const PureString& pattern, const FormatParameter_Ucs2& p1)
{
    return formatv(pattern, 1, &p1);
}

Ucs2& Ucs2::format(const PureString& pattern, const FormatParameter_Ucs2& p1, const FormatParameter_Ucs2& p2)
{
    const FormatParameter_Ucs2 params[] = {p1, p2};
    return formatv(pattern, 2, params);
}

Ucs2& Ucs2::format(const PureString& pattern, const FormatParameter_Ucs2& p1, const FormatParameter_Ucs2& p2,
                   const FormatParameter_Ucs2& p3)
{
    const FormatParameter_Ucs2 params[] = {p1, p2, p3};
    return formatv(pattern, 3, params);
}

Ucs2& Ucs2::format(const PureUcs2& pattern, const FormatParameter_Ucs2& p1)
{
    // A UCS-2 pattern selects the formatv() overload that prints directly, with no ASCII test or
    // decoding.
    return formatv(pattern, 1, &p1);
}

Ucs2& Ucs2::format(const PureUcs2& pattern, const FormatParameter_Ucs2& p1, const FormatParameter_Ucs2& p2)
{
    const FormatParameter_Ucs2 params[] = {p1, p2};
    return formatv(pattern, 2, params);
}

Ucs2& Ucs2::format(const PureUcs2& pattern, const FormatParameter_Ucs2& p1, const FormatParameter_Ucs2& p2,
                   const FormatParameter_Ucs2& p3)
{
    const FormatParameter_Ucs2 params[] = {p1, p2, p3};
    return formatv(pattern, 3, params);
}

// ---------------------------------------------------------------------------
// StaticUcs2

StaticUcs2& StaticUcs2::formatv(const PureString& pattern, s32 count, const FormatParameter_Ucs2* params)
{
    // The return value becomes the new length, so formatting has to finish before setLength() is
    // called.
    setLength(Private::formatUcs2Into(data(), m_capacity, pattern, count, params));
    return *this;
}

StaticUcs2& StaticUcs2::formatv(const PureUcs2& pattern, s32 count, const FormatParameter_Ucs2* params)
{
    setLength(Private::formatUcs2Into(data(), m_capacity, pattern, count, params));
    return *this;
}

// Defines the overloads for one to four parameters for one pattern type; the type of the pattern
// then selects the matching formatv(). Every line but the last needs its trailing backslash, and a
// // comment inside would swallow the lines after it.
#define QV_STATIC_UCS2_FORMAT(Pattern)                                                                                 \
    StaticUcs2& StaticUcs2::format(const Pattern& pattern, const FormatParameter_Ucs2& p1)                             \
    {                                                                                                                  \
        return formatv(pattern, 1, &p1);                                                                               \
    }                                                                                                                  \
    StaticUcs2& StaticUcs2::format(const Pattern& pattern, const FormatParameter_Ucs2& p1,                             \
                                   const FormatParameter_Ucs2& p2)                                                     \
    {                                                                                                                  \
        const FormatParameter_Ucs2 params[] = {p1, p2};                                                                \
        return formatv(pattern, 2, params);                                                                            \
    }                                                                                                                  \
    StaticUcs2& StaticUcs2::format(const Pattern& pattern, const FormatParameter_Ucs2& p1,                             \
                                   const FormatParameter_Ucs2& p2, const FormatParameter_Ucs2& p3)                     \
    {                                                                                                                  \
        const FormatParameter_Ucs2 params[] = {p1, p2, p3};                                                            \
        return formatv(pattern, 3, params);                                                                            \
    }                                                                                                                  \
    StaticUcs2& StaticUcs2::format(const Pattern& pattern, const FormatParameter_Ucs2& p1,                             \
                                   const FormatParameter_Ucs2& p2, const FormatParameter_Ucs2& p3,                     \
                                   const FormatParameter_Ucs2& p4)                                                     \
    {                                                                                                                  \
        const FormatParameter_Ucs2 params[] = {p1, p2, p3, p4};                                                        \
        return formatv(pattern, 4, params);                                                                            \
    }

// The two expansions give eight member definitions, each of which needs its declaration in
// StaticUcs2. They take no semicolon because they expand to complete function bodies.
QV_STATIC_UCS2_FORMAT(PureString)
QV_STATIC_UCS2_FORMAT(PureUcs2)

#undef QV_STATIC_UCS2_FORMAT

} // namespace Qv
