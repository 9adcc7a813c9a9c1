#pragma once
// 8-bit string views: Qv::PureString (pointer and signed 32-bit length, never
// NUL-terminated, never owning), Qv::PureStaticString (text that outlives the
// call) and Qv::ConstString (a view that parsers consume from the front).
//
// The null string has a null pointer and length 0; an empty string with a
// non-null pointer is not null. Bytes compare as signed values, so bytes from
// 0x80 sort before ASCII.
#include "base/qvtypes.h"

namespace Qv {

class ConstString;

class PureString {
public:
    constexpr PureString() = default;
    constexpr PureString(const char* chars, s32 length) : m_chars(chars), m_length(length) {}
    // From a NUL-terminated string; null gives the null string.
    constexpr PureString(const char* cstr)
        : m_chars(cstr), m_length(cstr ? static_cast<s32>(__builtin_strlen(cstr)) : 0)
    {
    }

    const char* chars() const { return m_chars; }
    s32 length() const { return m_length; }
    bool isNull() const { return m_chars == nullptr; }
    bool isEmpty() const { return m_length <= 0; }
    char operator[](s32 i) const { return m_chars[i]; }
    const char* begin() const { return m_chars; }
    const char* end() const { return m_chars + m_length; }

    // The view of count characters from start (clamped to the string).
    PureString sub(s32 start, s32 count) const;
    PureString sub(s32 start) const { return sub(start, m_length - start); }

    // True when the string is non-empty and the whole of it parses (strtol,
    // strtoul, strtoll, strtoull with base 0; strtof).
    bool isS32() const;
    bool isU32() const;
    bool isS64() const;
    bool isU64() const;
    bool isFloat() const;

    // The whole string must parse; empty or trailing text is a fatal stop.
    // The 32-bit forms saturate to the 32-bit range.
    s32 asS32() const;
    u32 asU32() const;
    s64 asS64() const;
    u64 asU64() const;
    float asFloat() const;

    // The longest leading number; rest receives what follows it. No number at
    // the start is a fatal stop.
    s32 chopS32(ConstString& rest) const;

    u32 hashcode_fast() const;

    // -1, 0 or 1 (signed bytes; null before everything but itself).
    s32 compare(const PureString& other) const;
    // 'a'-'z' folded to 'A'-'Z' on both sides; the argument must not be null.
    s32 compareIgnoreCase(const char* other) const;
    bool equalsIgnoreCase(const PureString& other) const;

    s32 firstIndexOf(const PureString& text) const;
    s32 lastIndexOf(const PureString& text) const;
    bool endsWith(const PureString& text) const;
    bool startsWith(const PureString& text) const;

    friend bool operator==(const PureString& a, const PureString& b) { return a.equals(b); }
    friend bool operator!=(const PureString& a, const PureString& b) { return !a.equals(b); }
    // With a NUL-terminated string, which must not be null.
    friend bool operator==(const PureString& a, const char* b) { return a.equalsCString(b); }
    friend bool operator!=(const PureString& a, const char* b) { return !a.equalsCString(b); }
    friend bool operator<(const PureString& a, const PureString& b) { return a.compare(b) < 0; }
    friend bool operator>(const PureString& a, const PureString& b) { return a.compare(b) > 0; }

protected:
    bool equals(const PureString& other) const;
    bool equalsCString(const char* other) const;

    const char* m_chars = nullptr;
    s32 m_length = 0;
};

// A view passed where the caller's text outlives the call.
class PureStaticString : public PureString {
public:
    using PureString::PureString;
    constexpr PureStaticString() = default;
    constexpr PureStaticString(const PureString& s) : PureString(s) {}
};

// A view that parsers shorten from the front.
class ConstString : public PureString {
public:
    using PureString::PureString;
    constexpr ConstString() = default;
    constexpr ConstString(const PureString& s) : PureString(s) {}

    // Drops n characters from the front (clamped to the length).
    void advance(s32 n);

    // Removes leading blanks (space, tab, CR), line feeds (counted into lines)
    // and '#' comments up to and including their line feed.
    void removeLeading_wsnlhc(int& lines);
};

} // namespace Qv
