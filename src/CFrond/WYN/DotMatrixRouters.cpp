/*
 * Passes a payload on to numbered or named outputs as an untyped pointer, so each output's
 * registered type has to match what the router emits. Replicator, case, game-mode switch and
 * reporter pick their outputs here; in the other routers with numbered outputs HandleInput leads
 * to the overrides below, which turn an index into a signal. A family's signals are addressed as
 * its first id plus a zero-based index. The instances at the end cover, for each payload, just the
 * families its traits name.
 */
#include "CFrond/WYN/DotMatrixRouters.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/DotMatrixRenderLayer.h"

template<class P>
void DMReplicator<P>::Oninput(const P& value)
{
    // All outputs share this one copy. For the outcome payload, a receiver that changes the source
    // text does not affect what later outputs get; for PDMING only the pointer is copied, so they
    // all see the same live layer.
    P copy;
    DMRouterTraits<P>::Copy(copy, value);
    for (int i = 0; i < DMRouterTraits<P>::kReplicatorOutputs; ++i)
        EmitPayload(s_Signal + i, &copy);
}

template<class P>
void DMCase<P>::Oninput(const P& value)
{
    // Case is zero-based while the slots count from 1: "case3" stores 2 and picks the third
    // output. A Case of -1 or 8 emits nothing. The receiver gets the caller's own object, not a
    // copy; the cast only drops const for EmitPayload.
    if (Case >= 0 && Case < DMRouterTraits<P>::kCaseOutputs)
        EmitPayload(s_Signal + Case, const_cast<P*>(&value));
}

template<class P>
void DMStateCase<P>::CallSignalSignals(int n, void* value)
{
    // An index past the family would address an id that is not one of its outputs, so it is
    // dropped.
    if (n >= 0 && n < DMRouterTraits<P>::kStateCaseOutputs)
        EmitPayload(s_Signal + n, value);
}

template<class P>
void DMStateDiverter<P>::CallSignalSignals(int index, void* value)
{
    // Bounded by the same kMaxMembers that sizes the signal family below; "Else" has its own id
    // and does not pass through here.
    if (index >= 0 && index < kMaxMembers)
        EmitPayload(s_Signal + index, value);
}

template<class P>
void DMStateSwitch<P>::CallSignal(int index, void* value)
{
    if (index >= 0 && index < kMaxMembers)
        EmitPayload(s_Signal + index, value);
}

template<class P>
void DMGameModeSwitch<P>::Oninput(const P& value)
{
    // The owner is asked anew for each payload, so a change of mode takes effect with the next
    // input.
    if (resource_owner)
        EmitPayload(resource_owner->IsRunning() ? s_running : s_notRunning, const_cast<P*>(&value));
}

template<class P>
void DMCircularRandomSwitch<P>::CallSignal(int index, void* value)
{
    // The bound must stay equal to the size of the registered family, hence the shared
    // kMaxOutputs.
    if (index >= 0 && index < kMaxOutputs)
        EmitPayload(s_Signal + index, value);
}

template<class P>
void DMReporter<P>::Onreport(const P& value)
{
    // Emitted on the box, not on this node: whatever is connected to the box's "Report" receives
    // it, and many reporters can share one box.
    if (ReportBox)
        ReportBox->EmitPayload(DMReportBox<P>::s_Report, const_cast<P*>(&value));
}

FR_NODE_TEMPLATE_BEGIN((class P), DMCast, (P), DMRouterTraits<P>::kCast)
    FR_SLOT("cast", Oncast, DMRouterTraits<P>::kType);
    FR_SIGNAL(s_signal, "signal", "void");
FR_NODE_END()

FR_NODE_TEMPLATE_BEGIN((class P), DMReplicator, (P), DMRouterTraits<P>::kReplicator)
    FR_SLOT("input", Oninput, DMRouterTraits<P>::kType);
    // The count comes from the same trait as the loop in Oninput, so the loop covers exactly the
    // registered outputs.
    FR_SIGNAL_FAMILY(s_Signal, "Signal", DMRouterTraits<P>::kReplicatorOutputs, DMRouterTraits<P>::kType);
FR_NODE_END()

FR_NODE_TEMPLATE_BEGIN((class P), DMCase, (P), DMRouterTraits<P>::kCase)
    desc.SetMultiSizes(2, 4, 8, 16, 24, 32);
    FR_SLOT("input", Oninput, DMRouterTraits<P>::kType);
    // Slots and signals take the same count, so every case slot selects an output that exists.
    FR_SLOT_FAMILY("case", DMRouterTraits<P>::kCaseOutputs, Oncases);
    FR_SIGNAL_FAMILY(s_Signal, "Signal", DMRouterTraits<P>::kCaseOutputs, DMRouterTraits<P>::kType);
