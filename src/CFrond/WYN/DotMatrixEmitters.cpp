/*
 * Turns logic signals into display events on a layer, with a text. An emission first checks
 * whether the layer is occupied, then either shows the event by name or forwards it. The emitters
 * keep their text in data, which slots may overwrite; Initialize remembers the starting text and
 * Reset brings it back, so Initialize has to run before the first Reset. The scoring forwarder
 * keeps no text and derives it from its points each time.
 */
#include "CFrond/WYN/DotMatrixEmitters.h"

#include "CFrond/Common/FRBlockAllocator.h"
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/DotMatrixLayer.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "base/embeddedstring.h"
#include "base/format.h"

namespace {

// Whether the emitter's options make the emission give way to what the
// layer shows.
bool GivesWay(const DMInterface& layer, bool onlyIfNoAnim, bool onlyIfNoMessage)
{
    // Each option looks at its own list only: with onlyIfNoAnim alone, a layer that holds just
    // messages does not make the emission give way. With both options off the result is always
    // false.
    return (onlyIfNoAnim && layer.Anims.getCount() > 0) || (onlyIfNoMessage && layer.Messages.getCount() > 0);
}

// The event on the layer by its name, as a top event or not.
void EmitByName(DMInterface& layer, Event& event, bool top, const FRUcs2& text)
{
    if (top)
        layer.TopEvent(event.GetName(), text);
    else
        layer.CallEvent(event.GetName(), text);
}

} // namespace

// ---------------------------------------------------------------- EventEmiter

void EventEmiter::Emit()
{
    if (!key || !DMI)
        return;
    // The layer's calls may change data: they get a copy.
    const FRUcs2 text = data;
    // Giving way is tested first, so topEvent has no effect on an emission that is forwarded.
    if (GivesWay(*DMI, only_if_no_other_anim, only_if_no_other_message))
        DMI->ForwardEvent(key, text);
    else
        EmitByName(*DMI, *key, topEvent, text);
}

void EventEmiter::Initialize()
{
    FRSuper::Initialize();
    // Taken after the base's Initialize and before any slot changes data, this copy is what Reset
    // restores.
    initialData = data;
}

void EventEmiter::Reset()
{
    FRSuper::Reset();
    data = initialData;
}

// The text stays in data after the emission, so a later plain "emit" shows it again until setData,
// another emitWithData or a reset replaces it.
void EventEmiter::OnemitWithData(const FRUcs2& text)
{
    data = text;
    Emit();
}

void EventEmiter::OnclearDMI()
{
    if (DMI)
        DMI->Clear();
}

FR_NODE_BEGIN(EventEmiter, "EventEmiter")
    FR_PROP(key, FRObjectPVPEvent, nullptr, 0);
    FR_PROP(topEvent, FRBoolPVP, false, 0);
    FR_PROP(only_if_no_other_message, FRBoolPVP, false, 0);
    FR_PROP(only_if_no_other_anim, FRBoolPVP, false, 0);
    FR_PROP(data, FRUcs2PVP, FRKeepDefault(), 2);
    FR_PROP(DMI, FRObjectPVPDMInterface, nullptr, 0);
    FR_SLOT("emit", Onemit);
    FR_SLOT("emitWithData", OnemitWithData);
    FR_SLOT("setData", OnsetData);
    FR_SLOT("clearDMI", OnclearDMI);
FR_NODE_END()

// ---------------------------------------------------------------- EventEmiterInterface

void EventEmiterInterface::Onemit()
{
    // Without an emitter the slot does nothing. The emitter applies its own event, layer and
    // options.
    if (emitter)
        emitter->Emit();
}

void EventEmiterInterface::OnemitWithData(const FRUcs2& text)
{
    if (emitter)
        emitter->OnemitWithData(text);
}

void EventEmiterInterface::OnsetData(const FRUcs2& text)
{
    if (emitter)
        emitter->OnsetData(text);
}

void EventEmiterInterface::OnclearDMI()
{
    if (emitter)
        emitter->OnclearDMI();
}

FR_NODE_BEGIN(EventEmiterInterface, "EventEmiterInterface")
    FR_PROP(key, FRObjectPVPEvent, nullptr, 2);
    FR_PROP(emitter, FRObjectPVPEventEmiter, nullptr, 2);
    FR_SLOT("emit", Onemit);
    FR_SLOT("emitWithData", OnemitWithData);
    FR_SLOT("setData", OnsetData);
    FR_SLOT("clearDMI", OnclearDMI);
FR_NODE_END()

// ---------------------------------------------------------------- EventEmiterNG

void EventEmiterNG::Onemit()
{
    if (!DMI)
        return;
    const FRUcs2 text = data;
    // Decided before the loop, because the first event may itself put an animation or message on
    // the layer and would then make the following ones give way.
    const bool forward = GivesWay(*DMI, only_if_no_other_anim, only_if_no_other_message);
    // Limits the member count to the four entries of key_, so the loop cannot read past the array.
    const int count = GetMemberCount() < kMaxKeys ? GetMemberCount() : kMaxKeys;
    for (int i = 0; i < count; ++i) {
        Event* event = key_[i];
        // An empty key is skipped but keeps its index: if key_00 is empty, the event in key_01 is
        // still not a top event.
        if (!event)
            continue;
        if (forward)
            DMI->ForwardEvent(event, text);
        else
            EmitByName(*DMI, *event, i == 0 && topEvent, text);
    }
}

