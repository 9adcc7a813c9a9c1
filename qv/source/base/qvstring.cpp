/*
 * Manages the heap buffer behind an owning string and the bounded copy into a fixed-capacity one.
 * Pointer and length change together, with length 0 whenever the pointer is set to null. Copies
 * and appends fill a new buffer before freeing the old, while moves and adopt take over a ready
 * one.
 */
#include "base/qvstring.h"

#include <cstring>

#include "base/staticstring.h"

namespace Qv {

String::~String()
{
    delete[] const_cast<char*>(m_chars);
}

String& String::operator=(String&& s) noexcept
{
    if (this != &s) {
        delete[] const_cast<char*>(m_chars);
        m_chars = s.m_chars;
        m_length = s.m_length;
        s.m_chars = nullptr;
        s.m_length = 0;
    }
    return *this;
}

void String::set(const char* chars, s32 length)
{
    char* buffer = nullptr;
    if (chars) {
        if (length < 0)
            length = 0;
        // Length 0 with a non-null source still allocates, which keeps an empty string distinct
        // from the null string.
        buffer = new char[static_cast<std::size_t>(length)];
        if (length > 0)
            std::memcpy(buffer, chars, static_cast<std::size_t>(length));
    } else {
        length = 0;
    }
    // The source may be a view of this string: free only after the copy.
    delete[] const_cast<char*>(m_chars);
    m_chars = buffer;
    m_length = length;
}

void String::set(const char* cstr)
{
    set(cstr, cstr ? static_cast<s32>(std::strlen(cstr)) : 0);
}

void String::clear()
{
    delete[] const_cast<char*>(m_chars);
    m_chars = nullptr;
    m_length = 0;
}

void String::adopt(char* buffer, s32 length)
{
    // Getting its own buffer back must not free it, so just the length changes.
    if (buffer == m_chars) {
        m_length = buffer ? length : 0;
        return;
    }
    delete[] const_cast<char*>(m_chars);
    m_chars = buffer;
    m_length = buffer ? length : 0;
}

String& String::operator+=(const PureString& s)
{
    if (s.length() <= 0)
        return *this;
    const s32 total = m_length + s.length();
    char* buffer = new char[static_cast<std::size_t>(total)];
    if (m_length > 0)
        std::memcpy(buffer, m_chars, static_cast<std::size_t>(m_length));
    std::memcpy(buffer + m_length, s.chars(), static_cast<std::size_t>(s.length()));
    // Freed after both copies, since s may be this string or a view of it.
    delete[] const_cast<char*>(m_chars);
    m_chars = buffer;
    m_length = total;
    return *this;
}

String& String::operator+=(char c)
{
    return *this += PureString(&c, 1);
}

StaticString& StaticString::set(const PureString& text)
{
    s32 n = text.length();
    if (n > m_capacity)
        n = m_capacity;
    // The text may overlap this buffer, which memcpy would not permit.
    if (n > 0)
        std::memmove(const_cast<char*>(m_chars), text.chars(), static_cast<std::size_t>(n));
    m_length = n > 0 ? n : 0;
    return *this;
}

} // namespace Qv
