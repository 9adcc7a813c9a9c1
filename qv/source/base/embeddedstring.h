/*
 * Keeps short text in place: m_length says how many leading bytes of m_buffer are text, and set
 * and setLength hold it within 0..N. Text comes in through set, through format, or through raw
 * writes to buffer() followed by setLength. It is read back through view, on which the PureString
 * conversion and the comparisons are built. set stores no terminating NUL, so chars() has to be
 * read together with length().
 */
#pragma once
// Qv::EmbeddedString<N>: a signed 32-bit length followed by an inline buffer of N
// bytes. Formatting fills the buffer without allocating and never writes past it
// (longer text is cut at N). Sizes in use: 8 to 2048 bytes.
#include <cstring>

#include "base/purestring.h"

namespace Qv {

// Declared only, so that users of the class need not pull in base/format.h until they call format.
class FormatParameter;

template<s32 N>
class EmbeddedString {
    static_assert(N > 0, "EmbeddedString needs a buffer");

public:
    EmbeddedString() = default;
    EmbeddedString(const PureString& text) { set(text); }

    const char* chars() const { return m_buffer; }
    // Writing here leaves m_length as it was; call setLength afterwards with the number of bytes
    // written, at most N.
    char* buffer() { return m_buffer; }
    s32 length() const { return m_length; }
    static constexpr s32 capacity() { return N; }
    bool isEmpty() const { return m_length == 0; }
    // The index is not checked against m_length or N; bytes at or past the length are unset or
    // left from earlier text.
    char operator[](s32 i) const { return m_buffer[i]; }

    PureString view() const { return PureString(m_buffer, m_length); }
    operator PureString() const { return view(); }

    // Sets the length (clamped to 0..N).
    void setLength(s32 length) { m_length = length < 0 ? 0 : (length > N ? N : length); }

    // Copies the text, cut at N.
    EmbeddedString& set(const PureString& text)
    {
        s32 n = text.length();
        if (n > N)
            n = N;
        // memmove rather than memcpy, because the text may be a part of this same buffer. With N =
        // 8, a text of 10 characters copies 8 and the length becomes 8.
        if (n > 0)
            std::memmove(m_buffer, text.chars(), static_cast<std::size_t>(n));
        m_length = n > 0 ? n : 0;
        return *this;
    }

    // Formats with the %n language (definitions in base/format.h); longer text
    // is cut at N.
    EmbeddedString& format(const PureString& pattern, const FormatParameter& p1);
    EmbeddedString& format(const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2);
    EmbeddedString& format(const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2,
                           const FormatParameter& p3);
    EmbeddedString& format(const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2,
                           const FormatParameter& p3, const FormatParameter& p4);
    EmbeddedString& format(const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2,
                           const FormatParameter& p3, const FormatParameter& p4, const FormatParameter& p5);
    EmbeddedString& format(const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2,
                           const FormatParameter& p3, const FormatParameter& p4, const FormatParameter& p5,
                           const FormatParameter& p6);
    EmbeddedString& format(const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2,
                           const FormatParameter& p3, const FormatParameter& p4, const FormatParameter& p5,
                           const FormatParameter& p6, const FormatParameter& p7);
    EmbeddedString& format(const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2,
                           const FormatParameter& p3, const FormatParameter& p4, const FormatParameter& p5,
                           const FormatParameter& p6, const FormatParameter& p7, const FormatParameter& p8);

    // Comparing through view limits the test to m_length characters, so stale bytes behind the
    // text don't count.
    friend bool operator==(const EmbeddedString& a, const PureString& b) { return a.view() == b; }
    friend bool operator!=(const EmbeddedString& a, const PureString& b) { return a.view() != b; }
    friend bool operator==(const EmbeddedString& a, const char* b) { return a.view() == b; }
    friend bool operator!=(const EmbeddedString& a, const char* b) { return a.view() != b; }

    s32 m_length = 0;
    // Not initialised by the default constructor, which only makes the length 0.
    char m_buffer[N];
};

} // namespace Qv
