#pragma once
// Qv::StaticString: text in a caller's buffer. It owns nothing; formatting
// writes into the buffer, never past its capacity (longer text is cut), and sets
// the length.
#include "base/purestring.h"

namespace Qv {

class FormatParameter;

class StaticString : public PureString {
public:
    constexpr StaticString() = default;
    // A buffer of capacity bytes; the string starts empty.
    constexpr StaticString(char* buffer, s32 capacity)
        : PureString(buffer, 0), m_capacity(capacity < 0 ? 0 : capacity)
    {
    }

    char* buffer() { return const_cast<char*>(m_chars); }
    s32 capacity() const { return m_capacity; }

    // Sets the length (clamped to 0..capacity).
    void setLength(s32 length) { m_length = length < 0 ? 0 : (length > m_capacity ? m_capacity : length); }
    // Copies the text, cut at the capacity.
    StaticString& set(const PureString& text);

    // Formats with the %n language (base/format.h) from the start of the
    // buffer; longer text is cut at the capacity.
    StaticString& format(const PureString& pattern, const FormatParameter& p1);
    StaticString& format(const PureString& pattern, const FormatParameter& p1, const FormatParameter& p2);
    StaticString& formatv(const PureString& pattern, s32 count, const FormatParameter* params);

    s32 m_capacity = 0;
};

} // namespace Qv
