#pragma once
// UCS-2 strings: 16-bit units, one per character of the Basic Multilingual
// Plane, no surrogate pairs. The counterparts of the 8-bit strings: the view
// Qv::PureUcs2 (with the writable Qv::PureStaticUcs2 and the parser view
// Qv::ConstUcs2), the owning Qv::Ucs2, Qv::StaticUcs2 over a caller's buffer
// and Qv::EmbeddedUcs2<N> with N inline units. Units compare unsigned. Strings
// are never terminated; owning strings allocate exactly their length.
//
// The format members print with the %n language; their parameters and the
// definitions of the EmbeddedUcs2 forms are in base/format.h.
#include "base/purestring.h"
#include "base/qvtypes.h"

namespace Qv {

class FormatParameter_Ucs2;

class PureUcs2 {
public:
    constexpr PureUcs2() = default;
    constexpr PureUcs2(const u16* units, s32 length) : m_units(units), m_length(length) {}

    const u16* units() const { return m_units; }
    s32 length() const { return m_length; }
    bool isNull() const { return m_units == nullptr; }
    bool isEmpty() const { return m_length <= 0; }
    u16 operator[](s32 i) const { return m_units[i]; }
    const u16* begin() const { return m_units; }
    const u16* end() const { return m_units + m_length; }

    // The whole text must be a number (strtol with base 0, saturated to 32
    // bits; strtod); a unit of 128 or more or unparsed text stops the system.
    // The empty text gives 0.
    s32 asS32() const;
    float asFloat() const;

    // -1, 0 or 1: the common prefix unit by unit (unsigned), then the lengths.
    s32 compare(const PureUcs2& other) const;

    // Equal lengths and units; two null texts are equal, one null text differs.
    friend bool operator==(const PureUcs2& a, const PureUcs2& b) { return a.equals(b); }
    friend bool operator!=(const PureUcs2& a, const PureUcs2& b) { return !a.equals(b); }
    friend bool operator<(const PureUcs2& a, const PureUcs2& b) { return a.compare(b) < 0; }
    friend bool operator>(const PureUcs2& a, const PureUcs2& b) { return a.compare(b) > 0; }

protected:
    bool equals(const PureUcs2& other) const;

    const u16* m_units = nullptr;
    s32 m_length = 0;
};

// A view over writable units.
class PureStaticUcs2 : public PureUcs2 {
public:
    constexpr PureStaticUcs2() = default;
    constexpr PureStaticUcs2(u16* units, s32 length) : PureUcs2(units, length) {}

    u16* data() { return const_cast<u16*>(m_units); }

    // Maps 'a'..'z' to 'A'..'Z' in place; every other unit stays as it is.
    void toUpperCase();
};

// A view that parsers shorten from the front.
class ConstUcs2 : public PureUcs2 {
public:
    using PureUcs2::PureUcs2;
    constexpr ConstUcs2() = default;
    constexpr ConstUcs2(const PureUcs2& s) : PureUcs2(s) {}

    // Drops n units from the front (clamped to the length).
    void advance(s32 n);
};

class Ucs2 : public PureUcs2 {
public:
    Ucs2() = default;
    Ucs2(const Ucs2& other) : PureUcs2() { set(other.units(), other.length()); }
    Ucs2(const PureUcs2& other) { set(other.units(), other.length()); }
    Ucs2(Ucs2&& other) noexcept : PureUcs2(other)
    {
        other.m_units = nullptr;
        other.m_length = 0;
    }
    ~Ucs2();

    Ucs2& operator=(const Ucs2& other)
    {
        set(other.units(), other.length());
        return *this;
    }
    Ucs2& operator=(const PureUcs2& other)
    {
        set(other.units(), other.length());
        return *this;
    }
    Ucs2& operator=(Ucs2&& other) noexcept;