// Stores the text first, since Onemit reads it from data; like the single emitter, it keeps the
// text for later emissions.
void EventEmiterNG::OnemitWithData(const FRUcs2& text)
{
    data = text;
    Onemit();
}

void EventEmiterNG::OnclearDMI()
{
    if (DMI)
        DMI->Clear();
}

void EventEmiterNG::Initialize()
{
    FRSuper::Initialize();
    initialData = data;
}

void EventEmiterNG::Reset()
{
    FRSuper::Reset();
    data = initialData;
}

FR_NODE_BEGIN(EventEmiterNG, "EventEmiterNG")
    desc.SetMultiSizes(1, 2, 3, 4);
    FR_PROP(topEvent, FRBoolPVP, false, 2);
    FR_PROP(only_if_no_other_message, FRBoolPVP, false, 2);
    FR_PROP(only_if_no_other_anim, FRBoolPVP, false, 2);
    FR_PROP(data, FRUcs2PVP, FRKeepDefault(), 2);
    FR_PROP(DMI, FRObjectPVPDMInterface, nullptr, 2);
    {
        // "key_00" .. "key_03": the member index with two digits.
        static FRObjectPVPEvent keys;
        // One static provider serves all four keys. The property descriptors keep its address, so
        // it has to outlive this block.
        keys.SetDefaultValue(nullptr);
        for (int i = 0; i < kMaxKeys; ++i) {
            Qv::EmbeddedString<16> name;
            // Index 2 gives "key_02"; the sixteen-character buffer has ample room.
            name.format("key_%n", Qv::fs32(i, 2, Qv::FormatPad::zero));
            // The name buffer ends with each pass of the loop, so the descriptor gets a string
            // from the global allocator instead.
            const FRStr stored =
                FRBlockAllocator::GetGlobalAllocator().Allocate(name.chars(), static_cast<unsigned>(name.length()));
            // The same two thunks serve every key; the index bound to the setter and getter
            // selects the entry of key_.
            desc.m_Properties.add(FRPropertyDesc(desc.m_Properties.getCount(), FRStr::Ref("key_"), i, stored,
                                                 FRSetter(&FRArraySetThunk<EventEmiterNG, &EventEmiterNG::key_, 0>,
                                                          static_cast<unsigned>(i)),
                                                 FRGetter(&FRArrayGetThunk<EventEmiterNG, &EventEmiterNG::key_, 0>,
                                                          static_cast<unsigned>(i)),
                                                 &keys, 2, 0, FRTargetDesc::kAllVersions));
        }
        // A limit of 0 means none is set yet. Limits of 0 or 6 become 4, while a limit of 3 stays.
        if (desc.m_MemberLimit == 0 || kMaxKeys < desc.m_MemberLimit)
            desc.m_MemberLimit = kMaxKeys;
    }
    FR_SLOT("emit", Onemit);
    FR_SLOT("emitWithData", OnemitWithData);
    FR_SLOT("setData", OnsetData);
    FR_SLOT("clearDMI", OnclearDMI);
FR_NODE_END()

// ---------------------------------------------------------------- ScoreingForwarder

void ScoreingForwarder::InitializeGeometry()
{
    FRSuper::InitializeGeometry();
    // Emptied first, so that each early return below leaves the points without a place. A negative
    // score goes on and may have a place, as only 0 is excluded.
    space = FRStr();
    if (scoreGeometry.IsEmpty() || score == 0 || IsBallPlace(scoreGeometry))
        return;
    // Stored before the lookup: a name the model lacks is logged but still handed to
    // AddEventScore.
    space = scoreGeometry;
    ElementHost* host = ElementHost::Of(m_Engine);
    if (!host || !host->FindTransformable(scoreGeometry.View()))
        LogElementProblem(*this, "the table model lacks the node of scoreGeometry; the points go without a place");
}

void ScoreingForwarder::Onemit_on_this(const DMI_AND_Data_Ref& ref)
{
    DMInterface* layer = ref.layer;
    if (!event || !layer)
        return;
    // The points are reported before the layer is examined, so they count whether the event is
    // shown or forwarded. An engine that is no table host skips this step, and the event still
    // goes out.
    if (DotMatrixHost* host = DotMatrixHost::Of(m_Engine))
        host->AddEventScore(score, space.View());
    const FRUcs2 text = DotMatrixScoreText(m_Engine, score);
    // Both lists must be empty for the event to be shown; a single waiting message is enough to
    // have it forwarded.
    if (layer->Anims.getCount() == 0 && layer->Messages.getCount() == 0)
        layer->CallEvent(event->GetName(), text);
    else
        layer->ForwardEvent(event, text);
}

FR_NODE_BEGIN(ScoreingForwarder, "ScoreingForwarder")
    FR_PROP(event, FRObjectPVPEvent, nullptr, 2);
    FR_PROP(score, FRInt64PVP, 100, 2);
    FR_PROP(scoreGeometry, FRGeometryPVPTable, "", 2);
    FR_SLOT("emit_on_this", Onemit_on_this, "DMI_AND_Data_Ref");
FR_NODE_END()
