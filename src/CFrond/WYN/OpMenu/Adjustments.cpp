// Adjustments: their stored choice, presets, the factory state and their
// page; the preset node (Settings.h).
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/OpMenu/GUIDisplay.h"
#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "CFrond/WYN/OpMenu/Settings.h"
#include "CFrond/WYN/Sound.h"
#include "CFrond/WYN/WYN.h"
#include "base/format.h"

namespace {
// The order must match the values array in Setting::PresetOf, because PresetValue uses an index
// found here to pick the choice there.
const char* const kPresetNames[Setting::kPresets] = {"ExtraEasy", "Easy", "NormalFactory", "Hard", "ExtraHard"};

// The adjustment's choice of the named preset; 0 for another name.
Qv::s64 PresetValue(const Setting& setting, const Qv::PureString& name)
{
    for (int p = 0; p < Setting::kPresets; ++p) {
        if (name == Qv::PureString(kPresetNames[p]))
            return setting.PresetOf(p);
    }
    return 0;
}

// Guards each access to the settings store: Stored and Set use At(slot) only after this holds, and
// fall back to the factory choice otherwise.
bool Bound(const Setting& setting)
{
    return setting.handler && setting.handler->settings && setting.slot >= 0;
}
} // namespace

Qv::s64 Setting::PresetOf(int preset) const
{
    const Qv::s64 values[kPresets] = {ExtraEasy, Easy, NormalFactory, Hard, ExtraHard};
    // The 0 for an index out of range can also be a real choice, so a caller that must tell them
    // apart has to check the range itself, as IsPreset does.
    return preset >= 0 && preset < kPresets ? values[preset] : 0;
}

void Setting::Initialize()
{
    GUIFolderElement::Initialize();
    choice = static_cast<int>(NormalFactory);
}

void Setting::PostInitialize()
{
    GUIFolderElement::PostInitialize();
    editState = 0;
    // Replaces the factory choice set in Initialize with the stored one.
    Rollback();
}

BookingValue Setting::Stored() const
{
    // Unbound, the factory choice stands for the stored one.
    if (!Bound(*this))
        return BookingValue::Int(static_cast<int>(NormalFactory));
    return handler->settings->At(slot);
}

void Setting::Rollback()
{
    // choice is only the page's working copy. Reading the store again discards steps that Enter
    // has not saved.
    choice = static_cast<int>(Stored().AsInt());
}

void Setting::Set(int value)
{
    // Unbound, the factory choice stands for the stored one.
    if (Bound(*this))
        handler->settings->At(slot) = BookingValue::Int(value);
    // An unbound adjustment cannot keep a value, so choice goes back to the factory one and Apply
    // reports the same.
    choice = Bound(*this) ? value : static_cast<int>(NormalFactory);
    Apply();
}

void Setting::Apply()
{
    auto* menu = static_cast<OperatorMenu*>(m_Engine->GetTypeManager().GetSingleton(Qv::PureString("OperatorMenu")));
    // Forcing the factory state changes only what is reported. The stored choice stays and is
    // reported again once the menu stops forcing.
    const Qv::s64 value = menu && menu->IsForceFactory() ? NormalFactory : Stored().AsInt();
    EmitSignal(s_setted, value);
}

bool Setting::IsPreset(int preset)
{
    // Without this check an index such as 7 would give PresetOf's fallback 0 and match a stored
    // choice of 0.
    if (preset < 0 || preset >= kPresets)
        return false;
    return BookingValue::Equal(Stored(), BookingValue::Int(PresetOf(preset)));
}

void Setting::PresetSetting(const Qv::PureString& preset)
{
    // A name outside kPresetNames gives 0, so choice 0 is then stored.
    Set(static_cast<int>(PresetValue(*this, preset)));
}

void FreeSetting::PresetSetting(const Qv::PureString& preset)
{
    const Qv::s64 value = PresetValue(*this, preset);
    // A negative preset value means the preset leaves this adjustment alone: the stored choice is
    // kept and just reported again.
    if (value >= 0)
        Set(static_cast<int>(value));
    else
        Apply();
}

void FreeSetting::Apply()
{
    // Unlike Setting::Apply, this reports the stored choice even while the menu forces the factory
    // state.
    EmitSignal(s_setted, Stored().AsInt());
}

// ---------------------------------------------------------------------------
// The adjustment's page: browsing (state 0), editing (1) and the saving
// message (100 down to 2).

const FRStr& Setting::ChoiceKey(int index) const
{
    static const FRStr none;
    return index >= 0 && index < kChoices ? value_[index] : none;
}

