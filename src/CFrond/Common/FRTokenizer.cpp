#include "CFrond/Common/FRTokenizer.h"

#include <cstring>

#include "base/inputstream.h"

// ---------------------------------------------------------------------------
// FRTokenizer

FRTokenizer::FRTokenizer()
{
    m_Tokens.reserve(16);
}

FRTokenizer::FRTokenizer(const Qv::PureString& line)
{
    m_Tokens.reserve(16);
    Parse(line);
}

bool FRTokenizer::IsPunctuation(char c)
{
    switch (c) {
    case ',':
    case '.':
    case '=':
    case '[':
    case ']':
    case '(':
    case ')':
    case '#':
    // Braces too, so that printed arrays and maps ("{a, b}") read back.
    case '{':
    case '}':
        return true;
    default:
        return false;
    }
}

bool FRTokenizer::IsNumeric(const FRToken& token)
{
    if (token.m_Length <= 0)
        return false;
    Qv::s32 i = token.m_Text[0] == '-' ? 1 : 0;
    for (; i < token.m_Length; ++i) {
        if (token.m_Text[i] < '0' || token.m_Text[i] > '9')
            return false;
    }
    return true;
}

bool FRTokenizer::IsFraction(const FRToken& token)
{
    // Digits, then an optional exponent ("5", "25e3", "7014117e+38"): the
    // part of a decimal number after its dot.
    const char* t = token.m_Text;
    const Qv::s32 n = token.m_Length;
    Qv::s32 i = 0;
    while (i < n && t[i] >= '0' && t[i] <= '9')
        ++i;
    if (i == 0)
        return false;
    if (i == n)
        return true;
    if (t[i] != 'e' && t[i] != 'E')
        return false;
    if (++i < n && (t[i] == '+' || t[i] == '-'))
        ++i;
    const Qv::s32 digits = i;
    while (i < n && t[i] >= '0' && t[i] <= '9')
        ++i;
    return i == n && i > digits;
}

void FRTokenizer::Add(const char* text, Qv::s32 length, bool quoted)
{
    FRToken& token = m_Tokens.add();
    token.m_Text = text;
    token.m_Length = length;
    token.m_Quoted = quoted;
}

void FRTokenizer::Parse(const Qv::PureString& line)
{
    m_Tokens.removeAll();
    const char* text = line.chars();
    const Qv::s32 end = line.isNull() || line.length() < 0 ? 0 : line.length();
    Qv::s32 p = 0;
    do {
        while (p < end && IsBlank(text[p]))
            ++p;
        if (p >= end) {
            // Blanks up to the end (or nothing at all) leave one empty token.
            Add(text ? text + end : "", 0, false);
            break;
        }
        const char c = text[p];
        if (IsQuote(c)) {
            const Qv::s32 start = p + 1;
            Qv::s32 q = start;
            while (q < end && text[q] != c)
                ++q;
            Add(text + start, q - start, true);
            p = q < end ? q + 1 : end;
        } else if (IsPunctuation(c)) {
            Add(text + p, 1, false);
            ++p;
        } else {
            const Qv::s32 start = p;
            while (p < end && !IsBlank(text[p]) && !IsPunctuation(text[p]))
                ++p;
            Add(text + start, p - start, false);
        }
    } while (p < end);
    PostProcess();
}

void FRTokenizer::PostProcess()
{
    // A piece joins only when it touches the dot in the line: a number split
    // by blanks ("1 . 5") stays apart, and so does a quoted one.
    auto joinable = [](const FRToken& t) { return !t.m_Quoted && IsNumeric(t); };
    for (Qv::s32 i = 0; i < m_Tokens.getCount(); ++i) {
        const FRToken& dot = m_Tokens[i];
        if (dot.m_Quoted || dot.m_Length != 1 || dot.m_Text[0] != '.')
            continue;
        Qv::s32 holder = i;
        if (i > 0) {
            FRToken& before = m_Tokens[i - 1];
            if (joinable(before) && before.m_Text + before.m_Length == dot.m_Text) {
                before.m_Length += 1;
                m_Tokens.removeAt(i);
                holder = i - 1;
            }
        }
        if (holder + 1 < m_Tokens.getCount()) {
            FRToken& held = m_Tokens[holder];
            const FRToken& after = m_Tokens[holder + 1];
            // The piece after the dot may carry an exponent, so that
            // "-1.7014117e38" stays one number rather than reading as -1.
            if (!after.m_Quoted && (IsNumeric(after) || IsFraction(after)) &&
                held.m_Text + held.m_Length == after.m_Text) {
                held.m_Length += after.m_Length;
                m_Tokens.removeAt(holder + 1);
            }
        }
        i = holder;
    }
}

// ---------------------------------------------------------------------------
// FRTextInputStream

FRTextInputStream::FRTextInputStream(Qv::InputStream& stream) : m_Stream(&stream), m_LineLength(0), m_LineNumber(0)
{
    m_Buffer.reserve(10240);
}

bool FRTextInputStream::ReadLine(Qv::ConstString& line)
{
    m_Buffer.removeAll();
    bool any = false;
    for (;;) {
        Qv::InputStream& s = *m_Stream;
        if (s.m_cursor < s.m_windowEnd) {
            // Take the window's bytes up to the line feed in one go.
            const Qv::s32 available = static_cast<Qv::s32>(s.m_windowEnd - s.m_cursor);
            const void* lf = std::memchr(s.m_cursor, '\n', static_cast<size_t>(available));
            const Qv::s32 take = lf ? static_cast<Qv::s32>(static_cast<const Qv::u8*>(lf) - s.m_cursor) : available;
            for (Qv::s32 k = 0; k < take; ++k) {
                const char c = static_cast<char>(s.m_cursor[k]);
                if (c != '\r')
                    m_Buffer.add(c);
            }
            s.m_cursor += take;
            any = true;
            if (lf) {
                ++s.m_cursor;
                break;
            }
            continue;
        }
        char c;
        if (!s.read_char(c))
            break;
        any = true;
        if (c == '\n')
            break;
        if (c != '\r')
            m_Buffer.add(c);
    }
    m_LineLength = m_Buffer.getCount();
    if (!any) {
        line = Qv::ConstString();
        return false;
    }
    ++m_LineNumber;
    // A view with a pointer even for an empty line.
    line = Qv::ConstString(m_LineLength > 0 ? m_Buffer.getItems() : "", m_LineLength);
    return true;
}
