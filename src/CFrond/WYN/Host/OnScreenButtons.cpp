/*
 * Lets table logic control the on-screen buttons, check the table mode and raise launch button
 * events. An OnScreenButtons node keeps its own settings and passes them to the table host, which
 * holds one state per button kind, so nodes of the same Type share that state. Changing State
 * sends the node's whole description, while the other setters replace one field of what the host
 * holds. The enumeration classes at the top translate between stored values and the labels shown.
 */
#include "CFrond/WYN/OnScreenButtons.h"

#include <climits>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREnumPVP.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/WYN/Host/TableHost.h"
#include "CFrond/WYN/WYN.h"

// --- the enumerations

FRStr FROSBList::GetLabel(unsigned index)
{
    // A label's place is its value, so the unused entries must stay to keep "Special1" at 7. An
    // index past the end gives an empty text.
    static const char* const labels[kCount] = {"Left",    "Right",   "Launch",  "Back",
                                               "Fullscreen Launch", "Unused5", "Unused6", "Special1"};
    return FRStr::Ref(index < kCount ? labels[index] : "");
}

FRStr FROSBPosList::GetLabel(unsigned index)
{
    static const char* const labels[kCount] = {"Default", "Left", "Right", "Top", "Bottom", "Special1Default"};
    return FRStr::Ref(index < kCount ? labels[index] : "");
}

FRStr FRTableModeList::GetLabel(unsigned index)
{
    static const char* const labels[kCount] = {"Invalid", "Normal", "AutoPlay"};
    return FRStr::Ref(index < kCount ? labels[index] : "");
}

namespace {

// The button lists: a value without a label prints as None, as does the
// 32-bit no-value marker.
template<class List>
class ButtonListPVP : public FREnumPVP<List, Qv::s64> {
public:
    ButtonListPVP() { this->m_InvalidValue = INT_MIN; }
};

// The table modes: entry i has the value i - 1, and -1 (the "Invalid"
// entry's value) is the no-value marker, printing as None.
class TableModePVP : public FREnumPVP<FRTableModeList, Qv::s64> {
    typedef FREnumPVP<FRTableModeList, Qv::s64> Base;

public:
    FR_PVP_OVERLOADS(Base);
    TableModePVP() { m_InvalidValue = -1; }

    FRStr ToString(FREngine* engine, const Qv::s64& value) override
    {
        // Mode 0 is looked up as entry 1 and prints "Normal". -1 is caught first, or it would
        // print the label of entry 0.
        return value == -1 ? FRStr::Ref("None") : Base::ToString(engine, value + 1);
    }
    Qv::s64 ParseValue(FREngine* engine, const Qv::PureString& text) override
    {
        const Qv::s64 entry = Base::ParseValue(engine, text);
        // "Normal" is entry 1 and gives 0. Text that matches no label gives -1, whatever the base
        // class made of it.
        return FindLabel(text) >= 0 ? entry - 1 : -1;
    }
    void Parse(FREngine* engine, FRStreamReader& reader, Qv::s64& value) override
    {
        Base::Parse(engine, reader, value);
        // The base class reads an entry number, which has to be turned into a mode.
        value = FromEntry(value);
    }
    void SaveValue(DataBufferIOHandler& handler, const Qv::s64& value, unsigned version) override
    {
        // Data holds the entry number, not the mode: -1 is written as 0 and 1 as 2. LoadValue
        // reverses this, so the two must change together.
        Base::SaveValue(handler, value + 1, version);
    }
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, Qv::s64& value, unsigned version) override
    {
        Base::LoadValue(engine, handler, value, version);
        value = FromEntry(value);
    }
    // Comparing instead of subtracting keeps values far apart from overflowing.
    int Compare(const Qv::s64& a, const Qv::s64& b) override { return a < b ? -1 : a > b ? 1 : 0; }

private:
    // Entry 2 becomes mode 1; an entry below 0 or from kCount up becomes the no-value marker -1.
    static Qv::s64 FromEntry(Qv::s64 entry) { return entry >= 0 && entry < kCount ? entry - 1 : -1; }
};

typedef ButtonListPVP<FROSBList> FROSBListPVP;
typedef ButtonListPVP<FROSBPosList> FROSBPosListPVP;

using WYNHost::HostOf;

// A copy of the text that owns its buffer (the host's stored names may be
// what the text borrows from).
FRStr OwnCopy(const Qv::PureString& text)
{
    FRStr copy;
    copy.Set(text.chars(), static_cast<unsigned>(text.length()));
    return copy;
}

} // namespace

// --- OnScreenButtons

FR_NODE_BEGIN(OnScreenButtons, "OnScreenButtons")
    FR_PROP_FN("State", SetState, GetState, FRBoolPVP, false, 2);
    FR_PROP_FN("Enabled", SetEnabled, GetEnabled, FRBoolPVP, true, 2);
    FR_PROP_NAMED("Type", Type, FROSBListPVP, Qv::s64(FROSBList::kLaunch), 2);
    FR_PROP_NAMED("Position", Position, FROSBPosListPVP, Qv::s64(0), 2);
    FR_PROP_FN("Texture", SetTexture, GetTexture, FRStringPVP, "", 2);
    FR_PROP_FN("DisabledTexture", SetDisabledTexture, GetDisabledTexture, FRStringPVP, "", 2);
    FR_SLOT("On", OnOn);
    FR_SLOT("Off", OnOff);
    FR_SLOT("Set", OnSet);
    FR_SLOT("Get", OnGet);
    FR_SLOT("Enable", OnEnable);
    FR_SLOT("Disable", OnDisable);
    FR_SLOT("SetEnabled", OnSetEnabled);
    FR_SLOT("SetTexture", OnSetTexture);
    FR_SLOT("SetDisabledTexture", OnSetDisabledTexture);
    FR_SIGNAL(s_State, "State", "bool");
    FR_SIGNAL(s_Enabled, "Enabled", "bool");
    FR_SIGNAL(s_Pressed, "Pressed", "void");
