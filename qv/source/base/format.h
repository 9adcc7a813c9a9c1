#pragma once
// The %n formatting language through which all text of the system is composed.
//
// A pattern holds literal text and references to parameters:
//   %n      the next parameter (the one after the last used; the first at start)
//   %k, %k% parameter k (1-based); a following %n takes parameter k + 1
//   %%      a percent sign
// A parameter is a Qv::FormatParameter (8-bit output) or a
// Qv::FormatParameter_Ucs2 (UCS-2 output): the address of a value and the
// function that prints it. Parameters point at the caller's values, which must
// live until the call returns; they are made implicitly from any printable
// value (Qv::PrintObject) and from the layout items Qv::fs32, Qv::fu32,
// Qv::fs64, Qv::fu64, Qv::ffloat, Qv::fchar, Qv::fbool, Qv::fpointer,
// Qv::fstring and Qv::fucs2.
//
// References past the parameters passed, a lone '%' at the end and other
// characters after '%' print nothing.
#include <cstring>
#include <type_traits>
#include <utility>

#include "base/embeddedstring.h"
#include "base/purestring.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"

namespace Qv {

class OutputStream;
class BufferedOutputStream;

using PrintFunction = void (*)(OutputStream& stream, const void* value);
using PrintUcs2BufferedFunction = void (*)(BufferedOutputStream& stream, const void* value);

template<class T>
struct PrintObject;

// Padding modes of the number items.
struct FormatPad {
    static constexpr s32 after = 0;  // left-aligned, spaces after the text
    static constexpr s32 before = 1; // right-aligned, spaces before the text
    static constexpr s32 zero = 2;   // right-aligned, '0' before the text (and its sign)
};

// Alignment of the text items.
struct FormatAlign {
    static constexpr u8 left = 0;
    static constexpr u8 right = 1;
};

// Number items: value, minimum width (-1 none), padding mode and base (10
// decimal, 16 lowercase hexadecimal without prefix; Qv::fu32 prints binary for
// any other base, the others hexadecimal). Negative values print '-' and the
// digits of the magnitude.
struct fs32 {
    constexpr fs32(s32 value, s32 width = -1, s32 mode = FormatPad::before, s32 base = 10)
        : m_width(width), m_mode(mode), m_value(value), m_base(base)
    {
    }
    static void print(OutputStream& stream, const void* item);
    static void printUcs2(OutputStream& stream, const void* item);
    static void printUcs2(BufferedOutputStream& stream, const void* item);

    s32 m_width;
    s32 m_mode;
    s32 m_value;
    s32 m_base;
};

struct fu32 {
    constexpr fu32(u32 value, s32 width = -1, s32 mode = FormatPad::before, s32 base = 10)
        : m_width(width), m_mode(mode), m_value(value), m_base(base)
    {
    }
    static void print(OutputStream& stream, const void* item);
    static void printUcs2(OutputStream& stream, const void* item);
    static void printUcs2(BufferedOutputStream& stream, const void* item);

    s32 m_width;
    s32 m_mode;
    u32 m_value;
    s32 m_base;
};

struct fs64 {
    constexpr fs64(s64 value, s32 width = -1, s32 mode = FormatPad::before, s32 base = 10)
        : m_width(width), m_mode(mode), m_value(value), m_base(base)
    {
    }
    static void print(OutputStream& stream, const void* item);
    static void printUcs2(OutputStream& stream, const void* item);
    static void printUcs2(BufferedOutputStream& stream, const void* item);

    s32 m_width;
    s32 m_mode;
    s64 m_value;
    s32 m_base;
};

struct fu64 {
    constexpr fu64(u64 value, s32 width = -1, s32 mode = FormatPad::before, s32 base = 10)
        : m_width(width), m_mode(mode), m_value(value), m_base(base)
    {
    }
    static void print(OutputStream& stream, const void* item);
    static void printUcs2(OutputStream& stream, const void* item);
    static void printUcs2(BufferedOutputStream& stream, const void* item);

    s32 m_width;
    s32 m_mode;
    u64 m_value;
    s32 m_base;
};

// A float printed with a printf conversion given without its '%' (".3f").
// Only float conversions are taken: flags "-+ #0", a width, a precision, an
// optional 'l', then one of "eEfFgGaA", at most 10 characters; anything else
// prints with "%f". The bit pattern 0x7F800001 prints "specNaN".
struct ffloat {
    ffloat(float value) : m_value(value) { setDefaultConversion(); }
    ffloat(float value, const char* conversion);
    ffloat(float value, const PureString& conversion);
    static void print(OutputStream& stream, const void* item);
    static void printUcs2(OutputStream& stream, const void* item);
    static void printUcs2(BufferedOutputStream& stream, const void* item);