void Setting::StepChoice(int direction)
{
    // The search ends after ten steps, the choice unchanged when every key
    // is empty; a choice outside the keys first comes back into them.
    int next = choice;
    if (next < 0 || next >= kChoices)
        next = direction > 0 ? kChoices - 1 : 0; // one step before the first key tried
    for (int step = 0; step < kChoices; ++step) {
        // Adding kChoices keeps the remainder from going negative. With ten keys, a step left from
        // 0 gives (0 - 1 + 10) % 10 = 9. A choice of 12 stepping right starts at 9 and tries key 0
        // first.
        next = (next + direction + kChoices) % kChoices;
        if (!value_[next].IsEmpty()) {
            choice = next;
            return;
        }
    }
}

FRUcs2 Setting::GetTag()
{
    return parent ? parent->GetTag() : FRUcs2();
}

bool Setting::Enter()
{
    if (editState == 0) {
        editState = 1;
    } else if (editState == 1) {
        // Set has to come before the commit, so that the new value is in the store when it is made
        // permanent.
        Set(choice);
        if (auto* host = dynamic_cast<FRTable*>(m_Engine))
            host->CommitPermanent();
        editState = kSavingFrames;
    }
    return true;
}

bool Setting::Back()
{
    // Also ends the saving message early. The choice was stored by then, so Rollback reads back
    // the new value.
    if (editState != 0) {
        editState = 0;
        Rollback();
        return true;
    }
    GUIFolderElement::Back();
    EmitSignal(s_exit);
    return true;
}

bool Setting::Left()
{
    if (editState == 0)
        GUIFolderElement::Left();
    else
        StepChoice(-1);
    return true;
}

bool Setting::Right()
{
    if (editState == 0)
        GUIFolderElement::Right();
    else if (editState == 1)
        StepChoice(1);
    return true;
}

void Setting::Render(GUIDisplay& display)
{
    display.Clear();
    // Compares the working choice, not the stored one, so the factory mark follows the keys while
    // the operator is still editing.
    const bool factory = Qv::s64(choice) == NormalFactory;
    if (editState >= 2) {
        OperatorMenu* menu = Menu();
        // Only the first frame of the message matches, because the counter drops below in the same
        // call. The sound therefore plays once per save.
        if (editState == kSavingFrames && menu && menu->snd_save)
            menu->snd_save->Play(); // the voice is not kept
        const FRUcs2 first = DisplayText(Qv::PureString(factory ? "Preforming factory" : "Saving new"));
        const FRUcs2 second = DisplayText(Qv::PureString(factory ? "adjustment value" : "adjustment value2"));
        display.TextAt("C", "4", first.View(), true, 0.0f);
        display.TextAt("C", "12", second.View(), true, 0.0f);
        // The message is timed by drawn frames. The draw at 2 leaves 1, which puts the page back
        // into editing.
        --editState;
        return;
    }
    const FRUcs2 title = DisplayText(EntryName.View());
    display.TextAt("C", "2", title.View(), editState == 0, 0.0f);
    const FRUcs2 tagText = GetTag();
    const Qv::PureUcs2 tagView = tagText.View();
    const Qv::fs32 item(parent ? parent->GetAct() : 0);
    // The tag and the item number are joined without a separator: tag "AB" and item 3 give "AB3".
    const FRUcs2 place = MenuFormat("%n%n", {tagView, item});
    const int x = display.TextAt("L", "14", place.View(), false, 0.0f);
    const FRUcs2 key = ChoiceKey(choice).IsEmpty() ? FRUcs2() : DisplayText(ChoiceKey(choice).View());
    display.TextAt("R", "14", key.View(), editState == 1, static_cast<float>(x));
    if (factory) {
        const FRUcs2 mark = DisplayText(Qv::PureString("(FAC.SETTING)"));
        display.TextAt("R", "24", mark.View(), false, 0.0f);
    }
}

// ---------------------------------------------------------------------------

void PreSetter::Preset(const char* preset)
{
    // Looked up on each call, so no pointer is kept. The cast relies on this type name belonging
    // to a SettingsHandler.
    auto* handler =
        static_cast<SettingsHandler*>(m_Engine->GetTypeManager().GetSingleton(Qv::PureString("SettingsHandler")));
    if (!handler) {
        LogElementProblem(*this, Qv::PureString("the table has no settings handler; the preset is not applied"));
        return;
    }
    handler->PresetSetting(Qv::PureString(preset));
}
