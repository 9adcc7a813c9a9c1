#pragma once
// The table logic's side of the online services: "OnlineConfig" reads one
// server parameter by name when the table initialises and hands it to the
// logic on request; "MetricEvent" and "MetricEventNG" send gameplay metric
// events. Both go through the play table (PlayTable::GetOnlineConfigValue,
// PlayTable::SendMetricEvent).
#include "CFrond/Common/FRTarget.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

// A server parameter's value as the logic reads it; Unknown stands for a
// missing parameter (or one of a type the logic cannot read).
struct OnlineConfigValue {
    enum Kind { Unknown = 0, Int = 1, Float = 2, Text = 3 };

    OnlineConfigValue() = default;
    explicit OnlineConfigValue(Qv::s64 value) : kind(Int), intValue(value) {}
    explicit OnlineConfigValue(float value) : kind(Float), floatValue(value) {}
    explicit OnlineConfigValue(const Qv::PureString& value) : kind(Text), text(value) {}

    Kind kind = Unknown;
    Qv::s64 intValue = 0;
    float floatValue = 0.0f;
    Qv::String text;
};

class OnlineConfig : public FRTarget {
    FR_NODE(OnlineConfig, FRTarget);

    // Fetches the parameter named by "TitleParameter" (nothing for an empty
    // name or without a play table).
    void Initialize() override;
    // "StringValue", "FloatValue" or "IntValue" with the cached value;
    // "Undefined" when there is none.
    void OnGet();
    void SetTitleParameter(const FRStr& value) { TitleParameter.Set(value.GetText(), value.GetLength()); }
    FRStr* GetTitleParameter() { return &TitleParameter; }

    FRStr TitleParameter;
    OnlineConfigValue value;

    static inline int s_Undefined = -1;
    static inline int s_IntValue = -1;
    static inline int s_FloatValue = -1;
    static inline int s_StringValue = -1;
};

// "MetricEvent": "Send" sends a metric event of category "FrondEvent" with
// "Name" and the text received.
class FRMetricEvent : public FRTarget {
    FR_NODE(FRMetricEvent, FRTarget);

    void OnSend(const FRUcs2& text);
    void SetEventName(const FRStr& v) { EventName.Set(v.GetText(), v.GetLength()); }
    FRStr* GetEventName() { return &EventName; }
    void SetName(const FRStr& v) { Name.Set(v.GetText(), v.GetLength()); }
    FRStr* GetName() { return &Name; }

    FRStr EventName;
    FRStr Name;
};

// The events a "MetricEventNG" sends: 0 "BallLaunch" .. 7 "Kickback"; the
// property's value is the label.
class WYNMetricEventList {
public:
    static constexpr unsigned kCount = 8;
    static FRStr GetLabel(unsigned index);
    static FRStr GetValue(unsigned index) { return GetLabel(index); }
    static FRStr GetSignature() { return FRStr::Ref("FRStr"); }
};

// "MetricEventNG": "Send" hands the object to the play table, which sends
// "EventName" with the four parameters.
class FRMetricEventV2 : public FRTarget {
    FR_NODE(FRMetricEventV2, FRTarget);

    void SlotHandlerSend();
    void SetEventName(const FRStr& v) { EventName.Set(v.GetText(), v.GetLength()); }
    FRStr* GetEventName() { return &EventName; }
    void SetParameter1(const FRStr& v) { Parameter1.Set(v.GetText(), v.GetLength()); }
    void SetParameter2(const FRStr& v) { Parameter2.Set(v.GetText(), v.GetLength()); }
    void SetParameter3(const FRStr& v) { Parameter3.Set(v.GetText(), v.GetLength()); }
    void SetParameter4(const FRStr& v) { Parameter4.Set(v.GetText(), v.GetLength()); }
    FRStr* GetParameter1() { return &Parameter1; }
    FRStr* GetParameter2() { return &Parameter2; }
    FRStr* GetParameter3() { return &Parameter3; }
    FRStr* GetParameter4() { return &Parameter4; }

    FRStr EventName;
    FRStr Parameter1;
    FRStr Parameter2;
    FRStr Parameter3;
    FRStr Parameter4;
};
