/*
 * Defines the display event that the logic emits on a layer, and the saved form of an event paired
 * with its text. At start-up the event settles its scoring place and registers with the table host
 * by name. From then on emissions pass that name to the layer, and Report sends the outcome back
 * to the logic as a signal carrying layer and text. Entries are compared by event name and text,
 * and stored as the event reference followed by the text.
 */
#include "CFrond/WYN/DotMatrixEvent.h"

#include <string>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/Point2Str.h"
#include "CFrond/WYN/DotMatrix.h"
#include "CFrond/WYN/DotMatrixLayer.h"
#include "CFrond/WYN/DotMatrixMessage.h"
#include "CFrond/WYN/DotmatrixAnimation.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/Sound.h"
#include "CFrond/WYN/WYNLightController.h"

// Compares the whole name: "Ball" matches, "BALL_1" does not.
bool IsBallPlace(const FRStr& name)
{
    return name.View().equalsIgnoreCase(Qv::PureString("BALL"));
}

FRUcs2 DotMatrixScoreText(FREngine* engine, Qv::s64 points)
{
    if (points >= 0)
        return Point2Str(engine, static_cast<unsigned long long>(points), true);
    // Point2Str takes an unsigned amount, so the sign is added below. Subtracting from 0 in
    // unsigned arithmetic turns -250 into 250 and also works for the lowest 64-bit value, whose
    // positive counterpart does not fit the signed type.
    const FRUcs2 amount = Point2Str(engine, 0ull - static_cast<unsigned long long>(points), true);
    FRUcs2::Unit units[64];
    unsigned n = 0;
    units[n++] = '-';
    // The minus sign takes one of the 64 units, so at most 63 units of the amount are copied and a
    // longer text would be cut.
    for (unsigned i = 0; i < amount.GetLength() && n < 64; ++i)
        units[n++] = amount.GetText()[i];
    FRUcs2 text;
    text.Set(units, n);
    return text;
}

// ---------------------------------------------------------------- Event

void Event::InitializeGeometry()
{
    FRSuper::InitializeGeometry();
    // Only a positive score needs a place; for 0 or less, scoreGeometry keeps its text unexamined.
    if (score <= 0 || scoreGeometry.IsEmpty())
        return;
    if (IsBallPlace(scoreGeometry)) {
        // An empty name is how the event records that it scores without a place.
        scoreGeometry = FRStr();
        return;
    }
    ElementHost* host = ElementHost::Of(m_Engine);
    if (!host || !host->FindTransformable(scoreGeometry.View()))
        LogElementProblem(*this, "the table model lacks the node of scoreGeometry; the event scores without a place");
}

void Event::Initialize()
{
    FRSuper::Initialize();
    // An engine that is no table host has no event map, so the event is then not registered.
    if (DotMatrixHost* host = DotMatrixHost::Of(m_Engine))
        host->AddEvent(GetName(), this);
}

void Event::Onemit_on_this(const DMI_AND_Data_Ref& ref)
{
    if (!ref.layer)
        return;
    // The payload may belong to a report that the call changes.
    const FRUcs2 text = ref.text;
    ref.layer->CallEvent(GetName(), text);
}

// Sends layer and text as one payload, so signalIndex must name a signal declared with
// DMI_AND_Data_Ref; eventSkipped carries none and does not fit.
void Event::Report(int signalIndex, DMInterface* layer, const FRUcs2& text)
{
    DMI_AND_Data_Ref ref;
    ref.layer = layer;
    ref.text = text;
    EmitSignal(signalIndex, ref);
}

