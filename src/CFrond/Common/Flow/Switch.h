#pragma once
// The switch: a router with up to 32 numbered outputs. Its position, Value
// (a float, set by "setValue" and "intSetValue"), picks the output: an
// input leaves, unchanged, through the highest-numbered member among the
// first member-count ones whose limit is set and not above Value, or
// nowhere. The input's own value only rides along.
//
//   - SwitchBase: Value and the two setters; no limits, no outputs. Other
//     node types read a switch through it (the member count and GetLimit).
//   - SwitchVOID, SwitchINT, SwitchFLOAT, SwitchSTRING: "limit_1" ..
//     "limit_32" (not saved), "input" and "Signal1" .. "Signal32".
//   - SwitchInt, SwitchFloat, SwitchString: the same under their own names.
//
// Switches declare no member sizes: a type name without a count makes a
// switch that never sends anything.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/Flow/FlowCommon.h"

class SwitchBase : public FRTarget {
    FR_NODE(SwitchBase, FRTarget);

    static constexpr int kMaxMembers = 32;

    float Value = 0.0f;
    // Value as it stood when the node was initialised; Reset restores it.
    float m_initialValue = 0.0f;

    void OnsetValue(const float& value) { Value = value; }
    // The nearest float.
    void OnintSetValue(const Qv::s64& value) { Value = static_cast<float>(value); }

    // Routes one input (the argument goes to the chosen output as it is):
    // members from the member count - 1 down to 0; the first with a set
    // limit (not below kFRUnsetLimitBound, not NaN) that Value reaches
    // fires, and the search stops there even when its output is unconnected.
    void HandleInput(void* value);

    // Sends output index (member index + 1) with the argument; nothing here.
    virtual void CallSignal(int index, void* value) {}
    // The limit of the member at index (from 0); the lowest float here.
    virtual float GetLimit(unsigned int index) { return kFRLowestFloat; }

    void Initialize() override { m_initialValue = Value; }
    void Reset() override { Value = m_initialValue; }
};

// References to a switch (or a node of a derived class).
FR_OBJECT_PVP(FRObjectPVPSwitchBase, SwitchBase, "SwitchBase");

template<class T>
class Switch : public SwitchBase {
    FR_NODE(Switch, SwitchBase);

    float limit_[kMaxMembers];
    // The index of "Signal1".
    static inline int s_Signal = -1;

    void Oninput(const T& value) { HandleInput(FRVariantAddress(value)); }
    void CallSignal(int index, void* value) override;
    float GetLimit(unsigned int index) override { return index < kMaxMembers ? limit_[index] : kFRLowestFloat; }
};

typedef Switch<FRVoid> SwitchVOID;
typedef Switch<Qv::s64> SwitchINT;
typedef Switch<float> SwitchFLOAT;
typedef Switch<FRUcs2> SwitchSTRING;

class SwitchInt : public SwitchINT {
    FR_NODE(SwitchInt, SwitchINT);
};
class SwitchFloat : public SwitchFLOAT {
    FR_NODE(SwitchFloat, SwitchFLOAT);
};
class SwitchString : public SwitchSTRING {
    FR_NODE(SwitchString, SwitchSTRING);
};