    // Copies the units into a new exact buffer, then frees the old one; a null
    // pointer gives the null string.
    void set(const u16* units, s32 length);
    // Decodes UTF-8. A null pointer gives the null string. Invalid UTF-8 or a
    // character above U+FFFF returns false and leaves the string unchanged.
    bool set(const char* utf8, s32 byteLength);
    // Frees the old buffer and allocates n units (zeroed).
    void allocate(s32 n);
    // Takes ownership of a buffer made with array new of exactly length units.
    void adopt(u16* units, s32 length);

    u16* data() { return const_cast<u16*>(m_units); }

    // Formats with an 8-bit (ASCII) or a UCS-2 pattern into one exact buffer.
    Ucs2& format(const PureString& pattern, const FormatParameter_Ucs2& p1);
    Ucs2& format(const PureString& pattern, const FormatParameter_Ucs2& p1, const FormatParameter_Ucs2& p2);
    Ucs2& format(const PureString& pattern, const FormatParameter_Ucs2& p1, const FormatParameter_Ucs2& p2,
                 const FormatParameter_Ucs2& p3);
    Ucs2& format(const PureUcs2& pattern, const FormatParameter_Ucs2& p1);
    Ucs2& format(const PureUcs2& pattern, const FormatParameter_Ucs2& p1, const FormatParameter_Ucs2& p2);
    Ucs2& format(const PureUcs2& pattern, const FormatParameter_Ucs2& p1, const FormatParameter_Ucs2& p2,
                 const FormatParameter_Ucs2& p3);
    Ucs2& formatv(const PureString& pattern, s32 count, const FormatParameter_Ucs2* params);
    Ucs2& formatv(const PureUcs2& pattern, s32 count, const FormatParameter_Ucs2* params);
};

// Text in a caller's buffer. The length starts at the capacity (callers that
// copy into it read it as the room they have); format writes from the start of
// the buffer, never past the capacity, and sets the length.
class StaticUcs2 : public PureStaticUcs2 {
public:
    constexpr StaticUcs2() = default;
    constexpr StaticUcs2(u16* buffer, s32 capacity)
        : PureStaticUcs2(buffer, capacity < 0 ? 0 : capacity), m_capacity(capacity < 0 ? 0 : capacity)
    {
    }

    s32 capacity() const { return m_capacity; }
    // Sets the length (clamped to 0..capacity).
    void setLength(s32 length) { m_length = length < 0 ? 0 : (length > m_capacity ? m_capacity : length); }

    StaticUcs2& format(const PureString& pattern, const FormatParameter_Ucs2& p1);
    StaticUcs2& format(const PureString& pattern, const FormatParameter_Ucs2& p1, const FormatParameter_Ucs2& p2);
    StaticUcs2& format(const PureString& pattern, const FormatParameter_Ucs2& p1, const FormatParameter_Ucs2& p2,
                       const FormatParameter_Ucs2& p3);
    StaticUcs2& format(const PureString& pattern, const FormatParameter_Ucs2& p1, const FormatParameter_Ucs2& p2,
                       const FormatParameter_Ucs2& p3, const FormatParameter_Ucs2& p4);
    StaticUcs2& format(const PureUcs2& pattern, const FormatParameter_Ucs2& p1);
    StaticUcs2& format(const PureUcs2& pattern, const FormatParameter_Ucs2& p1, const FormatParameter_Ucs2& p2);
    StaticUcs2& format(const PureUcs2& pattern, const FormatParameter_Ucs2& p1, const FormatParameter_Ucs2& p2,
                       const FormatParameter_Ucs2& p3);
    StaticUcs2& format(const PureUcs2& pattern, const FormatParameter_Ucs2& p1, const FormatParameter_Ucs2& p2,
                       const FormatParameter_Ucs2& p3, const FormatParameter_Ucs2& p4);
    StaticUcs2& formatv(const PureString& pattern, s32 count, const FormatParameter_Ucs2* params);
    StaticUcs2& formatv(const PureUcs2& pattern, s32 count, const FormatParameter_Ucs2* params);

