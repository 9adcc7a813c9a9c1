/*
 * Reads a JSON object into a flat key-to-value map and writes one into a fixed text. On the
 * reading side Parse has Tokenize cut the text into m_Tokens, then ParseObject walks those tokens
 * into m_Values, where GetValue looks keys up. On the writing side AddValue prints an entry past
 * the end of the text through a JsonEscapingStream and commits it by advancing m_Length. GetData
 * closes the text; a later AddValue takes the closing off again, which changes the bytes behind a
 * view returned earlier.
 */
#include "Process/PlatformLib/JSON.h"

#include <cstring>

#include "base/outputstream.h"

namespace PlatformLib {

const Qv::PureString JSON::m_Empty("", 0);

JSON::JSON()
{
    m_Values.Init(32);
}

JSON::JSON(const PPtr<DataBuffer>& buffer)
{
    m_Values.Init(32);
    Parse(buffer);
}

bool JSON::Parse(const PPtr<DataBuffer>& buffer)
{
    PPtr<DataBuffer> source(buffer);
    // A null buffer is parsed as an empty text, which gives no tokens and so makes ParseObject
    // return false.
    const Qv::PureString text = source ? Qv::PureString(source->GetData(), source->GetLength()) : Qv::PureString();
    const bool result = Parse(text);
    // The previous buffer is let go only now, after the parse has replaced the views into it.
    m_Source = source;
    return result;
}

bool JSON::Parse(const Qv::PureString& text)
{
    m_Values.Init(32);
    Tokenize(text);
    int position = 0;
    return ParseObject(position);
}

namespace {

bool isJsonPunctuation(char c)
{
    return c == ',' || c == ':' || c == '[' || c == ']' || c == '{' || c == '}';
}

bool isJsonBlank(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool isJsonSingleToken(const Qv::PureString& token, char c)
{
    return token.length() == 1 && token[0] == c;
}

} // namespace

// Quotes are dropped, while blanks and punctuation inside them are kept: {"a":"b c"} gives the
// five tokens {, a, :, b c and }.
bool JSON::Tokenize(const Qv::PureString& text)
{
    if (m_Tokens.getItems())
        m_Tokens.chop(0);
    const char* chars = text.chars();
    const Qv::s32 length = text.length();
    Qv::s32 start = 0;
    bool quoted = false;
    for (Qv::s32 i = 0; i < length; ++i) {
        const char c = chars[i];
        if (quoted) {
            if (c == '"') {
                if (i > start)
                    m_Tokens.add(Qv::PureString(chars + start, i - start));
                quoted = false;
                start = i + 1;
            }
            continue;
        }
        if (isJsonBlank(c) || c == '"' || isJsonPunctuation(c)) {
            if (i > start)
                m_Tokens.add(Qv::PureString(chars + start, i - start));
            if (isJsonPunctuation(c))
                m_Tokens.add(Qv::PureString(chars + i, 1));
            quoted = c == '"';
            start = i + 1;
        }
    }
    return true;
}

// On success position ends at the token count; when the loop fails it stays at the token that did
// not begin a key, colon and value.
bool JSON::ParseObject(int& position)
{
    const int count = m_Tokens.getCount();
    if (position < 0 || position >= count - 1)
        return false;
    const Qv::PureString* tokens = m_Tokens.getItems();
    while (position < count) {
        const Qv::PureString& token = tokens[position];
        // Skipping braces like commas is what flattens nesting: in {"a":{"b":"c"}} the triple at
        // token 1 stores "{" for a, position moves to 4, and b is read as one more key.
        if (isJsonSingleToken(token, ',') || isJsonSingleToken(token, '{') || isJsonSingleToken(token, '}')) {
            ++position;
            continue;
        }
        if (position + 2 >= count || !isJsonSingleToken(tokens[position + 1], ':'))
            return false;
        const Qv::ConstString key(token);
        // Nested keys compete with outer ones: {"id":"1","x":{"id":"2"}} keeps "1" for id.
        if (!m_Values.Contains(key))
            m_Values.InsertElement(key) = Qv::ConstString(tokens[position + 2]);
        position += 3;
    }
    return true;
}

Qv::PureString JSON::GetValue(const Qv::PureString& key) const
{
    const Qv::ConstString* value = m_Values.FindValue(Qv::ConstString(key));
    return value ? Qv::PureString(*value) : m_Empty;
}

// ---------------------------------------------------------------------------

namespace {

// Writes the bytes it is given into a fixed area, escaped for a JSON string;
// notes when something did not fit.
class JsonEscapingStream : public Qv::OutputStream {
public:
    JsonEscapingStream(char* area, int capacity) : m_Area(area), m_Capacity(capacity) {}

