#pragma once
// Nodes that route a focus value (the page that should take the focus) on
// its way between the menu's pages, so a logic file can build its menu
// tree with branches:
//   "CaseFOCUS"               "input" leaves through "Signal<case + 1>";
//                             "case1".. and "case" choose. The plain type
//                             has 8 members, "CaseFOCUS2" .. "CaseFOCUS32"
//                             as many as their size
//   "VersionCheckerNG_Focus"  "getPlatform" leaves through the signal named
//                             after the running platform only
//   "Cast_Focus_VOID"         "cast" fires "signal" without the value
//   "GUIDebugGate"            "focus" goes nowhere ("send" never fires)
//   "ReplicatorFocus"         "input" leaves through "Signal1".."Signal32"
//                             in order, each with a copy
#include "CFrond/Common/FRReplicator.h"
#include "CFrond/Common/Flow/Case.h"
#include "CFrond/WYN/VersionCheckers.h"

class GUIParent;

class CaseFOCUS : public CaseBase {
    FR_NODE(CaseFOCUS, CaseBase);

    // Signals and case slots for the largest size; a plain "CaseFOCUS" has
    // kPlainMembers members.
    enum { kOutputs = 32, kPlainMembers = 8 };
    // The index of "Signal1".
    static inline int s_Signal = -1;

    void Oninput(GUIParent* const& focus)
    {
        if (Case >= 0 && Case < kOutputs)
            EmitPayload(s_Signal + Case, const_cast<GUIParent**>(&focus));
    }
    // "case<number>": the current case becomes number - 1.
    void Oncases(int number) { Case = number - 1; }
};

class VersionCheckerNG_Focus : public VersionCheckerBase {
    FR_NODE(VersionCheckerNG_Focus, VersionCheckerBase);

    void TriggerSignal(int signalIndex, void* value) override { EmitPayload(signalIndex, value); }
    void OngetPlatform(GUIParent* const& focus) { HandleInput(const_cast<GUIParent**>(&focus)); }
};

class Cast_Focus_VOID : public FRTarget {
    FR_NODE(Cast_Focus_VOID, FRTarget);

    static inline int s_signal = -1;

    void Oncast(GUIParent* const&) { EmitSignal(s_signal); }
};

class GUIDebugGate : public FRTarget {
    FR_NODE(GUIDebugGate, FRTarget);

    static inline int s_send = -1;

    void Onfocus(GUIParent* const&) {}
};

typedef Replicator<GUIParent*> ReplicatorFocus;