FR_NODE_BEGIN(Event, "Event")
    FR_PROP(target, FRObjectPVPDMInterfaceBase, nullptr, 0);
    FR_PROP(OnlyShowIfAvailable, FRBoolPVP, true, 0);
    FR_PROP(messageClip, FRObjectPVPDotmatrixMessageClip, nullptr, 0);
    FR_PROP(alwaysPlaySound, FRBoolPVP, false, 0);
    FR_PROP(disableForward, FRBoolPVP, false, 0);
    FR_PROP(endReport_Only_NaturalDeath, FRBoolPVP, false, 0);
    FR_PROP(msg, FRObjectPVPMessageBase, nullptr, 0);
    FR_PROP(lamp, FRObjectPVPFRLightControllerBase, nullptr, 0);
    FR_PROP(animation, FRObjectPVPDotmatrixAnimation, nullptr, 0);
    FR_PROP(sound, FRObjectPVPSampleBase, nullptr, 0);
    FR_PROP(score, FRInt64PVP, 0, 0);
    FR_PROP(scoreGeometry, FRStringPVP, "", 0);
    FR_SLOT("emit_on_this", Onemit_on_this, "DMI_AND_Data_Ref");
    FR_SIGNAL(s_eventSkipped, "eventSkipped", "void");
    FR_SIGNAL(s_emitted, "emitted", "DMI_AND_Data_Ref");
    FR_SIGNAL(s_anim_end, "anim_end", "DMI_AND_Data_Ref");
    FR_SIGNAL(s_msg_end, "msg_end", "DMI_AND_Data_Ref");
    FR_SIGNAL(s_anim_cleared, "anim_cleared", "DMI_AND_Data_Ref");
    FR_SIGNAL(s_msg_cleared, "msg_cleared", "DMI_AND_Data_Ref");
    FR_SIGNAL(s_last_message_end, "last_message_end", "DMI_AND_Data_Ref");
FR_NODE_END()

// ---------------------------------------------------------------- entries

bool DMIEventEntry::operator==(const DMIEventEntry& other) const
{
    // Two missing events are equal, a missing and a present one are not. Present ones are compared
    // by name, so two different objects of the same name match.
    const bool sameEvent = (!event && !other.event) ||
                           (event && other.event && event->GetName() == other.event->GetName());
    return sameEvent && text == other.text;
}

// Gives "{name,text}", for example "{Bonus,500}"; without an event the name is left out, as in
// "{,500}".
FRStr FRDMIEventEntryPVP::ToStringInternal(FREngine* engine, const DMIEventEntry& value)
{
    FRStr text;
    text.Set(value.text.View());
    std::string s = "{";
    if (value.event)
        s.append(value.event->GetName().GetText(), value.event->GetName().GetLength());
    s += ',';
    s.append(text.GetText(), text.GetLength());
    s += '}';
    return MakeText(engine, s.data(), static_cast<unsigned>(s.size()));
}

// Ignores the string and gives an empty entry, so the form from ToStringInternal is not read back;
// an entry's content travels through SaveValue and LoadValue.
DMIEventEntry FRDMIEventEntryPVP::ParseValueInternal(FREngine*, const Qv::PureString&)
{
    return DMIEventEntry();
}

// Event first, then text: LoadValue and CheckValue read in this same order, so the three must
// change together.
void FRDMIEventEntryPVP::SaveValue(DataBufferIOHandler& handler, const DMIEventEntry& value, unsigned version)
{
    FRObjectSave(handler, value.event);
    static FRUcs2PVP text;
    text.SaveValue(handler, value.text, version);
}

void FRDMIEventEntryPVP::LoadValue(FREngine* engine, DataBufferIOHandler& handler, DMIEventEntry& value,
                                   unsigned version)
{
    FRTarget* node = FRObjectLoad(engine, handler);
    // The type is checked before the static cast, which checks nothing itself. A node of another
    // type becomes null, and the text behind it is still read.
    value.event = FRObjectIsOfType(FRStr::Ref("Event"), node) ? static_cast<Event*>(node) : nullptr;
    static FRUcs2PVP text;
    text.LoadValue(engine, handler, value.text, version);
}

bool FRDMIEventEntryPVP::CheckValue(FREngine* engine, DataBufferIOHandler& handler, unsigned version)
{
    static FRUcs2PVP text;
    // If the event check fails, the text is not checked and the handler has not moved past it.
    return FRObjectCheckStored(engine, handler, FRStr::Ref("Event")) && text.CheckValue(engine, handler, version);
}

int FRDMIEventEntryPVP::Compare(const DMIEventEntry& a, const DMIEventEntry& b)
{
    // Entries that operator== takes as equal give 0 before the event objects are compared. For the
    // rest the event decides first and the text only breaks a tie.
    if (a == b)
        return 0;
    const int names = FRObjectCompare(a.event, b.event);
    return names != 0 ? names : a.text.View().compare(b.text.View());
}