    void close() override {}
    Qv::s32 writeRaw(const void* data, Qv::s32 count) override
    {
        writeSafe(data, count);
        // The full count is returned even when bytes were dropped; only the overflow flag tells.
        return count;
    }
    void writeSafe(const void* data, Qv::s32 count) override
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        for (Qv::s32 i = 0; i < count; ++i)
            putEscaped(bytes[i]);
    }
    Qv::s32 position() const override { return m_Length; }

    void putRaw(const char* text)
    {
        while (*text)
            put(*text++);
    }
    void putEscaped(unsigned char c)
    {
        static const char kHex[] = "0123456789abcdef";
        switch (c) {
        case '"': putRaw("\\\""); return;
        case '\\': putRaw("\\\\"); return;
        case '\b': putRaw("\\b"); return;
        case '\f': putRaw("\\f"); return;
        case '\n': putRaw("\\n"); return;
        case '\r': putRaw("\\r"); return;
        case '\t': putRaw("\\t"); return;
        default: break;
        }
        if (c < 0x20) {
            const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15], 0};
            putRaw(escape);
            return;
        }
        put(static_cast<char>(c));
    }
    void put(char c)
    {
        // An escape can be cut in the middle here, so the content is usable only while Overflowed
        // is false.
        if (m_Length < m_Capacity)
            m_Area[m_Length++] = c;
        else
            m_Overflow = true;
    }

    int GetLength() const { return m_Length; }
    bool Overflowed() const { return m_Overflow; }

private:
    char* m_Area;
    int m_Capacity;
    int m_Length = 0;
    bool m_Overflow = false;
};

const char kJsonClosing[] = "\n}";
constexpr int kJsonClosingLength = 2;

} // namespace

JSONBuilder::JSONBuilder() : m_Length(1), m_Count(0), m_Closed(false)
{
    m_Text[0] = '{';
}

bool JSONBuilder::AddValue(const Qv::PureString& key, const Qv::FormatParameter& value)
{
    if (m_Closed) {
        m_Length -= kJsonClosingLength;
        m_Closed = false;
    }
    // Room for the closing bytes and the terminator stays free.
    const int room = kCapacity - m_Length - kJsonClosingLength - 1;
    // For the first entry m_Length is 1, so room is 4096 - 1 - 2 - 1 = 4092 bytes.
    JsonEscapingStream entry(m_Text + m_Length, room);
    if (m_Count > 0)
        entry.put(',');
    entry.putRaw("\n\t\"");
    entry.writeSafe(key.chars(), key.length());
    entry.putRaw("\":\"");
    value.print(entry);
    entry.put('"');
    if (entry.Overflowed())
        return false;
    // Only a complete entry moves m_Length and m_Count; the bytes of a rejected one lie past
    // m_Length, where the next entry or the closing overwrites them.
    m_Length += entry.GetLength();
    ++m_Count;
    return true;
}

Qv::PureString JSONBuilder::GetData()
{
    if (!m_Closed) {
        std::memcpy(m_Text + m_Length, kJsonClosing, kJsonClosingLength);
        m_Length += kJsonClosingLength;
        m_Text[m_Length] = '\0';
        m_Closed = true;
    }
    return Qv::PureString(m_Text, m_Length);
}

} // namespace PlatformLib
