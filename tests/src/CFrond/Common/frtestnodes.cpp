/*
 * Implements and registers the node types that exercise the declaration macros: numbered families,
 * groups, abstract bases, interfaces and properties reached through functions. Numbered slots
 * share one handler, which gets the member number and turns it into an array index and a signal
 * index. The phase node writes its lifecycle calls to a process-wide log, which callers must clear
 * themselves.
 */
#include "frtestnodes.h"

#include "CFrond/Common/FRDeclare.h"

namespace frtest {

std::vector<std::string>& phaseLog()
{
    static std::vector<std::string> log;
    return log;
}

void TstBank::Onset(int number, const Qv::s64& value)
{
    // Numbers start at 1 and end at the node's own member count, so a node with 4 members ignores
    // "set5" although the array has 8 places.
    if (number < 1 || number > GetMemberCount())
        return;
    value_[number - 1] = value;
    // The signals of a family have consecutive indices from s_Out on: number 3 stores into
    // value_[2] and fires s_Out + 2, which is "Out3".
    EmitSignal(s_Out + number - 1, value);
}

void TstBank::Onsum()
{
    Qv::s64 total = 0;
    // Adds up the members the node really has, not all 8 places of the array.
    for (int i = 0; i < GetMemberCount(); ++i)
        total += value_[i];
    EmitSignal(s_total, total);
}

FR_NODE_BEGIN(TstBank, "TstBank")
    FR_PROP_FAMILY("Value", value_, FRInt64PVP, 0, 2);
    // The 8 here and in the signal family below matches the size of value_; the three have to
    // change together.
    FR_SLOT_FAMILY("set", 8, Onset);
    FR_SLOT("sum", Onsum);
    FR_SIGNAL_FAMILY(s_Out, "Out", 8, "Qv::s64");
    FR_SIGNAL(s_total, "total", "Qv::s64");
FR_NODE_END()

FR_NODE_BEGIN(TstSpinner, "TstSpinner")
    FR_PROP(Mass, FRFloatPVP, 1.0f, 2);
    FR_PROP_FAMILY("SpringAngle_", angle_, FRFloatPVP, 0.0f, 2);
    FR_PROP_FAMILY("SpringStrength_", strength_, FRFloatPVP, 0.0f, 2);
    FR_PROP_FAMILY("LimitAngle_", limit_, FRFloatPVP, 0.0f, 2);
    FR_PROP_FAMILY("LimitBounce_", bounce_, FRFloatPVP, 0.0f, 2);
    FR_PROP(Friction, FRFloatPVP, 0.5f, 2);
    FR_GROUP("SpringAngle_", "SpringStrength_");
    FR_GROUP("SpringAngle_", "LimitAngle_");
    FR_GROUP("SpringAngle_", "LimitBounce_");
FR_NODE_END()

FR_NODE_BEGIN(TstDiverterX, "TstDiverterX")
    desc.SetMultiSizes(2);
    FR_PROP_FAMILY("Target", target_, FRInt64PVP, 0, 2);
FR_NODE_END()

FR_NODE_BEGIN(TstLampHandlerX4, "TstLampHandlerX4")
    FR_PROP_FAMILY_FN("Lamp", 4, SetLamp, GetLamp, FRFloatPVP, 0.5f, 2);
FR_NODE_END()

FR_NODE_BEGIN(TstRelay, "TstRelay")
    FR_SLOT("in", Onin);
    FR_SIGNAL(s_out, "out", "Qv::s64");
FR_NODE_END()

FR_NODE_BEGIN(TstRecord, "TstRecord")
    FR_PROP(Flag, FRBoolPVP, false, 3);
    FR_PROP(Small, FRIntPVP, 0, 2);
    FR_PROP(Big, FRInt64PVP, 0, 2);
    FR_PROP(Ratio, FRFloatPVP, 0.0f, 2);
    FR_PROP(Title, FRUcs2PVP, "", 2);
    FR_PROP(Tag, FRStringPVP, "tag", 2);
    FR_PROP(Extra1, FRInt64PVP, 0, 2);
    FR_PROP(Extra2, FRInt64PVP, 0, 2);
    FR_PROP(Last, FRInt64PVP, 0, 2);
    FR_PROP(Scratch, FRInt64PVP, 0, 1);
    // Values pass through SetClamped, so 150 is stored as 100 and -5 as 0; the default of 50 lies
    // inside the range.
    FR_PROP_FN("Clamped", SetClamped, GetClamped, FRInt64PVP, 50, 0);
    FR_PROP(Late, FRInt64PVP, 0, 2).Versions(50, FRTargetDesc::kAllVersions);
FR_NODE_END()

FR_ABSTRACT_NODE_BEGIN(TstShape, "TstShape")
    FR_PROP(Size, FRInt64PVP, 1, 2);
FR_NODE_END()

FR_NODE_BEGIN(TstSquare, "TstSquare")
    FR_INTERFACE(TstPingable);
FR_NODE_END()

FR_NODE_BEGIN(TstTriangle, "TstTriangle")
FR_NODE_END()

void TstPhases::PreInitialize()
{
    note("PreInitialize");
    // The property must hold its value before this phase, because the priority is copied here and
    // later changes to ResetPriority do not reach it.
    SetResetPriority(static_cast<int>(ResetPriority));
}

// Also called from the destructor, where the FRTarget part, and with it the name, still exists.
void TstPhases::note(const char* phase)
{
    phaseLog().push_back(std::string(GetName().GetText(), GetName().GetLength()) + ":" + phase);
}

FR_NODE_BEGIN(TstPhases, "TstPhases")
    FR_PROP(ResetPriority, FRInt64PVP, 128, 0);
FR_NODE_END()

} // namespace frtest
