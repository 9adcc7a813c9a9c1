#pragma once
// One analytics event under construction: a name of at most 64 bytes and up
// to six parameters, each a name of at most 64 bytes and a text of at most
// 256 bytes. Send() hands it to the analytics client: the bare name when it
// has no parameter, else the name with the parameters in order. Texts are cut
// at a whole UTF-8 character; the client takes ASCII, so every byte outside
// ASCII reaches it as "?".
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/purestring.h"

class AppleFlurryEvent {
public:
    static constexpr int MaxParams = 6;
    static constexpr int NameSize = 64;
    static constexpr int ValueSize = 256;

    // The flag is not used.
    explicit AppleFlurryEvent(const Qv::PureString& name, bool timed = false);

    // Appends a parameter whose text is the value printed with "%n". A
    // seventh parameter is dropped with one log line.
    void AddParam(const Qv::PureString& name, const Qv::FormatParameter& value);
    void Send();

    int GetParamCount() const { return m_ParamCount; }

    Qv::EmbeddedString<NameSize> m_Name;
    Qv::EmbeddedString<NameSize> m_ParamNames[MaxParams];
    Qv::EmbeddedString<ValueSize> m_ParamValues[MaxParams];
    int m_ParamCount = 0;
};

// The length of the longest prefix of the text, at most limit bytes, that
// ends at a whole UTF-8 character.
Qv::s32 Utf8PrefixLength(const Qv::PureString& text, Qv::s32 limit);
