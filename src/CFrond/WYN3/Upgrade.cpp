/*
 * Answers "Get" calls with upgrade and preset values, and reports upgrade progress to a component
 * of the host. Upgrade converts its single float for whichever signals are connected.
 * UpgradeProgress keeps a Disabled flag that filters repeated "Enable" and "Disable" calls, then
 * fetches the component through Receiver for each report. The flag changes whether or not a
 * component is found.
 */
#include "CFrond/WYN3/Upgrade.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREnumPVP.h"

namespace {

typedef FREnumPVP<UpgradeTypeEnum, int> UpgradeTypePVP;

} // namespace

FRStr UpgradeTypeEnum::GetLabel(unsigned value)
{
    // The order must match the enum, since the number is the index: 7 gives "BallSaveMultiplier".
    static const char* const labels[kCount] = {"Invalid",
                                               "StartingKickback",
                                               "ComboTimerMultiplier",
                                               "SkillshotScoreMultiplier",
                                               "SlingshotScoreMultiplier",
                                               "BumperScoreMultiplier",
                                               "BalloutBonusMultiplier",
                                               "BallSaveMultiplier",
                                               "MultiballScoreMultiplier"};
    return FRStr::Ref(value < kCount ? labels[value] : "");
}

// --- Upgrade

FR_NODE_BEGIN(Upgrade, "Upgrade")
    desc.m_MinVersion = 20;
    // The three identifying properties have version ranges that don't overlap: up to 25 the
    // number, 26 and 27 the string, from 28 the type.
    FR_PROP(UpgradeID, FRInt64PVP, 0, 3).Versions(0, 25);
    FR_PROP(UpgradeStringID, FRStringPVP, "", 3).Versions(26, 27);
    FR_PROP(UpgradeType, UpgradeTypePVP, int(UpgradeTypeEnum::Invalid), 0).Versions(28, FRTargetDesc::kAllVersions);
    FR_SLOT("Get", OnGet);
    FR_SIGNAL(s_IntValue, "IntValue", "Qv::s64");
    FR_SIGNAL(s_FloatValue, "FloatValue", "float");
    FR_SIGNAL(s_BoolValue, "BoolValue", "bool");
    FR_SIGNAL(s_Value, "Value", "Qv::s64");
FR_NODE_END()

void Upgrade::OnGet()
{
    // Rounded to a 32-bit int; values beyond that range (or not a number)
    // saturate rather than overflow.
    auto rounded = [this] {
        // Adding a half before the cast cuts the fraction rounds positive values to the nearest:
        // 2.5 becomes 3.0 and gives 3, while 2.25 becomes 2.75 and gives 2.
        const float v = m_Value + 0.5f;
        // NaN is the one value that differs from itself. It has to be caught here because both
        // range tests below are false for it, and casting it to an integer is undefined.
        if (!(v == v))
            return Qv::s64(0);
        // As a float this limit is 2147483648, one past the largest int, so ">=" is needed to keep
        // that value from the cast.
        if (v >= 2147483647.0f)
            return Qv::s64(2147483647);
        if (v <= -2147483648.0f)
            return Qv::s64(-2147483647 - 1);
        return Qv::s64(static_cast<Qv::s32>(v));
    };
    if (GetConnectionEntry(unsigned(s_IntValue)) != kUnconnected)
        EmitSignal(s_IntValue, rounded());
    if (GetConnectionEntry(unsigned(s_Value)) != kUnconnected)
        EmitSignal(s_Value, rounded());
    if (GetConnectionEntry(unsigned(s_FloatValue)) != kUnconnected)
        EmitSignal(s_FloatValue, m_Value);
    if (GetConnectionEntry(unsigned(s_BoolValue)) != kUnconnected) {
        // Tests the unrounded value, so 0.25 emits true here although the integer signals emit 0.
        const bool on = m_Value != 0.0f;
        EmitSignal(s_BoolValue, on);
    }
}

// --- UpgradeProgress

FR_NODE_BEGIN(UpgradeProgress, "UpgradeProgress")
    desc.m_MinVersion = 43;
    FR_PROP(UpgradeType, UpgradeTypePVP, int(UpgradeTypeEnum::Invalid), 0);
    FR_PROP(Disabled, FRBoolPVP, false, 2);
    FR_SLOT("Enable", OnEnable);
    FR_SLOT("Disable", OnDisable);
    FR_SLOT("Inc", OnInc);
FR_NODE_END()

UpgradeProgressInterface* UpgradeProgress::Receiver()
{
    // Either the host or the component may be absent, so callers must test the result for null.
    FRInterface* host = FRInterface::m_Instance;
    return host ? host->GetComponentInterface<UpgradeProgressInterface>() : nullptr;
}

void UpgradeProgress::OnEnable()
{
    if (!Disabled)
        return;
    // Set before the report, so the receiver is called with the node already in its new state.
    Disabled = false;
    if (UpgradeProgressInterface* receiver = Receiver())
        receiver->Enable(UpgradeType);
}

void UpgradeProgress::OnDisable()
{
    if (Disabled)
        return;
    Disabled = true;
    if (UpgradeProgressInterface* receiver = Receiver())
        receiver->Disable(UpgradeType);
}

void UpgradeProgress::OnInc(const Qv::s64& amount)
{
    if (UpgradeProgressInterface* receiver = Receiver())
        receiver->Inc(UpgradeType, amount);
}

// --- PreSet

FR_NODE_BEGIN(FRTablePreSet, "PreSet")
    desc.m_MinVersion = 0;
    FR_SLOT("Get", SlotHandlerGet);
    FR_SIGNAL(s_Value, "Value", "Qv::s64");
FR_NODE_END()

void FRTablePreSet::SlotHandlerGet()
{
    // The static int is widened to a 64-bit local first, to match the type declared for the
    // signal.
    const Qv::s64 value = m_PreSet;
    EmitSignal(s_Value, value);
}
