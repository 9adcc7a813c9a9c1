#pragma once
// Routers of the display's payloads: the typed members of the flow
// families for payloads that are not plain values (the events' outcome
// payload DMI_AND_Data_Ref, and the render-driven layers' payload). One
// template per family serves every such payload; the selection rules are
// the flow bases' own (Case, StateCaseBase, StateDiverterBase,
// StateSwitchBase, CircularRandomSwitchBase). Each payload names its
// router types and output counts in a DMRouterTraits specialisation.
//
//   cast       "cast" (payload), "signal" (void): any outcome as a trigger.
//   replicator "input"; Signal1.. in order, each with one copy of the
//              payload taken at the call (unconnected ones skipped).
//   case       "input", "case1".. (void); Signal(Case + 1).
//   state case "input"; the state limited to the member count picks
//              Signal1..; "outOfRange" with the range check.
//   state diverter / state switch: "input"; Signal1.. or "Else".
//   game-mode switch: "input"; "running" or "notRunning" by the owner.
//   circular random switch: "input"; a connected Signal drawn at random.
//   report box "Report"; reporter "report" fires its box's "Report".
//
// Routers pass the payload on by reference and change neither the layer
// nor the text. A game-mode switch without its owner and a reporter
// without its box do nothing.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRResource.h"
#include "CFrond/Common/Flow/Case.h"
#include "CFrond/Common/Flow/CircularRandomSwitch.h"
#include "CFrond/Common/Flow/StateRouters.h"
#include "CFrond/WYN/DotMatrixEvent.h"

// The router type names and output counts of a payload.
template<class P>
struct DMRouterTraits;

template<>
struct DMRouterTraits<DMI_AND_Data_Ref> {
    static constexpr const char* kType = "DMI_AND_Data_Ref";
    static constexpr const char* kCast = "Cast_DMI_AND_Data_Ref_VOID";
    static constexpr const char* kReplicator = "ReplicatorDMI_AND_Data_Ref";
    static constexpr const char* kCase = "CaseDMI_AND_Data_Ref";
    static constexpr const char* kStateCase = "StateCaseDMI_AND_Data_Ref";
    static constexpr const char* kStateDiverter = "StateDiverterDMI_AND_Data_Ref";
    static constexpr const char* kStateSwitch = "StateSwitchDMI_AND_Data_Ref";
    static constexpr const char* kGameModeSwitch = "GameModeSwitchDMI_AND_Data_Ref";
    static constexpr const char* kCircularRandomSwitch = "CircularRandomSwitchDMI_AND_DataRef";
    static constexpr const char* kReportBox = "ReportBoxDMI_AND_Data_Ref";
    static constexpr const char* kReporter = "ReporterDMI_AND_Data_Ref";
    static constexpr const char* kReportBoxDefinition = "ObjectSelector(ReportBoxDMI_AND_Data_Ref,True)";
    enum { kReplicatorOutputs = 32, kCaseOutputs = 8, kStateCaseOutputs = 8 };

    // The replicator's copy: the same layer, the text's own copy.
    static void Copy(DMI_AND_Data_Ref& to, const DMI_AND_Data_Ref& from)
    {
        to.layer = from.layer;
        to.text.Set(from.text.GetText(), from.text.GetLength());
    }
};

template<class P>
class DMCast : public FRTarget {
    FR_NODE(DMCast, FRTarget);
    static inline int s_signal = -1;
    void Oncast(const P&) { EmitSignal(s_signal); }
};

template<class P>
class DMReplicator : public FRTarget {
    FR_NODE(DMReplicator, FRTarget);
    static inline int s_Signal = -1;
    void Oninput(const P& value);
};

template<class P>
class DMCase : public CaseBase {
    FR_NODE(DMCase, CaseBase);
    static inline int s_Signal = -1;
    void Oninput(const P& value);
    // "case<number>": the current case becomes number - 1.
    void Oncases(int number) { Case = number - 1; }
};

template<class P>
class DMStateCase : public StateCaseBase {
    FR_NODE(DMStateCase, StateCaseBase);
    static inline int s_Signal = -1;
    void Oninput(const P& value) { HandleInput(value); }
    void CallSignalSignals(int n, void* value) override;
};

template<class P>
class DMStateDiverter : public StateDiverterBase {
    FR_NODE(DMStateDiverter, StateDiverterBase);
    static inline int s_Else = -1;
    static inline int s_Signal = -1;
    void Oninput(const P& value) { HandleInput(const_cast<P*>(&value)); }
    void CallSignalSignals(int index, void* value) override;
    void CallElseSignal(void* value) override { EmitPayload(s_Else, value); }
};

template<class P>
class DMStateSwitch : public StateSwitchBase {
    FR_NODE(DMStateSwitch, StateSwitchBase);
    static inline int s_Else = -1;
    static inline int s_Signal = -1;
    void Oninput(const P& value) { HandleInput(const_cast<P*>(&value)); }
    void CallSignal(int index, void* value) override;
    void CallElse(void* value) override { EmitPayload(s_Else, value); }
};

template<class P>
class DMGameModeSwitch : public FRTarget {
    FR_NODE(DMGameModeSwitch, FRTarget);
    static inline int s_running = -1;
    static inline int s_notRunning = -1;
    void Initialize() override {}
    void Oninput(const P& value);
    FRResourceOwnerBase* resource_owner = nullptr;
};

template<class P>
class DMCircularRandomSwitch : public CircularRandomSwitchBase {
    FR_NODE(DMCircularRandomSwitch, CircularRandomSwitchBase);
    static inline int s_Signal = -1;
    void Oninput(const P& value) { HandleInput(const_cast<P*>(&value)); }
    void CallSignal(int index, void* value) override;
};

template<class P>
class DMReportBox : public FRTarget {
    FR_NODE(DMReportBox, FRTarget);
    static inline int s_Report = -1;
};

// References to a report box of the payload.
template<class P>
class DMReportBoxPVP : public FRObjectPVP<DMReportBox<P>*> {
public:
    FRStr GetDefinition(int) override { return FRStr::Ref(DMRouterTraits<P>::kReportBoxDefinition); }
    FRStr GetSignature() override { return FRStr::Ref(DMRouterTraits<P>::kReportBox); }
};

template<class P>
class DMReporter : public FRTarget {
    FR_NODE(DMReporter, FRTarget);
    void Initialize() override {}
    void Onreport(const P& value);
    DMReportBox<P>* ReportBox = nullptr;
};

typedef DMReplicator<DMI_AND_Data_Ref> ReplicatorDMI_AND_Data_Ref;
typedef DMCase<DMI_AND_Data_Ref> CaseDMI_AND_Data_Ref;
typedef DMReportBox<DMI_AND_Data_Ref> ReportBoxDMI_AND_Data_Ref;