FR_NODE_END()

void OnScreenButtons::SetState(const bool& value)
{
    State = value;
    // Before initialisation only the member changes and the host is told nothing; the same holds
    // for the setters below.
    if (!IsInitialized())
        return;
    if (FRTable* host = HostOf(m_Engine))
        host->SetOSBState(static_cast<int>(Type), State, Enabled, static_cast<int>(Position), Texture,
                          DisabledTexture);
}

void OnScreenButtons::SetEnabled(const bool& value)
{
    Enabled = value;
    // Only the enabled flag is replaced; the host's other fields for this kind stay as they are.
    if (IsInitialized())
        PassHostState(&value, nullptr, nullptr);
}

void OnScreenButtons::SetTexture(const FRStr& value)
{
    Texture.Set(value.GetText(), value.GetLength());
    if (IsInitialized())
        PassHostState(nullptr, &Texture, nullptr);
}

void OnScreenButtons::SetDisabledTexture(const FRStr& value)
{
    DisabledTexture.Set(value.GetText(), value.GetLength());
    if (IsInitialized())
        PassHostState(nullptr, nullptr, &DisabledTexture);
}

// A null argument means "keep what the host holds". Visibility and position also come from the
// host, not from this node, so a new texture neither shows a hidden button nor moves it.
void OnScreenButtons::PassHostState(const bool* enabled, const FRStr* texture, const FRStr* disabledTexture)
{
    FRTable* host = HostOf(m_Engine);
    // A kind outside the host's eight has no state there to complete.
    if (!host || Type < 0 || Type >= FRTable::kOSBCount)
        return;
    // This refers to the very record that SetOSBState is about to change, hence the copies of its
    // texts.
    const OSBState& held = host->osbStates[Type];
    const FRStr heldTexture = OwnCopy(held.texture);
    const FRStr heldDisabled = OwnCopy(held.disabledTexture);
    host->SetOSBState(static_cast<int>(Type), held.visible, enabled ? *enabled : held.enabled, held.position,
                      texture ? *texture : heldTexture, disabledTexture ? *disabledTexture : heldDisabled);
}

void OnScreenButtons::Initialize()
{
    FRTarget::Initialize();
    // Keeps the starting values for Reset, as slots may change the members during play.
    resetEnabled = Enabled;
    resetTexture.Set(Texture.GetText(), Texture.GetLength());
    resetDisabledTexture.Set(DisabledTexture.GetText(), DisabledTexture.GetLength());
}

void OnScreenButtons::Reset()
{
    FRTarget::Reset();
    // The members are set directly, without their setters, so the host gets one update instead of
    // several. SetState must come last because it sends what has been restored here, with the
    // button hidden.
    Enabled = resetEnabled;
    Texture.Set(resetTexture.GetText(), resetTexture.GetLength());
    DisabledTexture.Set(resetDisabledTexture.GetText(), resetDisabledTexture.GetLength());
    SetState(false);
}

void OnScreenButtons::OnGet()
{
    const FRTable* host = HostOf(m_Engine);
    // Reports what the host shows rather than this node's State, which another node of the same
    // Type may have overridden. No host or a kind out of range reports false.
    const bool on = host && Type >= 0 && Type < FRTable::kOSBCount && host->osbStates[Type].visible;
    EmitSignal(s_State, on);
}

// --- TableModeChecker

FR_NODE_BEGIN(TableModeChecker, "TableModeChecker")
    FR_PROP(ModeToCheck, TableModePVP, Qv::s64(-1), 2);
    FR_SLOT("check", Oncheck);
    FR_SIGNAL(s_result, "result", "bool");
FR_NODE_END()

void TableModeChecker::Oncheck()
{
    const FRTable* host = HostOf(m_Engine);
    // Without a table host the answer is false, even when ModeToCheck is -1.
    const bool same = host && ModeToCheck == host->tableMode;
    EmitSignal(s_result, same);
}

// --- SysEvent

FR_NODE_BEGIN(SysEvent, "SysEvent")
    FR_PROP_FN("type", Settype, Gettype, FRStringPVP, "", 2);
    FR_SLOT("trigger", SlotHandlertrigger);
FR_NODE_END()

void SysEvent::Ontrigger()
{
    OSBInterface* buttons =
        FRInterface::m_Instance ? FRInterface::m_Instance->GetComponentInterface<OSBInterface>() : nullptr;
    // The event goes straight to the interface's button component, not through the table host;
    // without that component it is dropped.
    if (!buttons)
        return;
    const bool start = type == "launchbutton_start";
    const bool stop = type == "launchbutton_stop";
    // Other event types are ignored.
    if (!start && !stop)
        return;
    OSBState state;
    // Start shows the launch button and stop hides it; it is marked enabled in both cases.
    state.visible = start;
    state.enabled = true;
    state.position = 0;
    buttons->SetOSBComponentState(m_Engine, FROSBList::kLaunch, state);
}
