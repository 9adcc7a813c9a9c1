/*
 * Connects table logic to the play table's online settings and metric events. OnlineConfig fetches
 * one setting when it is initialised and replays it on "Get" through the signal that matches its
 * kind. The two metric nodes work the other way and hand an event to the play table on "Send". All
 * of them reach it through PlayTableOf and skip the exchange when there is none.
 */
#include "CFrond/WYN/OnlineConfig.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREnumPVP.h"
#include "CFrond/WYN/WYN.h"
#include "play_table.h"

namespace {

// Gives null when the engine is not a table, so callers test the result.
PlayTable* PlayTableOf(FREngine* engine)
{
    const FRTable* host = dynamic_cast<const FRTable*>(engine);
    return host ? host->GetPlayTable() : nullptr;
}

typedef FREnumPVP<WYNMetricEventList, FRStr> WYNMetricEventPVP;

} // namespace

// --- OnlineConfig

FR_NODE_BEGIN(OnlineConfig, "OnlineConfig")
    desc.m_MinVersion = 19;
    FR_PROP_FN("TitleParameter", SetTitleParameter, GetTitleParameter, FRStringPVP, "", 2);
    FR_SLOT("Get", OnGet);
    FR_SIGNAL(s_Undefined, "Undefined", "void");
    FR_SIGNAL(s_IntValue, "IntValue", "Qv::s64");
    FR_SIGNAL(s_FloatValue, "FloatValue", "float");
    FR_SIGNAL(s_StringValue, "StringValue", "FRStr");
FR_NODE_END()

void OnlineConfig::Initialize()
{
    FRTarget::Initialize();
    // With no parameter name nothing is asked for and value stays as it was.
    if (TitleParameter.GetLength() == 0)
        return;
    // The setting is read here and not again in OnGet, so a later change online is not seen until
    // the next Initialize.
    if (PlayTable* table = PlayTableOf(m_Engine))
        value = table->GetOnlineConfigValue(TitleParameter.View());
}

void OnlineConfig::OnGet()
{
    // One signal fires per request; a kind not listed here counts as undefined.
    switch (value.kind) {
    case OnlineConfigValue::Text: {
        FRStr text;
        text.Set(value.text.chars(), static_cast<unsigned>(value.text.length()));
        EmitSignal(s_StringValue, text);
        break;
    }
    case OnlineConfigValue::Float:
        EmitSignal(s_FloatValue, value.floatValue);
        break;
    case OnlineConfigValue::Int:
        EmitSignal(s_IntValue, value.intValue);
        break;
    default:
        EmitSignal(s_Undefined);
        break;
    }
}

// --- MetricEvent

FR_NODE_BEGIN(FRMetricEvent, "MetricEvent")
    desc.m_MinVersion = 35;
    FR_PROP_FN("EventName", SetEventName, GetEventName, FRStringPVP, "FrondEvent", 3);
    FR_PROP_FN("Name", SetName, GetName, FRStringPVP, "", 2).Versions(37, FRTargetDesc::kAllVersions);
    FR_SLOT("Send", OnSend);
FR_NODE_END()

void FRMetricEvent::OnSend(const FRUcs2& text)
{
    FRStr value;
    value.Set(text.View());
    // The event goes out under Name, with the slot's text as its value.
    if (PlayTable* table = PlayTableOf(m_Engine))
        table->SendMetricEvent(Name.View(), value.View());
}

// --- MetricEventNG

FRStr WYNMetricEventList::GetLabel(unsigned index)
{
    static const char* const labels[kCount] = {"BallLaunch", "BallSave",     "BallOut",    "Tilt",
                                               "MissionStart", "MissionEnd", "Outlane", "Kickback"};
    return FRStr::Ref(index < kCount ? labels[index] : "");
}

FR_NODE_BEGIN(FRMetricEventV2, "MetricEventNG")
    desc.m_MinVersion = 37;
    FR_PROP_FN("EventName", SetEventName, GetEventName, WYNMetricEventPVP, FRStr::Ref("BallLaunch"), 0);
    FR_PROP_FN("Parameter1", SetParameter1, GetParameter1, FRStringPVP, "", 2);
    FR_PROP_FN("Parameter2", SetParameter2, GetParameter2, FRStringPVP, "", 2);
    FR_PROP_FN("Parameter3", SetParameter3, GetParameter3, FRStringPVP, "", 2);
    FR_PROP_FN("Parameter4", SetParameter4, GetParameter4, FRStringPVP, "", 2);
    FR_SLOT("Send", SlotHandlerSend);
FR_NODE_END()

void FRMetricEventV2::SlotHandlerSend()
{
    if (PlayTable* table = PlayTableOf(m_Engine))
        table->SendMetricEvent(this);
}
