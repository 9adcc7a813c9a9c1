#include "CFrond/Common/Flow/ConstRouters.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/Flow/FlowValues.h"

// ---------------------------------------------------------------------------
// Constant switches and diverters

namespace {

template<FRConstRouting R>
constexpr const char* ConstRouterName()
{
    switch (R) {
    case FRConstRouting::SwitchInt:
        return "ConstSwitchINT";
    case FRConstRouting::SwitchFloat:
        return "ConstSwitchFLOAT";
    case FRConstRouting::DiverterVoid:
        return "ConstDiverterVOID";
    default:
        return "ConstDiverterINT";
    }
}

} // namespace

template<FRConstRouting R>
void ConstRouter<R>::Oninput(const Value& value)
{
    const Value v = value;
    const int count = m_MemberCount < kMaxMembers ? m_MemberCount : kMaxMembers;
    for (int i = count - 1; i >= 0; --i) {
        const Value limit = limit_[i];
        bool hit;
        if constexpr (kFloat) {
            // The lowest float (or below) and NaN mark an unset member; a
            // NaN input reaches nothing.
            if (!(limit > kFRLowestFloat))
                continue;
            hit = v >= limit;
        } else {
            if (limit == kFREmptyInt)
                continue;
            hit = R == FRConstRouting::SwitchInt ? v >= limit : v == limit;
        }
        if (hit) {
            EmitSignal(s_Signal + i);
            return;
        }
    }
    if constexpr (R == FRConstRouting::DiverterVoid)
        EmitSignal(s_Else);
    else
        EmitSignal(s_Else, v);
}

FR_NODE_TEMPLATE_BEGIN((FRConstRouting R), ConstRouter, (R), ConstRouterName<R>())
    const int firstLimit = desc.GetPropertyCount();
    if constexpr (kFloat) {
        FR_PROP_FAMILY("limit_", limit_, FRFloatPVP, kFRLowestFloat, 2);
    } else {
        FR_PROP_FAMILY("limit_", limit_, FRInt64PVP, kFREmptyInt, 2);
    }
    // The switches' limits take part in graph states up to version 8 only,
    // and ConstSwitchFLOAT in states from version 8 on: its limits are in
    // states of version 8 alone.
    if constexpr (R == FRConstRouting::SwitchInt || R == FRConstRouting::SwitchFloat)
        FRSetPropertyVersions(desc, firstLimit, 0, 8);
    if constexpr (kFloat)
        desc.m_MinVersion = 8;
    FR_SLOT("input", Oninput);
    FR_SIGNAL(s_Else, "Else", R == FRConstRouting::DiverterVoid ? "void" : FRTypeText<Value>::Get());
    FR_SIGNAL_FAMILY(s_Signal, "Signal", kMaxMembers, "void");
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(ConstRouter, (FRConstRouting::SwitchInt))
FR_NODE_TEMPLATE_INSTANCE(ConstRouter, (FRConstRouting::SwitchFloat))
FR_NODE_TEMPLATE_INSTANCE(ConstRouter, (FRConstRouting::DiverterVoid))
FR_NODE_TEMPLATE_INSTANCE(ConstRouter, (FRConstRouting::DiverterInt))

// ---------------------------------------------------------------------------
// Collector

FR_NODE_BEGIN(Collector, "Collector")
    desc.SetMultiSizes(2, 4, 8, 10, 16, 24, 32, 64, 128);
    FR_SLOT_FAMILY_FROM("Select_", 0, kSelects, SlotHandlerSelect_s);
    FR_SIGNAL(s_Output, "Output", "Qv::s64");
FR_NODE_END()

// ---------------------------------------------------------------------------
// Selectable diverter

void DiverterX::Onselect(const Qv::s64& value)
{
    // The member count never exceeds the 256 outputs (it is clamped when
    // the node is made).
    if (value < 0 || value >= m_MemberCount || value >= kValues)
        EmitSignal(s_Else);
    else
        EmitSignal(s_Value_s + static_cast<int>(value));
}

FR_NODE_BEGIN(DiverterX, "DiverterX")
    desc.SetMultiSizes(2, 4, 8, 10, 16, 32, 64, 128, 256);
    FR_SLOT("select", Onselect);
    FR_SIGNAL_FAMILY_FROM(s_Value_s, "Value_", 0, kValues, "void");
    FR_SIGNAL(s_Else, "Else", "void");
FR_NODE_END()
