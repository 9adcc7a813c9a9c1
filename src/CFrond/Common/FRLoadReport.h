#pragma once
// What went wrong while a logic file loaded: the problems the loaders found
// in the file's structure (lines that could not be used, unknown types,
// nodes, properties, signals or slots, damaged binary data) and the values a
// property's provider rejected. Nothing here changes what gets loaded; the
// host or a tool decides what to do with it.
//
// Messages read "file:where: text\n", where is a line number for text files
// and a byte offset for binary ones. Only the first kMaxMessages are kept;
// the counts go on.
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

class FRLoadReport {
public:
    enum { kMaxMessages = 64 };

    // The file name put in front of every message (copied).
    void SetSource(const Qv::PureString& name) { m_Source = name; }
    const Qv::String& GetSource() const { return m_Source; }

    // A problem of the file's structure.
    void AddError(Qv::s64 where, const Qv::PureString& message);
    // A value its provider could not take (a bad number, a reference of the
    // wrong type); the value was stored as the provider gave it.
    void AddValueError(Qv::s64 where, const Qv::PureString& message);
    // Something that loads, but maybe not as the author meant.
    void AddWarning(Qv::s64 where, const Qv::PureString& message);

    int GetErrorCount() const { return m_Errors; }
    int GetValueErrorCount() const { return m_ValueErrors; }
    int GetWarningCount() const { return m_Warnings; }
    bool IsClean() const { return m_Errors == 0 && m_ValueErrors == 0 && m_Warnings == 0; }
    // The kept messages, one per line.
    const Qv::String& GetMessages() const { return m_Messages; }

    void Clear();

private:
    void Add(Qv::s64 where, const Qv::PureString& message);

    Qv::String m_Source;
    Qv::String m_Messages;
    int m_Errors = 0;
    int m_ValueErrors = 0;
    int m_Warnings = 0;
    int m_Kept = 0;
};
