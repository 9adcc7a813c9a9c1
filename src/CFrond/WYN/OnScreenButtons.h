#pragma once
// The logic objects of the touch buttons the in-game HUD draws over the
// table and of the table mode: "OnScreenButtons" (the logic's handle of one
// button kind, whose changes go through the logic host, FRTable::
// SetOSBState), "TableModeChecker", and the enumerations their properties
// take (FROSBList, FROSBPosList, FRTableModeList). "SysEvent" sends the two
// launch-button events straight to the HUD's "OSBInterface".
#include "CFrond/Common/FRTarget.h"
#include "base/qvtypes.h"

// Button kinds (OSBComponent): 0 "Left" .. 7 "Special1"; 5 and 6 belong to
// another product's tables.
class FROSBList {
public:
    static constexpr unsigned kCount = 8;
    enum { kLaunch = 2 };
    static FRStr GetLabel(unsigned index);
};

// Button places (OSBPosition): 0 "Default" .. 5 "Special1Default".
class FROSBPosList {
public:
    static constexpr unsigned kCount = 6;
    static FRStr GetLabel(unsigned index);
};

// Table modes: "Invalid" (-1), "Normal" (0), "AutoPlay" (1): a label's
// position minus one is its value.
class FRTableModeList {
public:
    static constexpr unsigned kCount = 3;
    static FRStr GetLabel(unsigned index);
};

class OnScreenButtons : public FRTarget {
    FR_NODE(OnScreenButtons, FRTarget);

    // Once the object is initialised, "State" passes the object's whole
    // state to the host; "Enabled" and the textures pass the new value with
    // the rest as the host holds it for this button kind. "Type" and
    // "Position" only store.
    void SetState(const bool& value);
    void SetEnabled(const bool& value);
    void SetTexture(const FRStr& value);
    void SetDisabledTexture(const FRStr& value);
    bool* GetState() { return &State; }
    bool* GetEnabled() { return &Enabled; }
    FRStr* GetTexture() { return &Texture; }
    FRStr* GetDisabledTexture() { return &DisabledTexture; }

    // Remembers "Enabled" and the textures as the reset values.
    void Initialize() override;
    // Restores them without passing them on, then switches the button off.
    void Reset() override;

    void OnOn() { SetState(true); }
    void OnOff() { SetState(false); }
    void OnSet(const bool& value) { SetState(value); }
    // Fires "State" with the host's state of this button kind.
    void OnGet();
    void OnEnable() { SetEnabled(true); }
    void OnDisable() { SetEnabled(false); }
    void OnSetEnabled(const bool& value) { SetEnabled(value); }
    void OnSetTexture(const FRStr& value) { SetTexture(value); }
    void OnSetDisabledTexture(const FRStr& value) { SetDisabledTexture(value); }

    bool State = false;
    bool Enabled = true;
    Qv::s64 Type = FROSBList::kLaunch;
    Qv::s64 Position = 0;
    FRStr Texture;
    FRStr DisabledTexture;
    bool resetEnabled = true;
    FRStr resetTexture;
    FRStr resetDisabledTexture;

    static inline int s_State = -1;
    static inline int s_Enabled = -1;
    static inline int s_Pressed = -1;

private:
    // The host's state of this button kind with one value replaced.
    void PassHostState(const bool* enabled, const FRStr* texture, const FRStr* disabledTexture);
    bool IsInitialized() const { return (m_PhaseFlags & kPhaseInitialized) != 0; }
};

class TableModeChecker : public FRTarget {
    FR_NODE(TableModeChecker, FRTarget);

    // Fires "result": whether "ModeToCheck" is the host's table mode.
    void Oncheck();

    Qv::s64 ModeToCheck = -1;
    static inline int s_result = -1;
};

// "SysEvent": "trigger" sends the event named by "type" to the HUD's
// on-screen buttons: "launchbutton_start" shows the launch button,
// "launchbutton_stop" hides it; any other name does nothing.
class SysEvent : public FRTarget {
    FR_NODE(SysEvent, FRTarget);

    void Settype(const FRStr& value) { type.Set(value.GetText(), value.GetLength()); }
    FRStr* Gettype() { return &type; }
    void SlotHandlertrigger() { Ontrigger(); }
    void Ontrigger();
    virtual void OnInitialize() {}

    FRStr type;
};
