#pragma once
// A minimal JSON object reader and a flat JSON object writer.
//
// JSON collects the key and value pairs of a JSON object into a flat map of
// views into the parsed text. A parsed buffer is kept alive by the reader;
// a caller that parses a text keeps it alive while it reads values. There are no escape sequences; numbers, true,
// false and null are kept as their text; a nested object is read into the
// same map (its key receives the value "{"); an array ends the parse with a
// failure, keeping the pairs found before it. The first occurrence of a key
// wins.
//
// JSONBuilder writes an object of string values into a fixed 4096-byte text:
//   {\n\t"key":"value",\n\t"key":"value"\n}
// Keys and values are escaped as RFC 8259 asks (quote, backslash and control
// characters), so no text can break the object or add fields to it. An entry
// that does not fit is left out whole.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/HashMap.h"
#include "base/dynamicarray.h"
#include "base/format.h"
#include "base/purestring.h"

namespace PlatformLib {

class JSON {
public:
    // Empty; values initialised for 32.
    JSON();
    // Parses the buffer (its result is not kept).
    explicit JSON(const PPtr<DataBuffer>& buffer);

    // Each parse replaces what an earlier one stored. False when the text is
    // not an object of flat key-value pairs; the pairs found stay readable.
    bool Parse(const PPtr<DataBuffer>& buffer);
    bool Parse(const Qv::PureString& text);
    // Splits the text into tokens (views into it). Always true.
    bool Tokenize(const Qv::PureString& text);
    // Reads key ":" value triples from the token position on.
    bool ParseObject(int& position);

    // The value stored for the key, or m_Empty.
    Qv::PureString GetValue(const Qv::PureString& key) const;
    const Qv::DynamicArray<Qv::PureString>& GetTokens() const { return m_Tokens; }
    const HashMap<Qv::ConstString, Qv::ConstString>& GetValues() const { return m_Values; }

    static const Qv::PureString m_Empty;

private:
    Qv::DynamicArray<Qv::PureString> m_Tokens;
    HashMap<Qv::ConstString, Qv::ConstString> m_Values;
    // The buffer the views point into, when a buffer was parsed.
    PPtr<DataBuffer> m_Source;
};

class JSONBuilder {
public:
    enum { kCapacity = 4096 };

    // The text "{".
    JSONBuilder();

    // Appends "key":"value" (after a comma from the second entry on); a
    // closed text is reopened first. False when the entry did not fit and
    // was left out.
    bool AddValue(const Qv::PureString& key, const Qv::FormatParameter& value);
    // The finished text: closes it with a line feed and "}" (and a zero byte
    // after the view) unless it is closed already.
    Qv::PureString GetData();

    int GetCount() const { return m_Count; }

private:
    int m_Length;
    char m_Text[kCapacity];
    int m_Count;
    bool m_Closed;
};

} // namespace PlatformLib
