#pragma once
// The line reader and the tokenizer of text logic files. The array and map
// value providers split their text values with the same tokenizer.
//
// Tokens of a line:
//   - blanks (space, tab) separate tokens;
//   - a text in double or single quotes is one token without its quotes; it
//     runs to the same quote character or the end of the line, with no
//     escapes;
//   - each of , . = [ ] ( ) # { } is a token of its own;
//   - anything else is a word up to the next blank or punctuation character
//     (a quote inside a word belongs to the word);
//   - blanks that run to the end of the line leave one empty token there, so
//     a blank line has one empty token.
// Decimal numbers that the '.' split are joined again ("-1.25", ".5", "2."),
// as long as their pieces touch.
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvtypes.h"

namespace Qv {
class InputStream;
} // namespace Qv

struct FRToken {
    const char* m_Text; // into the line being tokenized
    Qv::s32 m_Length;
    bool m_Quoted; // a quoted text; m_Text excludes the quotes

    Qv::PureString View() const { return Qv::PureString(m_Text, m_Length); }
};

class FRTokenizer {
public:
    FRTokenizer();
    explicit FRTokenizer(const Qv::PureString& line);

    // Replaces the tokens with those of the line (then joins numbers). The
    // tokens point into the line and are valid while it is and until the
    // next Parse.
    void Parse(const Qv::PureString& line);
    // Joins the number tokens that a "." token split.
    void PostProcess();

    Qv::s32 GetCount() const { return m_Tokens.getCount(); }
    const FRToken& operator[](Qv::s32 i) const { return m_Tokens[i]; }
    // The text of token i; the null text when the line has no such token.
    Qv::PureString Text(Qv::s32 i) const
    {
        return i >= 0 && i < m_Tokens.getCount() ? m_Tokens[i].View() : Qv::PureString();
    }
    // Token i exists and its text is exactly the given one.
    bool Is(Qv::s32 i, const char* text) const
    {
        return i >= 0 && i < m_Tokens.getCount() && m_Tokens[i].View() == text;
    }

    static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
    static bool IsQuote(char c) { return c == '"' || c == '\''; }
    static bool IsPunctuation(char c);
    // Not empty and, after an optional leading minus, only the digits 0-9
    // ("-" alone counts).
    static bool IsNumeric(const FRToken& token);
    static bool IsFraction(const FRToken& token);

private:
    void Add(const char* text, Qv::s32 length, bool quoted);

    Qv::DynamicArray<FRToken> m_Tokens;
};

// Reads the lines of a text stream: a carriage return is dropped, a line
// feed ends the line, and a last line without a line feed still counts.
// Lines have no length limit (the buffer grows).
class FRTextInputStream {
public:
    explicit FRTextInputStream(Qv::InputStream& stream);

    // The next line without its line end, as a view of the buffer that is
    // valid until the next read; false at the end of the input when nothing
    // is pending.
    bool ReadLine(Qv::ConstString& line);
    // The number of the line last read (1 for the first).
    Qv::s64 GetLineNumber() const { return m_LineNumber; }
    Qv::s32 GetLineLength() const { return m_LineLength; }

private:
    Qv::InputStream* m_Stream;
    Qv::s32 m_LineLength;
    Qv::s64 m_LineNumber;
    Qv::DynamicArray<char> m_Buffer;
};
