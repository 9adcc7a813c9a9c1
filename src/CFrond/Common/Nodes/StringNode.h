#pragma once
// Text variables: "StringBase" holds a text given in the logic file and hands
// it out on "get"; "String" adds set and append with change signals, single
// characters and the length. Lengths and indexes count UCS-2 units.
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"

class FRStringBase : public FRTarget {
    FR_NODE(FRStringBase, FRTarget);
    ~FRStringBase() override { text.Clear(); }

    FRUcs2 text;
    static inline int s_String = -1;

    void SetValue(const FRUcs2& v) { text.Set(v); }
    FRUcs2* GetValue() { return &text; }
    // The node's text, for nodes of other subsystems that refer to it.
    virtual const FRUcs2& Get() { return text; }

    void Onget() { EmitSignal(s_String, text); }
};

class FRString : public FRStringBase {
    FR_NODE(FRString, FRStringBase);

    static inline int s_setted = -1;
    static inline int s_changed = -1;
    static inline int s_length = -1;
    static inline int s_char = -1;
    static inline int s_outOfRange = -1;

    // Empties the text, without signals.
    void Reset() override { text.Clear(); }

    void Onadd(const FRUcs2& t);
    void Onset(const FRUcs2& t);
    void OngetChar(const Qv::s64& index);
    void OngetAllChars();
    void OngetLength();

private:
    // Emits "char" with an owned one-unit copy, so a handler that changes
    // this node cannot pull the text from under the signal.
    void EmitChar(unsigned index);
};
