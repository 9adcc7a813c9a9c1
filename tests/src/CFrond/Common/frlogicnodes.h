#pragma once
// Node classes of the logic-file and reference-provider tests. Type names
// start with "Tst" so they never meet real node types.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"

namespace frlogic {

// A lamp: "Brightness" and "On"; "changed" fires the brightness it is told.
class TstLfLamp : public FRTarget {
    FR_NODE(TstLfLamp, FRTarget);
    Qv::s64 Brightness = 0;
    bool On = false;
    static inline int s_changed = -1;
    void emitChanged(Qv::s64 value) { EmitSignal(s_changed, value); }
};

// A kind of lamp: references typed with TstLfLamp accept it.
class TstLfBlinker : public TstLfLamp {
    FR_NODE(TstLfBlinker, TstLfLamp);
    float Period = 1.0f;
};

FR_OBJECT_PVP(FRObjectPVPTstLfLamp, TstLfLamp, "TstLfLamp");
typedef FRArrayPVP<TstLfLamp*, FRObjectPVPTstLfLamp> TstLfLampArrayPVP;
typedef FRMapPVP<FRStr, FRTarget*, FRStringPVP, FRObjectPVPFRTarget> TstLfTargetMapPVP;

// Every kind of value the loaders handle. "input" stores the value in Count
// and passes it on through "out".
class TstLfHolder : public FRTarget {
    FR_NODE(TstLfHolder, FRTarget);
    FRTarget* Any = nullptr;
    TstLfLamp* Lamp = nullptr;
    Qv::DynamicArray<FRTarget*> Lamps;
    Qv::DynamicArray<TstLfLamp*> LampList;
    Qv::DynamicArray<Qv::s64> Numbers;
    Qv::DynamicArray<int> Ints;
    Qv::DynamicArray<float> Ratios;
    FRMap<FRStr, int> Scores;
    FRMap<FRStr, FRTarget*> Targets;
    float Speed = 0.0f;
    FRUcs2 Label;
    FRStr Tag;
    FRStr Note;
    Qv::s64 Count = 0;
    bool Enabled = false;
    static inline int s_out = -1;
    void Oninput(const Qv::s64& value)
    {
        Count = value;
        EmitSignal(s_out, value);
    }
};

} // namespace frlogic
