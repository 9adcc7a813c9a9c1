#pragma once
// Upgrades of the table logic: "Upgrade" reads the value of one upgrade in
// four forms, "UpgradeProgress" reports progress towards an upgrade type to
// the application's "UpgradeProgressInterface" component, "PreSet" reads the
// table's preset number. The application side is not part of the program:
// the values stay 0 and no component is registered.
#include "CFrond/Common/FRInterface.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"
#include "base/qvtypes.h"

// The upgrade types, 0 "Invalid" to 8 "MultiballScoreMultiplier".
class UpgradeTypeEnum {
public:
    enum Type {
        Invalid = 0,
        StartingKickback,
        ComboTimerMultiplier,
        SkillshotScoreMultiplier,
        SlingshotScoreMultiplier,
        BumperScoreMultiplier,
        BalloutBonusMultiplier,
        BallSaveMultiplier,
        MultiballScoreMultiplier,
    };
    static constexpr unsigned kCount = 9;
    // The label; empty past the end.
    static FRStr GetLabel(unsigned value);
};

// The receiver of upgrade progress, looked up by name at every call.
class UpgradeProgressInterface : public FRComponentInterface {
public:
    static const char* StaticComponentInterfaceType() { return "UpgradeProgressInterface"; }
    FRStr GetComponentInterfaceType() override { return FRStr::Ref(StaticComponentInterfaceType()); }
    virtual void Enable(int upgradeType) = 0;
    virtual void Disable(int upgradeType) = 0;
    virtual void Inc(int upgradeType, Qv::s64 amount) = 0;
};

// "Upgrade": "Get" emits the upgrade's value on each connected signal.
class Upgrade : public FRTarget {
    FR_NODE(Upgrade, FRTarget);

    // "IntValue" and "Value" with the value rounded, "FloatValue" with the
    // value, "BoolValue" with whether it is not 0; unconnected ones are
    // skipped.
    void OnGet();

    // Properties (read by nothing; kept for the logic files).
    Qv::s64 UpgradeID = 0;
    FRStr UpgradeStringID;
    int UpgradeType = UpgradeTypeEnum::Invalid;

    // The value the application would give; nothing sets it.
    float m_Value = 0.0f;

    static inline int s_IntValue = -1;
    static inline int s_FloatValue = -1;
    static inline int s_BoolValue = -1;
    static inline int s_Value = -1;
};

// "UpgradeProgress": "Enable" and "Disable" report real changes of state,
// "Inc" reports in either state.
class UpgradeProgress : public FRTarget {
    FR_NODE(UpgradeProgress, FRTarget);

    // Enabled again, without telling the interface.
    void PostInitialize() override { Disabled = false; }
    void Reset() override { Disabled = false; }

    void OnEnable();
    void OnDisable();
    void OnInc(const Qv::s64& amount);

    int UpgradeType = UpgradeTypeEnum::Invalid;
    bool Disabled = false;

private:
    static UpgradeProgressInterface* Receiver();
};

// "PreSet": "Get" emits "Value" with the table's preset number.
class FRTablePreSet : public FRTarget {
    FR_NODE(FRTablePreSet, FRTarget);

    void SlotHandlerGet();

    // 0 for the whole run: nothing sets it.
    static inline int m_PreSet = 0;
    static inline int s_Value = -1;
};