    float m_value;
    char m_conversion[12]; // '%', at most 10 characters, NUL

private:
    void setDefaultConversion() { std::memcpy(m_conversion, "%f", 3); }
    void setConversion(const char* text, s32 length);
};

struct fchar {
    constexpr fchar(char value) : m_value(value) {}
    static void print(OutputStream& stream, const void* item);
    static void printUcs2(OutputStream& stream, const void* item);
    static void printUcs2(BufferedOutputStream& stream, const void* item);

    char m_value;
};

// "true" or "false".
struct fbool {
    constexpr fbool(bool value) : m_value(value) {}
    static void print(OutputStream& stream, const void* item);
    static void printUcs2(OutputStream& stream, const void* item);
    static void printUcs2(BufferedOutputStream& stream, const void* item);

    bool m_value;
};

// "0x" and the address in lowercase hexadecimal, at least 8 digits.
struct fpointer {
    fpointer(const void* address) : m_address(reinterpret_cast<u64>(address)) {}
    static void print(OutputStream& stream, const void* item);
    static void printUcs2(OutputStream& stream, const void* item);
    static void printUcs2(BufferedOutputStream& stream, const void* item);

    u64 m_address;
};

// 8-bit text, padded with spaces to the minimum width (-1 none).
struct fstring {
    constexpr fstring(const char* chars, s32 length, s32 width = -1, u8 alignment = FormatAlign::left)
        : m_chars(chars), m_length(length), m_width(width), m_alignment(alignment)
    {
    }
    fstring(const PureString& text, s32 width = -1, u8 alignment = FormatAlign::left)
        : fstring(text.chars(), text.length(), width, alignment)
    {
    }
    static void print(OutputStream& stream, const void* item);
    static void printUcs2(OutputStream& stream, const void* item);
    static void printUcs2(BufferedOutputStream& stream, const void* item);

    const char* m_chars;
    s32 m_length;
    s32 m_width;
    u8 m_alignment;
};

// UCS-2 text. Into an 8-bit stream every unit above 127 prints as '*'; into a
// UCS-2 stream the units are written unchanged, and a width there stops the
// system.
struct fucs2 {
    constexpr fucs2(const u16* units, s32 length, s32 width = -1, u8 alignment = FormatAlign::left)
        : m_units(units), m_length(length), m_width(width), m_alignment(alignment)
    {
    }
    fucs2(const PureUcs2& text, s32 width = -1, u8 alignment = FormatAlign::left)
        : fucs2(text.units(), text.length(), width, alignment)
    {
    }
    static void print(OutputStream& stream, const void* item);
    static void printUcs2(OutputStream& stream, const void* item);
    static void printUcs2(BufferedOutputStream& stream, const void* item);

    const u16* m_units;
    s32 m_length;
    s32 m_width;
    u8 m_alignment;
};

namespace Private {

// What a plain value prints as.
inline fbool toFormatItem(bool v) { return fbool(v); }
inline fchar toFormatItem(char v) { return fchar(v); }
inline fs32 toFormatItem(signed char v) { return fs32(v); }
inline fs32 toFormatItem(short v) { return fs32(v); }
inline fs32 toFormatItem(int v) { return fs32(v); }
inline fu32 toFormatItem(unsigned char v) { return fu32(v); }
inline fu32 toFormatItem(unsigned short v) { return fu32(v); }
inline fu32 toFormatItem(unsigned int v) { return fu32(v); }
inline fs64 toFormatItem(long v) { return fs64(v); }
inline fs64 toFormatItem(long long v) { return fs64(v); }
inline fu64 toFormatItem(unsigned long v) { return fu64(v); }
inline fu64 toFormatItem(unsigned long long v) { return fu64(v); }
inline ffloat toFormatItem(float v) { return ffloat(v); }
// A NUL-terminated string (null prints nothing).
inline fstring toFormatItem(const char* v) { return fstring(v, v ? static_cast<s32>(std::strlen(v)) : 0); }
inline fstring toFormatItem(char* v) { return toFormatItem(static_cast<const char*>(v)); }
template<class P>
inline fpointer toFormatItem(P* v)
{
    return fpointer(static_cast<const void*>(v));
}
// The 8-bit string classes (and whatever converts to a view).
inline fstring toFormatItem(const PureString& v) { return fstring(v); }
// The UCS-2 string classes.
inline fucs2 toFormatItem(const PureUcs2& v) { return fucs2(v); }
// The items themselves.
inline const fs32& toFormatItem(const fs32& v) { return v; }
inline const fu32& toFormatItem(const fu32& v) { return v; }
inline const fs64& toFormatItem(const fs64& v) { return v; }
inline const fu64& toFormatItem(const fu64& v) { return v; }
inline const ffloat& toFormatItem(const ffloat& v) { return v; }
inline const fchar& toFormatItem(const fchar& v) { return v; }
inline const fbool& toFormatItem(const fbool& v) { return v; }
inline const fpointer& toFormatItem(const fpointer& v) { return v; }
inline const fstring& toFormatItem(const fstring& v) { return v; }
inline const fucs2& toFormatItem(const fucs2& v) { return v; }

template<class T>
inline auto makeFormatItem(const T& value)
{
    if constexpr (std::is_array_v<T>) {
        // A character array: its text up to the first NUL, never past the array.
        static_assert(std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>, "only char arrays print");
        return fstring(value, static_cast<s32>(strnlen(value, std::extent_v<T>)));
    } else {
        return std::decay_t<decltype(toFormatItem(value))>(toFormatItem(value));
    }
}

} // namespace Private

// The print functions of a value type. Other subsystems specialise it for
// their own string types.
template<class T>
struct PrintObject {
    using Item = decltype(Private::makeFormatItem(std::declval<const T&>()));

