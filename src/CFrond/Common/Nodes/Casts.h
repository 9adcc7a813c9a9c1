/*
 * Each class is a node whose slot handler takes a value or a bare trigger, converts it and emits
 * the result through a signal index. The indices are static, shared by all instances of a class,
 * and start at -1; the descriptors in Casts.cpp tie them to their signal names. Nodes with a
 * property expose a setter and a getter returning a pointer to the field, which the descriptor
 * joins with a value provider. Nodes that own a text clear it in their destructor.
 */
#pragma once
// Type casts between the value kinds of signals and slots: values on
// triggers, triggers on values, number conversions and the text casts
// (numbers as formatted, localised texts; scores as grouped point texts).
// Every cast works inside its slot call and keeps nothing between calls.
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"
#include "CFrond/Common/FREnumPVP.h"

// The slot that is called decides the value; both handlers share one signal.
class VOID2BOOL : public FRTarget {
    FR_NODE(VOID2BOOL, FRTarget);
    static inline int s_out = -1;
    void Ontrue() { EmitSignal(s_out, true); }
    void Onfalse() { EmitSignal(s_out, false); }
};

// Exactly one of the two signals fires per input, and neither carries a value.
class BOOL2VOID : public FRTarget {
    FR_NODE(BOOL2VOID, FRTarget);
    static inline int s_true = -1;
    static inline int s_false = -1;
    void Onboolean(const bool& value) { EmitSignal(value ? s_true : s_false); }
};

// Emits both results for every input, "trunc" first.
class FLOAT2INT : public FRTarget {
    FR_NODE(FLOAT2INT, FRTarget);
    static inline int s_trunc = -1;
    static inline int s_round = -1;
    void Oninput(const float& x);
};

class Cast_VOID_BOOL : public FRTarget {
    FR_NODE(Cast_VOID_BOOL, FRTarget);
    bool data = false;
    static inline int s_signal = -1;
    void Setdata(const bool& value) { data = value; }
    bool* Getdata() { return &data; }
    void Initialize() override {}
    void Oncast() { EmitSignal(s_signal, data); }
};

// Emits a stored number on a trigger. The descriptor's default is the unset marker, not the 0
// given here, and Initialize settles which of them counts for older logic versions.
class Cast_VOID_INT : public FRTarget {
    FR_NODE(Cast_VOID_INT, FRTarget);
    Qv::s64 data = 0;
    static inline int s_signal = -1;
    void Setdata(const Qv::s64& value) { data = value; }
    Qv::s64* Getdata() { return &data; }
    void Initialize() override;
    void Oncast() { EmitSignal(s_signal, data); }
};

// The float counterpart of Cast_VOID_INT, with its own unset marker and the same version rule.
class Cast_VOID_FLOAT : public FRTarget {
    FR_NODE(Cast_VOID_FLOAT, FRTarget);
    float data = 0.0f;
    static inline int s_signal = -1;
    void Setdata(const float& value) { data = value; }
    float* Getdata() { return &data; }
    void Initialize() override;
    void Oncast() { EmitSignal(s_signal, data); }
};

// Emits the display text found for data, not data itself; ConstSTRING is the node that sends its
// text unchanged.
class Cast_VOID_STRING : public FRTarget {
    FR_NODE(Cast_VOID_STRING, FRTarget);
    ~Cast_VOID_STRING() override { data.Clear(); }
    FRUcs2 data;
    static inline int s_signal = -1;
    void Setdata(const FRUcs2& value) { data.Set(value); }
    FRUcs2* Getdata() { return &data; }
    void Initialize() override;
    void Oncast();
};

