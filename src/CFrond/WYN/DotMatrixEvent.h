#pragma once
// Dot-matrix events: what the table logic asks a classic layer to show.
//
// Event ("Event") names a message template, an animation, a sound, a light
// controller and points to score, with the signals that report what became
// of it. It does nothing by itself: a classic layer (DMInterface,
// DotMatrixLayer.h) shows it or forwards it and reports every end of what it
// started back to it. Events register under their object name in the
// table's event map (DotMatrixHost::AddEvent) when initialised; a layer
// finds them there by name. The slot "emit_on_this" emits the event on the
// layer of the payload with the payload's text, which chains events.
//
// Every outcome signal but "eventSkipped" carries a DMI_AND_Data_Ref: the
// layer that reports and the event's text (the text it was emitted with, or
// the formatted score when that was empty and the event scored).
//
// Table data never stops the table: a scoreGeometry that the model lacks
// (with a positive score) is logged once and the event scores without a
// place; "BALL" in any case means no place.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"

class DMInterface;
class DMInterfaceBase;
class DotmatrixAnimation;
class DotmatrixMessageClip;
class FRLightControllerBase;
class MessageBase;
class SampleBase;

// "BALL" with the letters a-z taken as capitals: a score place that means
// no place.
bool IsBallPlace(const FRStr& name);
// Points as a display text: digit groups and whole millions as words; a
// penalty reads as its amount after a minus sign.
FRUcs2 DotMatrixScoreText(FREngine* engine, Qv::s64 points);

// The payload of the event signals ("DMI_AND_Data_Ref"): the classic layer
// the event ran on (not owned) and a copy of the event's text.
struct DMI_AND_Data_Ref {
    DMInterface* layer = nullptr;
    FRUcs2 text;
};

class Event : public FRTarget {
    FR_NODE(Event, FRTarget);

    // A positive score with a scoreGeometry: "BALL" in any case empties it;
    // any other name is looked up in the table model, and a name the model
    // lacks is logged (the event then scores without a place).
    void InitializeGeometry() override;
    // Enters the event into the table's event map under its name.
    void Initialize() override;

    // "emit_on_this": the payload's layer runs CallEvent with this event's
    // name and the payload's text. Nothing without a layer.
    void Onemit_on_this(const DMI_AND_Data_Ref& ref);

    // Whether the outcome signal has a connection.
    bool IsConnected(int signalIndex) const { return GetConnectionEntry(unsigned(signalIndex)) != kUnconnected; }
    // Fires an outcome signal with the layer and the text.
    void Report(int signalIndex, DMInterface* layer, const FRUcs2& text);

    DMInterfaceBase* target = nullptr;
    bool OnlyShowIfAvailable = true;
    DotmatrixMessageClip* messageClip = nullptr;
    bool alwaysPlaySound = false;
    bool disableForward = false;
    bool endReport_Only_NaturalDeath = false;
    MessageBase* msg = nullptr;
    FRLightControllerBase* lamp = nullptr;
    DotmatrixAnimation* animation = nullptr;
    SampleBase* sound = nullptr;
    Qv::s64 score = 0;
    FRStr scoreGeometry;

    static inline int s_eventSkipped = -1;
    static inline int s_emitted = -1;
    static inline int s_anim_end = -1;
    static inline int s_msg_end = -1;
    static inline int s_anim_cleared = -1;
    static inline int s_msg_cleared = -1;
    static inline int s_last_message_end = -1;
};

// References to an event.
FR_OBJECT_PVP(FRObjectPVPEvent, Event, "Event");

// An event and the text it was emitted with: the unit of a classic layer's
// queue and end reports. An entry without event reports nothing.
struct DMIEventEntry {
    Event* event = nullptr;
    FRUcs2 text;

    DMIEventEntry() = default;
    DMIEventEntry(Event* e, const FRUcs2& t) : event(e), text(t) {}
    // Both without event, or both with events of the same name; and equal
    // texts.
    bool operator==(const DMIEventEntry& other) const;
};

// "DMIEventEntry": stored as the event's index (0xFFFF for none) and the
// text; printed "{name,text}", "None" for the entry without event and text;
// any text parses to that empty entry.
class FRDMIEventEntryPVP : public FRPropertyValueProvider<DMIEventEntry> {
public:
    FR_PVP_OVERLOADS(FRPropertyValueProvider<DMIEventEntry>);

    FRStr GetDefinition(int) override { return FRStr::Ref("DMIEventEntry"); }
    FRStr GetSignature() override { return FRStr::Ref("DMIEventEntry"); }
    FRStr ToStringInternal(FREngine* engine, const DMIEventEntry& value) override;
    DMIEventEntry ParseValueInternal(FREngine* engine, const Qv::PureString& text) override;
    void SaveValue(DataBufferIOHandler& handler, const DMIEventEntry& value, unsigned version) override;
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, DMIEventEntry& value, unsigned version) override;
    bool CheckValue(FREngine* engine, DataBufferIOHandler& handler, unsigned version) override;
    // 0 when equal; else the order of the events' names.
    int Compare(const DMIEventEntry& a, const DMIEventEntry& b) override;
};