    static void print(OutputStream& stream, const void* value)
    {
        const Item item = Private::makeFormatItem(*static_cast<const T*>(value));
        Item::print(stream, &item);
    }
    static void printUcs2(OutputStream& stream, const void* value)
    {
        const Item item = Private::makeFormatItem(*static_cast<const T*>(value));
        Item::printUcs2(stream, &item);
    }
    static void printUcs2(BufferedOutputStream& stream, const void* value)
    {
        const Item item = Private::makeFormatItem(*static_cast<const T*>(value));
        Item::printUcs2(stream, &item);
    }
};

// A parameter of 8-bit formatting: the value's address and its print function.
class FormatParameter {
public:
    constexpr FormatParameter(const void* value, PrintFunction printFunction) : m_value(value), m_print(printFunction) {}
    template<class T>
        requires(!std::is_same_v<T, FormatParameter>)
    FormatParameter(const T& value) : m_value(__builtin_addressof(value)), m_print(&PrintObject<T>::print)
    {
    }

    void print(OutputStream& stream) const { m_print(stream, m_value); }

    const void* m_value;
    PrintFunction m_print;
};

// A parameter of UCS-2 formatting: the value's address and its two UCS-2
// print functions (into a stream, into a buffered stream).
class FormatParameter_Ucs2 {
public:
    constexpr FormatParameter_Ucs2(const void* value, PrintFunction printUcs2, PrintUcs2BufferedFunction printUcs2Buffered)
        : m_value(value), m_printUcs2(printUcs2), m_printUcs2Buffered(printUcs2Buffered)
    {
    }
    template<class T>
        requires(!std::is_same_v<T, FormatParameter_Ucs2>)
    FormatParameter_Ucs2(const T& value)
        : m_value(__builtin_addressof(value)),
          m_printUcs2(static_cast<PrintFunction>(&PrintObject<T>::printUcs2)),
          m_printUcs2Buffered(static_cast<PrintUcs2BufferedFunction>(&PrintObject<T>::printUcs2))
    {
    }

    void print(OutputStream& stream) const { m_printUcs2(stream, m_value); }
    void print(BufferedOutputStream& stream) const { m_printUcs2Buffered(stream, m_value); }

