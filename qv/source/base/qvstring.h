#pragma once
// Qv::String: an owning 8-bit string. The buffer is allocated with array new at
// exactly the length (no spare capacity, no terminating NUL); every change
// allocates a new buffer, copies, then frees the old one, so assigning a view of
// the string into itself is safe.
#include "base/purestring.h"

namespace Qv {

class FormatParameter;

class String : public PureString {
public:
    String() = default;
    String(const char* cstr) { set(cstr); }
    String(const char* chars, s32 length) { set(chars, length); }
    String(const PureString& s) { set(s.chars(), s.length()); }
    String(const String& s) : PureString() { set(s.chars(), s.length()); }
    String(String&& s) noexcept : PureString(s)
    {
        s.m_chars = nullptr;
        s.m_length = 0;
    }
    ~String();

    String& operator=(const String& s)
    {
        set(s.chars(), s.length());
        return *this;
    }
    String& operator=(const PureString& s)
    {
        set(s.chars(), s.length());
        return *this;
    }
    String& operator=(const char* cstr)
    {
        set(cstr);
        return *this;
    }
    String& operator=(String&& s) noexcept;

    // Copies length bytes; a null pointer gives the null string (length 0).
    void set(const char* chars, s32 length);
    // Length from strlen; null gives the null string.
    void set(const char* cstr);
    // Makes the string null and frees the buffer.
    void clear();
    // Takes ownership of a buffer made with array new of exactly length bytes
    // (null for the null string); the old buffer is freed.
    void adopt(char* buffer, s32 length);

    String& operator+=(const PureString& s);
    String& operator+=(char c);

    char* data() { return const_cast<char*>(m_chars); }

    // Formats with the %n language (base/format.h) into one exact buffer.
    String& format(const PureString& pattern, const FormatParameter& p1);
    String& format(const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2);
    String& format(const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2,
                   const FormatParameter& p3);
    String& format(const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2,
                   const FormatParameter& p3, const FormatParameter& p4);
    String& format(const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2,
                   const FormatParameter& p3, const FormatParameter& p4, const FormatParameter& p5);
    String& format(const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2,
                   const FormatParameter& p3, const FormatParameter& p4, const FormatParameter& p5,
                   const FormatParameter& p6, const FormatParameter& p7, const FormatParameter& p8);
    String& formatv(const PureString& pattern, s32 count, const FormatParameter* params);
};

} // namespace Qv
