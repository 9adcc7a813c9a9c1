#pragma once
// The logic's ways of putting display events on a classic layer.
//
// EventEmiter ("EventEmiter") names one event and one layer: "emit" shows
// the event there with the emitter's text (as a top event with topEvent),
// or forwards it (not shown, its end reports at once) while the layer has
// animations (only_if_no_other_anim) or messages
// (only_if_no_other_message). Emitting goes by the event's name, so the
// event goes to its own target layer when it has one; forwarding acts on
// the named layer. The text ("data") is saved with the table state and
// comes back to its logic-file value at a reset. EventEmiterInterface
// passes its slots on to an emitter. EventEmiterNG ("EventEmiterNG", sizes
// 1 to 4) emits one to four events in order with one text; only the first
// can be a top event, and the forward decision is taken once for all.
//
// ScoreingForwarder ("ScoreingForwarder") scores its points at a place of
// the table and emits its event, with the points as text, on the layer that
// its "emit_on_this" payload names: shown when the layer is empty, else
// forwarded. The payload's own text is not used.
//
// An emitter without its event or layer, a forwarder without its event or a
// payload without a layer does nothing.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"
#include "CFrond/WYN/DotMatrixEvent.h"

class EventEmiter : public FRTarget {
    FR_NODE(EventEmiter, FRTarget);

    // The forward rules, then TopEvent or CallEvent by the event's name.
    void Emit();
    void Initialize() override;
    void Reset() override;

    void Onemit() { Emit(); }
    void OnemitWithData(const FRUcs2& text);
    void OnsetData(const FRUcs2& text) { data = text; }
    void OnclearDMI();

    Event* key = nullptr;
    bool topEvent = false;
    bool only_if_no_other_message = false;
    bool only_if_no_other_anim = false;
    FRUcs2 data;
    DMInterface* DMI = nullptr;
    FRUcs2 initialData;
};

FR_OBJECT_PVP(FRObjectPVPEventEmiter, EventEmiter, "EventEmiter");

class EventEmiterInterface : public FRTarget {
    FR_NODE(EventEmiterInterface, FRTarget);

    void Initialize() override {}

    void Onemit();
    void OnemitWithData(const FRUcs2& text);
    void OnsetData(const FRUcs2& text);
    void OnclearDMI();

    Event* key = nullptr;
    EventEmiter* emitter = nullptr;
};

class EventEmiterNG : public FRTarget {
    FR_NODE(EventEmiterNG, FRTarget);

    enum { kMaxKeys = 4 };

    void Onemit();
    void OnemitWithData(const FRUcs2& text);
    void OnsetData(const FRUcs2& text) { data = text; }
    void OnclearDMI();
    void Initialize() override;
    void Reset() override;

    bool topEvent = false;
    bool only_if_no_other_message = false;
    bool only_if_no_other_anim = false;
    FRUcs2 data;
    DMInterface* DMI = nullptr;
    Event* key_[kMaxKeys] = {};
    FRUcs2 initialData;
};

class ScoreingForwarder : public FRTarget {
    FR_NODE(ScoreingForwarder, FRTarget);

    // A non-zero score with a place: "BALL" in any case means none; a name
    // the model lacks is logged (the points then go without a place).
    void InitializeGeometry() override;
    void Onemit_on_this(const DMI_AND_Data_Ref& ref);

    Event* event = nullptr;
    Qv::s64 score = 100;
    FRStr scoreGeometry;
    // The place the points go to: the model's space of this name, none when
    // empty.
    FRStr space;
};