    const void* m_value;
    PrintFunction m_printUcs2;
    PrintUcs2BufferedFunction m_printUcs2Buffered;
};

// Writes the text unchanged.
void print(OutputStream& stream, const PureString& text);
// Prints an 8-bit pattern.
void print(OutputStream& stream, const PureString& pattern, s32 count, const FormatParameter* params);
// Prints a UCS-2 pattern into a stream of 2-byte units.
void print(OutputStream& stream, const PureUcs2& pattern, s32 count, const FormatParameter_Ucs2* params);
// Prints an 8-bit pattern into a stream of 2-byte units: literal bytes are
// widened by sign extension (only ASCII patterns are meaningful).
void printUcs2(OutputStream& stream, const PureString& pattern, s32 count, const FormatParameter_Ucs2* params);

namespace Private {

// Formats into buffer[0..capacity) and returns the number of bytes written;
// longer text is cut.
s32 formatInto(char* buffer, s32 capacity, const PureString& pattern, s32 count, const FormatParameter* params);

} // namespace Private

// ---------------------------------------------------------------------------
// The format members of the embedded strings.

#define QV_FORMAT_EMBEDDED_MEMBERS(Class, Param, Into, Pattern)                                                        \
    template<s32 N>                                                                                                    \
    Class<N>& Class<N>::format(const Pattern& pattern, const Param& p1)                                                \
    {                                                                                                                  \
        const Param params[] = {p1};                                                                                   \
        m_length = Into(m_buffer, N, pattern, 1, params);                                                              \
        return *this;                                                                                                  \
    }                                                                                                                  \
    template<s32 N>                                                                                                    \
    Class<N>& Class<N>::format(const Pattern& pattern, const Param& p1, const Param& p2)                               \
    {                                                                                                                  \
        const Param params[] = {p1, p2};                                                                               \
        m_length = Into(m_buffer, N, pattern, 2, params);                                                              \
        return *this;                                                                                                  \
    }                                                                                                                  \
    template<s32 N>                                                                                                    \
    Class<N>& Class<N>::format(const Pattern& pattern, const Param& p1, const Param& p2, const Param& p3)              \
    {                                                                                                                  \
        const Param params[] = {p1, p2, p3};                                                                           \
        m_length = Into(m_buffer, N, pattern, 3, params);                                                              \
        return *this;                                                                                                  \
    }                                                                                                                  \
    template<s32 N>                                                                                                    \
    Class<N>& Class<N>::format(const Pattern& pattern, const Param& p1, const Param& p2, const Param& p3,              \
                               const Param& p4)                                                                        \
    {                                                                                                                  \
        const Param params[] = {p1, p2, p3, p4};                                                                       \
        m_length = Into(m_buffer, N, pattern, 4, params);                                                              \
        return *this;                                                                                                  \
    }

QV_FORMAT_EMBEDDED_MEMBERS(EmbeddedString, FormatParameter, Private::formatInto, PureString)
QV_FORMAT_EMBEDDED_MEMBERS(EmbeddedUcs2, FormatParameter_Ucs2, Private::formatUcs2Into, PureString)
QV_FORMAT_EMBEDDED_MEMBERS(EmbeddedUcs2, FormatParameter_Ucs2, Private::formatUcs2Into, PureUcs2)

#undef QV_FORMAT_EMBEDDED_MEMBERS

template<s32 N>
EmbeddedString<N>& EmbeddedString<N>::format(const PureString& pattern, const FormatParameter& p1,
                                             const FormatParameter& p2, const FormatParameter& p3,
                                             const FormatParameter& p4, const FormatParameter& p5)
{
    const FormatParameter params[] = {p1, p2, p3, p4, p5};
    m_length = Private::formatInto(m_buffer, N, pattern, 5, params);
    return *this;
}

template<s32 N>
EmbeddedString<N>& EmbeddedString<N>::format(const PureString& pattern, const FormatParameter& p1,
                                             const FormatParameter& p2, const FormatParameter& p3,
                                             const FormatParameter& p4, const FormatParameter& p5,
                                             const FormatParameter& p6)
{
    const FormatParameter params[] = {p1, p2, p3, p4, p5, p6};
    m_length = Private::formatInto(m_buffer, N, pattern, 6, params);
    return *this;
}

template<s32 N>
EmbeddedString<N>& EmbeddedString<N>::format(const PureString& pattern, const FormatParameter& p1,
                                             const FormatParameter& p2, const FormatParameter& p3,
                                             const FormatParameter& p4, const FormatParameter& p5,
                                             const FormatParameter& p6, const FormatParameter& p7)
{
    const FormatParameter params[] = {p1, p2, p3, p4, p5, p6, p7};
    m_length = Private::formatInto(m_buffer, N, pattern, 7, params);
    return *this;
}

template<s32 N>
EmbeddedString<N>& EmbeddedString<N>::format(const PureString& pattern, const FormatParameter& p1,
                                             const FormatParameter& p2, const FormatParameter& p3,
                                             const FormatParameter& p4, const FormatParameter& p5,
                                             const FormatParameter& p6, const FormatParameter& p7,
                                             const FormatParameter& p8)
{
    const FormatParameter params[] = {p1, p2, p3, p4, p5, p6, p7, p8};
    m_length = Private::formatInto(m_buffer, N, pattern, 8, params);
    return *this;
}

} // namespace Qv
