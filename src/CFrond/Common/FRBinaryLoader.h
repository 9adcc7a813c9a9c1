#pragma once
// The binary logic file ("skeleton.bfr", "skeleton.dbfr"): the graph of the
// text form with repeated names shared through a string dictionary. All
// numbers are little-endian.
//
//   string          one byte n, then n bytes; n = 255 is the null string
//   dict string     a 16-bit index of an earlier entry, or 0xFFFF followed
//                   by a string that becomes the next entry (0, 1, 2 ...)
//   object index    16-bit table index of a node; 0xFFFF ends a section
//
//   engine ID       string
//   objects         {type: dict string; name: string} ..., then the type
//                   "END" (no name); an empty name becomes the generated
//                   name of the node's table index; the short ID is the name
//   properties      {object index; {name: dict string; value} ..., then the
//                   name "END"} ..., then 0xFFFF; a node reference's value is
//                   its 16-bit object index, every other value a dict string
//                   holding the value's text form (the null string for the
//                   bare None of the text form)
//   connections     {source index; signal: dict string; target index; slot:
//                   dict string} ..., then 0xFFFF
#include "CFrond/Common/FRStr.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

class FRStreamReader;

// The strings a binary logic file defined so far, by their index. Lives for
// one parse.
class Dictionary {
public:
    enum { kNewEntry = 0xFFFF };

    Dictionary() { m_Entries.reserve(256); }

    // A dict string: a new entry is appended and returned. An index of no
    // entry or a short read gives the empty string and sets the failed flag.
    FRStr Read(FRStreamReader& reader);
    // The same as the entry's index; -1 (and the failed flag) for an index of
    // no entry or a short read.
    Qv::s32 ReadIndex(FRStreamReader& reader);

    Qv::s32 GetCount() const { return m_Entries.getCount(); }
    const FRStr& Get(Qv::s32 i) const { return m_Entries[i].m_Text; }
    // The entry was the null string (the bare None of the text form), which
    // differs from the empty string.
    bool IsNull(Qv::s32 i) const { return m_Entries[i].m_Null; }
    // The text of an entry as a view; the null view for the null string.
    Qv::PureString View(Qv::s32 i) const
    {
        return m_Entries[i].m_Null ? Qv::PureString() : m_Entries[i].m_Text.View();
    }
    bool HasFailed() const { return m_Failed; }

    // A string in the string encoding; false on a short read.
    static bool ReadString(FRStreamReader& reader, FRStr& text, bool& isNull);

private:
    struct Entry {
        FRStr m_Text;
        bool m_Null = false;
    };
    Qv::DynamicArray<Entry> m_Entries;
    bool m_Failed = false;
};