    s32 m_capacity = 0;
};

namespace Private {

// Formats into units[0..capacity) and returns the number of units written.
s32 formatUcs2Into(u16* units, s32 capacity, const PureString& pattern, s32 count, const FormatParameter_Ucs2* params);
s32 formatUcs2Into(u16* units, s32 capacity, const PureUcs2& pattern, s32 count, const FormatParameter_Ucs2* params);

// Decodes UTF-8 into at most capacity units; a sequence cut by the end of the
// input ends the text. Returns the number of units stored.
s32 decodeUtf8Into(u16* units, s32 capacity, const char* utf8, s32 byteLength);

} // namespace Private

// N inline units after a signed 32-bit length.
template<s32 N>
class EmbeddedUcs2 {
    static_assert(N > 0, "EmbeddedUcs2 needs a buffer");

public:
    EmbeddedUcs2() = default;
    EmbeddedUcs2(const PureUcs2& text) { set(text); }

    const u16* units() const { return m_buffer; }
    u16* buffer() { return m_buffer; }
    s32 length() const { return m_length; }
    static constexpr s32 capacity() { return N; }
    bool isEmpty() const { return m_length == 0; }
    u16 operator[](s32 i) const { return m_buffer[i]; }

    PureUcs2 view() const { return PureUcs2(m_buffer, m_length); }
    operator PureUcs2() const { return view(); }

    // Sets the length (clamped to 0..N).
    void setLength(s32 length) { m_length = length < 0 ? 0 : (length > N ? N : length); }

    // Copies the units, cut at N.
    EmbeddedUcs2& set(const PureUcs2& text)
    {
        s32 n = text.length() < N ? text.length() : N;
        if (n < 0)
            n = 0;
        for (s32 i = 0; i < n; ++i)
            m_buffer[i] = text.units()[i];
        m_length = n;
        return *this;
    }

    // Decodes UTF-8 until the bytes are used up or N units are stored; a
    // character above U+FFFF keeps its low 16 bits, a sequence cut by the end
    // of the input ends the text. The input is not otherwise checked.
    EmbeddedUcs2& setAsUtf8(const char* utf8, s32 byteLength)
    {
        m_length = Private::decodeUtf8Into(m_buffer, N, utf8, byteLength);
        return *this;
    }

    // Formats with an 8-bit (ASCII) or a UCS-2 pattern; longer text is cut at N.
    EmbeddedUcs2& format(const PureString& pattern, const FormatParameter_Ucs2& p1);
    EmbeddedUcs2& format(const PureString& pattern, const FormatParameter_Ucs2& p1, const FormatParameter_Ucs2& p2);
    EmbeddedUcs2& format(const PureString& pattern, const FormatParameter_Ucs2& p1, const FormatParameter_Ucs2& p2,
                         const FormatParameter_Ucs2& p3);
    EmbeddedUcs2& format(const PureString& pattern, const FormatParameter_Ucs2& p1, const FormatParameter_Ucs2& p2,
                         const FormatParameter_Ucs2& p3, const FormatParameter_Ucs2& p4);
    EmbeddedUcs2& format(const PureUcs2& pattern, const FormatParameter_Ucs2& p1);
    EmbeddedUcs2& format(const PureUcs2& pattern, const FormatParameter_Ucs2& p1, const FormatParameter_Ucs2& p2);
    EmbeddedUcs2& format(const PureUcs2& pattern, const FormatParameter_Ucs2& p1, const FormatParameter_Ucs2& p2,
                         const FormatParameter_Ucs2& p3);
    EmbeddedUcs2& format(const PureUcs2& pattern, const FormatParameter_Ucs2& p1, const FormatParameter_Ucs2& p2,
                         const FormatParameter_Ucs2& p3, const FormatParameter_Ucs2& p4);

    friend bool operator==(const EmbeddedUcs2& a, const PureUcs2& b) { return a.view() == b; }
    friend bool operator!=(const EmbeddedUcs2& a, const PureUcs2& b) { return a.view() != b; }

    s32 m_length = 0;
    u16 m_buffer[N];
};

} // namespace Qv