// Triggers on a value: the argument is not looked at.
class Cast_BOOL_VOID : public FRTarget {
    FR_NODE(Cast_BOOL_VOID, FRTarget);
    static inline int s_signal = -1;
    void Oncast(const bool&) { EmitSignal(s_signal); }
};
class Cast_INT_VOID : public FRTarget {
    FR_NODE(Cast_INT_VOID, FRTarget);
    static inline int s_signal = -1;
    void Oncast(const Qv::s64&) { EmitSignal(s_signal); }
};
class Cast_FLOAT_VOID : public FRTarget {
    FR_NODE(Cast_FLOAT_VOID, FRTarget);
    static inline int s_signal = -1;
    void Oncast(const float&) { EmitSignal(s_signal); }
};
class Cast_STRING_VOID : public FRTarget {
    FR_NODE(Cast_STRING_VOID, FRTarget);
    static inline int s_signal = -1;
    void Oncast(const FRUcs2&) { EmitSignal(s_signal); }
};

// Rounds to a whole number and emits it as a 64-bit integer.
class Cast_FLOAT_INT : public FRTarget {
    FR_NODE(Cast_FLOAT_INT, FRTarget);
    static inline int s_signal = -1;
    void Oncast(const float& x);
};
class Cast_INT_FLOAT : public FRTarget {
    FR_NODE(Cast_INT_FLOAT, FRTarget);
    static inline int s_signal = -1;
    // A float holds 24 significant bits, so larger integers may lose their low digits: 16777217 is
    // emitted as 16777216.
    void Oncast(const Qv::s64& v) { EmitSignal(s_signal, static_cast<float>(v)); }
};

// Here formating is a free text, "%3d" by default, and it goes through the display lookup before
// the number is put in.
class Cast_INT_STRING : public FRTarget {
    FR_NODE(Cast_INT_STRING, FRTarget);
    ~Cast_INT_STRING() override { formating.Clear(); }
    FRUcs2 formating;
    static inline int s_signal = -1;
    void Setformating(const FRUcs2& value) { formating.Set(value); }
    FRUcs2* Getformating() { return &formating; }
    void Initialize() override;
    void Oncast(const Qv::s64& v);
};

// The three float formats of "Cast_FLOAT_STRING".
class FloatFormatList {
public:
    // Must equal the number of entries in the label and value tables in Casts.cpp, which are sized
    // and bounds-checked with it.
    static constexpr unsigned kCount = 3;
    static FRStr GetLabel(unsigned index);
    static FRUcs2 GetValue(unsigned index);
    static FRStr GetSignature() { return FRStr::Ref("ucs2"); }
};
// The values are texts, so the property is stored in an FRUcs2 field although it is chosen from a
// fixed list.
typedef FREnumPVP<FloatFormatList, FRUcs2> FRFloatFormatPVP;

// Its format is picked from FloatFormatList, with "%0.2f" as the default, and is then looked up
// and expanded as in the integer cast.
class Cast_FLOAT_STRING : public FRTarget {
    FR_NODE(Cast_FLOAT_STRING, FRTarget);
    ~Cast_FLOAT_STRING() override { formating.Clear(); }
    FRUcs2 formating;
    static inline int s_signal = -1;
    void Setformating(const FRUcs2& value) { formating.Set(value); }
    FRUcs2* Getformating() { return &formating; }
    void Initialize() override;
    void Oncast(const float& v);
};

// Both flags affect the text alone: convertMillion is handed to Point2Str, and upperCase is
// applied to what comes back.
class Point2String : public FRTarget {
    FR_NODE(Point2String, FRTarget);
    bool convertMillion = true;
    bool upperCase = false;
    static inline int s_str = -1;
    void SetconvertMillion(const bool& value) { convertMillion = value; }
    bool* GetconvertMillion() { return &convertMillion; }
    void SetupperCase(const bool& value) { upperCase = value; }
    bool* GetupperCase() { return &upperCase; }
    void Onpoint(const Qv::s64& v);
};

// The text expansions of the number casts, for a format already looked up.
// Only the first conversion is expanded when firstOnly is set.
FRUcs2 FRExpandIntFormat(const FRUcs2& format, Qv::s64 value, bool firstOnly);
// A float conversion that is not recognised stays in the text, whereas the integer expansion
// accepts any letter.
FRUcs2 FRExpandFloatFormat(const FRUcs2& format, float value, bool firstOnly);
