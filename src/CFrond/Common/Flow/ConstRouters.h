#pragma once
// Routers by the input's own value, and conversions between a number and
// one of many wires.
//
//   - ConstSwitchINT, ConstSwitchFLOAT: "input" fires "Signal<n>" (no value)
//     of the highest-numbered member among the first member-count ones
//     whose limit the input reaches (input >= limit), else "Else" with the
//     input.
//   - ConstDiverterVOID, ConstDiverterINT: the same with limits the input
//     equals exactly; "Else" of the VOID kind carries nothing.
//     Each has 32 limits "limit_1" .. "limit_32" (the lowest value of the
//     limit type marks a member unset; a float limit that is not a number is
//     unset too) and no member sizes: a type name without a count routes
//     everything to "Else". The switches' limits are stored in graph states
//     of versions 0 to 8, the diverters' in every version; ConstSwitchFLOAT
//     itself takes part in states from version 8 on only.
//   - Collector: "Select_<N>" (N from 0 to 127) fires "Output" with N,
//     whatever the member count.
//   - DiverterX: "select" with v fires "Value_<v>" (no value) when
//     0 <= v < member count, else "Else".
#include "CFrond/Common/Flow/FlowCommon.h"

// The four constant routers differ in the limits' type and how the input
// meets a limit.
enum class FRConstRouting {
    SwitchInt,    // ConstSwitchINT: input >= limit
    SwitchFloat,  // ConstSwitchFLOAT: input >= limit
    DiverterVoid, // ConstDiverterVOID: input == limit, "Else" carries nothing
    DiverterInt,  // ConstDiverterINT: input == limit
};

template<FRConstRouting R>
class ConstRouter : public FRTarget {
    FR_NODE(ConstRouter, FRTarget);

    static constexpr int kMaxMembers = 32;
    static constexpr bool kFloat = R == FRConstRouting::SwitchFloat;
    typedef std::conditional_t<kFloat, float, Qv::s64> Value;

    Value limit_[kMaxMembers];
    // The index of "Else" (0) and of "Signal1".
    static inline int s_Else = -1;
    static inline int s_Signal = -1;

    void Oninput(const Value& value);
    void Initialize() override {}
};

typedef ConstRouter<FRConstRouting::SwitchInt> ConstSwitchINT;
typedef ConstRouter<FRConstRouting::SwitchFloat> ConstSwitchFLOAT;
typedef ConstRouter<FRConstRouting::DiverterVoid> ConstDiverterVOID;
typedef ConstRouter<FRConstRouting::DiverterInt> ConstDiverterINT;

class Collector : public FRTarget {
    FR_NODE(Collector, FRTarget);

    static constexpr int kSelects = 128;
    static inline int s_Output = -1;

    // "Select_<number>".
    void SlotHandlerSelect_s(int number) { EmitSignal(s_Output, Qv::s64(number)); }
};

class DiverterX : public FRTarget {
    FR_NODE(DiverterX, FRTarget);

    static constexpr int kValues = 256;
    // "Value_0" (0: the first signal) and "Else".
    static inline int s_Value_s = -1;
    static inline int s_Else = -1;

    void Onselect(const Qv::s64& value);
};