FR_NODE_END()

FR_NODE_TEMPLATE_BEGIN((class P), DMStateCase, (P), DMRouterTraits<P>::kStateCase)
    FR_SLOT("input", Oninput, DMRouterTraits<P>::kType);
    FR_SIGNAL_FAMILY(s_Signal, "Signal", DMRouterTraits<P>::kStateCaseOutputs, DMRouterTraits<P>::kType);
FR_NODE_END()

FR_NODE_TEMPLATE_BEGIN((class P), DMStateDiverter, (P), DMRouterTraits<P>::kStateDiverter)
    FR_SLOT("input", Oninput, DMRouterTraits<P>::kType);
    FR_SIGNAL(s_Else, "Else", DMRouterTraits<P>::kType);
    FR_SIGNAL_FAMILY(s_Signal, "Signal", kMaxMembers, DMRouterTraits<P>::kType);
FR_NODE_END()

FR_NODE_TEMPLATE_BEGIN((class P), DMStateSwitch, (P), DMRouterTraits<P>::kStateSwitch)
    FR_SLOT("input", Oninput, DMRouterTraits<P>::kType);
    FR_SIGNAL(s_Else, "Else", DMRouterTraits<P>::kType);
    FR_SIGNAL_FAMILY(s_Signal, "Signal", kMaxMembers, DMRouterTraits<P>::kType);
FR_NODE_END()

FR_NODE_TEMPLATE_BEGIN((class P), DMGameModeSwitch, (P), DMRouterTraits<P>::kGameModeSwitch)
    FR_PROP(resource_owner, FRResourceOwnerPVP, nullptr, 2);
    FR_SLOT("input", Oninput, DMRouterTraits<P>::kType);
    FR_SIGNAL(s_running, "running", DMRouterTraits<P>::kType);
    FR_SIGNAL(s_notRunning, "notRunning", DMRouterTraits<P>::kType);
FR_NODE_END()

FR_NODE_TEMPLATE_BEGIN((class P), DMCircularRandomSwitch, (P), DMRouterTraits<P>::kCircularRandomSwitch)
    desc.SetMultiSizes(2, 4, 8, 12, 16, 32);
    FR_SLOT("input", Oninput, DMRouterTraits<P>::kType);
    FR_SIGNAL_FAMILY(s_Signal, "Signal", kMaxOutputs, DMRouterTraits<P>::kType);
FR_NODE_END()

FR_NODE_TEMPLATE_BEGIN((class P), DMReportBox, (P), DMRouterTraits<P>::kReportBox)
    FR_SIGNAL(s_Report, "Report", DMRouterTraits<P>::kType);
FR_NODE_END()

FR_NODE_TEMPLATE_BEGIN((class P), DMReporter, (P), DMRouterTraits<P>::kReporter)
    FR_PROP(ReportBox, DMReportBoxPVP<P>, nullptr, 0);
    FR_SLOT("report", Onreport, DMRouterTraits<P>::kType);
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(DMCast, (DMI_AND_Data_Ref))
FR_NODE_TEMPLATE_INSTANCE(DMReplicator, (DMI_AND_Data_Ref))
FR_NODE_TEMPLATE_INSTANCE(DMCase, (DMI_AND_Data_Ref))
FR_NODE_TEMPLATE_INSTANCE(DMStateCase, (DMI_AND_Data_Ref))
FR_NODE_TEMPLATE_INSTANCE(DMStateDiverter, (DMI_AND_Data_Ref))
FR_NODE_TEMPLATE_INSTANCE(DMStateSwitch, (DMI_AND_Data_Ref))
FR_NODE_TEMPLATE_INSTANCE(DMGameModeSwitch, (DMI_AND_Data_Ref))
FR_NODE_TEMPLATE_INSTANCE(DMCircularRandomSwitch, (DMI_AND_Data_Ref))
FR_NODE_TEMPLATE_INSTANCE(DMReportBox, (DMI_AND_Data_Ref))
FR_NODE_TEMPLATE_INSTANCE(DMReporter, (DMI_AND_Data_Ref))

FR_NODE_TEMPLATE_INSTANCE(DMReplicator, (PDMING))
FR_NODE_TEMPLATE_INSTANCE(DMCase, (PDMING))
FR_NODE_TEMPLATE_INSTANCE(DMStateCase, (PDMING))
FR_NODE_TEMPLATE_INSTANCE(DMStateDiverter, (PDMING))
FR_NODE_TEMPLATE_INSTANCE(DMGameModeSwitch, (PDMING))
