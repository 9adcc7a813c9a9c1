/*
 * Registers the probe, sound and lamp as node types that a text logic file can create by name, and
 * names the probe's slots and its "then" signal for connections. All three report through record,
 * which stamps each entry with the current probe frame.
 */
#include "dmdlayertable.h"

#include "CFrond/Common/FRDeclare.h"

FR_NODE_BEGIN(EventProbe, "EventProbe")
    FR_PROP(relayOn, FRStringPVP, "", 0);
    FR_SLOT("eventSkipped", OneventSkipped);
    FR_SLOT("finished", Onfinished);
    FR_SLOT("emitted", Onemitted, "DMI_AND_Data_Ref");
    FR_SLOT("anim_end", Onanim_end, "DMI_AND_Data_Ref");
    FR_SLOT("msg_end", Onmsg_end, "DMI_AND_Data_Ref");
    FR_SLOT("anim_cleared", Onanim_cleared, "DMI_AND_Data_Ref");
    FR_SLOT("msg_cleared", Onmsg_cleared, "DMI_AND_Data_Ref");
    FR_SLOT("last_message_end", Onlast_message_end, "DMI_AND_Data_Ref");
    FR_SLOT("ref", Onref, "DMI_AND_Data_Ref");
    FR_SLOT("spoil", Onspoil, "DMI_AND_Data_Ref");
    FR_SIGNAL(s_then, "then", "DMI_AND_Data_Ref");
FR_NODE_END()
FR_NODE_BEGIN(TestSample, "TestSample")
FR_NODE_END()
FR_NODE_BEGIN(TestLamp, "TestLamp")
FR_NODE_END()

namespace dmdtest {

void record(const FRStr& node, const char* input, const std::string& value)
{
    // With no log installed, the signal is dropped.
    if (!zztest::LogicProbe::log)
        return;
    std::string name(node.GetText(), node.GetLength());
    // "pLayer" is logged as "Layer"; a lone "p" keeps its name.
    if (name.size() > 1 && name[0] == 'p')
        name.erase(0, 1);
    zztest::LogicProbe::log->record(name, input, value, zztest::LogicProbe::frame);
}

} // namespace dmdtest
