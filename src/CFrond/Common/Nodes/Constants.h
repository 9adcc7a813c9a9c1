/*
 * Each node stores its value through the property setter and emits it from Onget, leaving it
 * unchanged, so repeated calls send the same value until the property is set again. The signal
 * indices are static and start at -1; the descriptors in Constants.cpp name them.
 */
#pragma once
// Constants: one fixed value per node, written in the logic file and sent out
// on "number" whenever "get" is called. The text constant hands its text on
// unchanged (no localisation).
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"

class ConstBOOL : public FRTarget {
    FR_NODE(ConstBOOL, FRTarget);
    bool value = false;
    static inline int s_number = -1;
    void SetConst(const bool& v) { value = v; }
    bool* GetConst() { return &value; }
    void Onget() { EmitSignal(s_number, value); }
};

class ConstINT : public FRTarget {
    FR_NODE(ConstINT, FRTarget);
    Qv::s64 value = 0;
    static inline int s_number = -1;
    void SetConst(const Qv::s64& v) { value = v; }
    Qv::s64* GetConst() { return &value; }
    void Onget() { EmitSignal(s_number, value); }
};

class ConstFLOAT : public FRTarget {
    FR_NODE(ConstFLOAT, FRTarget);
    float value = 0.0f;
    static inline int s_number = -1;
    void SetConst(const float& v) { value = v; }
    float* GetConst() { return &value; }
    void Onget() { EmitSignal(s_number, value); }
};

class ConstSTRING : public FRTarget {
    FR_NODE(ConstSTRING, FRTarget);
    // The text constant is the one node here that clears its value on destruction.
    ~ConstSTRING() override { value.Clear(); }
    FRUcs2 value;
    static inline int s_number = -1;
    void SetConst(const FRUcs2& v) { value.Set(v); }
    FRUcs2* GetConst() { return &value; }
    void Onget() { EmitSignal(s_number, value); }
};

// Behaves like ConstINT but names its property "Number" instead of "Const", so logic files using
// one cannot simply switch to the other.
class IntConst : public FRTarget {
    FR_NODE(IntConst, FRTarget);
    Qv::s64 value = 0;
    static inline int s_number = -1;
    void SetNumber(const Qv::s64& v) { value = v; }
    Qv::s64* GetNumber() { return &value; }
    void Onget() { EmitSignal(s_number, value); }
};
