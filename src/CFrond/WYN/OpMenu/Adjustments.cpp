// Adjustments: their stored choice, presets and the factory state
// (Settings.h).
#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "CFrond/WYN/OpMenu/Settings.h"

namespace {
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

bool Bound(const Setting& setting)
{
    return setting.handler && setting.handler->settings && setting.slot >= 0;
}
} // namespace

Qv::s64 Setting::PresetOf(int preset) const
{
    const Qv::s64 values[kPresets] = {ExtraEasy, Easy, NormalFactory, Hard, ExtraHard};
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
    Rollback();
}

BookingValue Setting::Stored() const
{
    if (!Bound(*this))
        return BookingValue::Int(choice);
    handler->settings->Grow(slot + 1);
    return (*handler->settings)[slot];
}

void Setting::Rollback()
{
    if (Bound(*this))
        choice = static_cast<int>(Stored().AsInt());
}

void Setting::Set(int value)
{
    if (Bound(*this)) {
        handler->settings->Grow(slot + 1);
        (*handler->settings)[slot] = BookingValue::Int(value);
    }
    choice = value;
    Apply();
}

void Setting::Apply()
{
    auto* menu = static_cast<OperatorMenu*>(m_Engine->GetTypeManager().GetSingleton(Qv::PureString("OperatorMenu")));
    const Qv::s64 value = menu && menu->IsForceFactory() ? NormalFactory : Stored().AsInt();
    EmitSignal(s_setted, value);
}

bool Setting::IsPreset(int preset)
{
    if (preset < 0 || preset >= kPresets)
        return false;
    return BookingValue::Equal(Stored(), BookingValue::Int(PresetOf(preset)));
}

void Setting::PresetSetting(const Qv::PureString& preset)
{
    Set(static_cast<int>(PresetValue(*this, preset)));
}

void FreeSetting::PresetSetting(const Qv::PureString& preset)
{
    const Qv::s64 value = PresetValue(*this, preset);
    if (value >= 0)
        Set(static_cast<int>(value));
    else
        Apply();
}

void FreeSetting::Apply()
{
    EmitSignal(s_setted, Stored().AsInt());
}
