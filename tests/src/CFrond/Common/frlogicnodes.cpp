/*
 * Ties the members of three test node types to the property, slot and signal names by which nodes
 * are addressed from outside. The holder carries scalars, typed and untyped references, lists and
 * maps, and its one slot leads to its one signal.
 */
#include "frlogicnodes.h"

#include "CFrond/Common/FRDeclare.h"

namespace frlogic {

FR_NODE_BEGIN(TstLfLamp, "TstLfLamp")
    FR_PROP(Brightness, FRInt64PVP, 0, 2);
    FR_PROP(On, FRBoolPVP, false, 2);
    FR_SIGNAL(s_changed, "changed", "Qv::s64");
FR_NODE_END()

FR_NODE_BEGIN(TstLfBlinker, "TstLfBlinker")
    FR_PROP(Period, FRFloatPVP, 1.0f, 2);
FR_NODE_END()

FR_NODE_BEGIN(TstLfHolder, "TstLfHolder")
    FR_PROP(Any, FRObjectPVPFRTarget, nullptr, 2);
    FR_PROP(Lamp, FRObjectPVPTstLfLamp, nullptr, 2);
    FR_PROP(Lamps, FRTargetArrayPVP, FRKeepDefault(), 2);
    FR_PROP(LampList, TstLfLampArrayPVP, FRKeepDefault(), 2);
    FR_PROP(Numbers, FRInt64ArrayPVP, FRKeepDefault(), 2);
    FR_PROP(Ints, FRIntArrayPVP, FRKeepDefault(), 2);
    FR_PROP(Ratios, FRFloatArrayPVP, FRKeepDefault(), 2);
    FR_PROP(Scores, FRStrIntMapPVP, FRKeepDefault(), 2);
    FR_PROP(Targets, TstLfTargetMapPVP, FRKeepDefault(), 2);
    FR_PROP(Speed, FRFloatPVP, 0.0f, 2);
    FR_PROP(Label, FRUcs2PVP, "", 2);
    // Tag and Note declare non-empty defaults, although the class gives their members no initial
    // text.
    FR_PROP(Tag, FRStringPVP, "tag", 2);
    FR_PROP(Note, FRStringPVP, "note", 2);
    FR_PROP(Count, FRInt64PVP, 0, 2);
    FR_PROP(Enabled, FRBoolPVP, false, 2);
    // Oninput stores Count before it emits s_out, so a receiver that reads Count during the signal
    // already sees the new value.
    FR_SLOT("input", Oninput);
    FR_SIGNAL(s_out, "out", "Qv::s64");
FR_NODE_END()

} // namespace frlogic
