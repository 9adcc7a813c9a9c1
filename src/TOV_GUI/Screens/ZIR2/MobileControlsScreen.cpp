/*
 * Connects the options of a controls menu to the player's settings in userProfile. InitClass
 * publishes each setting as a getter and setter pair, so the widgets read and write the profile
 * through this screen, which keeps no copy of the values. Setters whose value affects other
 * options end in Refresh, which updates the menu and the warning together. The profile is written
 * out in Deactivated, unless Deactivate has noted before that the screen is only being
 * reactivated.
 */
#include "TOV_GUI/Screens/ZIR2/MobileControlsScreen.h"

#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/Screens/ZIR2/ControlsScreen.h"
#include "user_profile.h"

using namespace ControlSettings;

RTI_DEFINE_CLASS(cMobileControlsScreen)
void cMobileControlsScreen::InitClass(cClassRTIBase* rti, cMobileControlsScreen* p)
{
    rti->AddParent<cMenuScreen>(p);
    rti->AddProperty(RTIManualProperty("NudgeType", p, &cMobileControlsScreen::SetNudgeType,
                                       &cMobileControlsScreen::GetNudgeType));
    rti->AddProperty(RTIManualProperty("NudgeSensitivity", p, &cMobileControlsScreen::SetNudgeSensitivity,
                                       &cMobileControlsScreen::GetNudgeSensitivity));
    rti->AddProperty(RTIManualProperty("ArmSensitivity", p, &cMobileControlsScreen::SetArmSensitivity,
                                       &cMobileControlsScreen::GetArmSensitivity));
    rti->AddProperty(RTIManualProperty("RumbleState", p, &cMobileControlsScreen::SetRumbleState,
                                       &cMobileControlsScreen::GetRumbleState));
    rti->AddProperty(RTIManualProperty("RumbleSensitivity", p, &cMobileControlsScreen::SetRumbleSensitivity,
                                       &cMobileControlsScreen::GetRumbleSensitivity));
    rti->AddProperty(RTIFunctionProperty<&cMobileControlsScreen::IsNudgeSensitivityDisabled>(
        "IsNudgeSensitivityDisabled", p));
    rti->AddProperty(
        RTIFunctionProperty<&cMobileControlsScreen::IsArmSensitivityDisabled>("IsArmSensitivityDisabled", p));
    rti->AddProperty(RTIFunctionProperty<&cMobileControlsScreen::IsRumbleDisabled>("IsRumbleDisabled", p));
    rti->AddProperty(
        RTIFunctionProperty<&cMobileControlsScreen::IsVibratorNotAvailable>("IsVibratorNotAvailable", p));
    rti->AddProperty(RTIFunctionProperty<&cMobileControlsScreen::OnResetToDefault>("OnResetToDefault", p));
}

GUI_MENU_INTERFACE_DEFINE(cMobileControlsScreen)

RTI_DEFINE_CLASS(cMobileControlsScreenInterface)
void cMobileControlsScreenInterface::InitClass(cClassRTIBase* rti, cMobileControlsScreenInterface* p)
{
    rti->AddParent<tGUIMenuInterface<cMobileControlsScreen>>(p);
}

cMobileControlsScreen::~cMobileControlsScreen() = default;

// Without this override the embedded interface would be the one for cMenuScreen, and options could
// not target the class registered here.
cGUIMenuInterface* cMobileControlsScreen::CreateMenuInterface() { return new cMobileControlsScreenInterface(this); }

void cMobileControlsScreen::SetupNodes()
{
    cMenuScreen::SetupNodes();
    // Cleared first, so that no reference to a node set up earlier remains when the movie has no
    // "Root.WarningAnim".
    m_WarningAnim.Invalidate();
    if (m_Screen && m_Screen->GetMovie() && m_Screen->GetMovie()->GetNode(Qv::PureString("Root.WarningAnim")))
        m_WarningAnim.Set(m_Screen->GetMovie(), Qv::PureString("Root.WarningAnim"));
}

void cMobileControlsScreen::StartActivation()
{
    cMenuScreen::StartActivation();
    // After the base class, which lays out menu 0: the options must be in place before they are
    // refreshed from the profile.
    Refresh();
}

void cMobileControlsScreen::Deactivate(int param)
{
    // Noted here because Deactivated gets no parameter and needs to know which kind of
    // deactivation is ending.
    m_Turning = param == ReactivationParam;
    ShowWarning(m_WarningAnim, m_WarningShown, false);
    cMenuScreen::Deactivate(param);
}

void cMobileControlsScreen::Deactivated()
{
    // The settings are saved once on leaving, not at each change; a reactivation skips the write
    // because the player stays on the screen.
    if (!m_Turning)
        userProfile.forceWrite(true);
    // Reset so that the next real exit saves again.
    m_Turning = false;
    cMenuScreen::Deactivated();
}

int cMobileControlsScreen::GetNudgeType() const { return userProfile.control_nudge(); }

void cMobileControlsScreen::SetNudgeType(int type)
{
    // The profile keeps the type in one byte, so values must lie in 0 to 255; 256 would be stored
    // as 0.
    userProfile.setControl_nudge(Qv::u8(type));
    // The type decides whether the nudge sensitivity is disabled and whether the warning shows, so
    // both are brought up to date.
    Refresh();
}

float cMobileControlsScreen::GetNudgeSensitivity() const { return userProfile.control_nudgeSensitivity(); }

// No Refresh is needed: neither the warning nor the disabled states depend on this value.
void cMobileControlsScreen::SetNudgeSensitivity(float value) { userProfile.SetControl_nudgeSensitivity(value); }

// The slider's value and the stored one differ, so it is converted here and converted back in
// SetArmSensitivity.
float cMobileControlsScreen::GetArmSensitivity() const { return ArmSliderValue(userProfile.control_armSensitivity()); }

void cMobileControlsScreen::SetArmSensitivity(float value)
{
    const float stored = ArmStoredValue(value);
    userProfile.SetControl_armSensitivity(stored);
    // Passes on the converted value, the same one the profile holds, not the slider's.
    PushArmSensitivity(stored);
}

int cMobileControlsScreen::GetRumbleState() const { return userProfile.useRumble() ? 1 : 0; }

void cMobileControlsScreen::SetRumbleState(int state)
{
    // Only 1 switches the rumble on; any other state switches it off.
    userProfile.setUseRumble(state == 1);
    Refresh();
}

float cMobileControlsScreen::GetRumbleSensitivity() const { return userProfile.control_rumbleSensitivity(); }

void cMobileControlsScreen::SetRumbleSensitivity(float value) { userProfile.SetControl_rumbleSensitivity(value); }

bool cMobileControlsScreen::IsNudgeSensitivityDisabled(const Qv::PureString&)
{
    return userProfile.control_nudge() == NudgeTouch;
}

bool cMobileControlsScreen::IsArmSensitivityDisabled(const Qv::PureString&) { return false; }

bool cMobileControlsScreen::IsRumbleDisabled(const Qv::PureString&) { return !userProfile.useRumble(); }

bool cMobileControlsScreen::IsVibratorNotAvailable(const Qv::PureString&) { return false; }

// Writes the profile directly instead of using the setters above, so that the menu is refreshed
// once, after all values are in place.
void cMobileControlsScreen::OnResetToDefault(int)
{
    userProfile.SetControl_nudgeSensitivity(DefaultNudgeSensitivity);
    userProfile.setUseRumble(false);
    userProfile.SetControl_rumbleSensitivity(DefaultRumbleSensitivity);
    userProfile.setControl_nudge(Qv::u8(NudgeSwipe));
    userProfile.SetControl_armSensitivity(DefaultArmSensitivity);
    // The default is already in stored form, so it goes without ArmStoredValue to both the profile
    // and this call.
    PushArmSensitivity(DefaultArmSensitivity);
    Refresh();
}

bool cMobileControlsScreen::NeedToShowWarningText() const
{
    // Depends on the rumble switch and the nudge type together, which is why the setters of both
    // end in Refresh.
    return NeedsWarning(userProfile.useRumble(), userProfile.control_nudge());
}

void cMobileControlsScreen::RefreshWarningText()
{
    ShowWarning(m_WarningAnim, m_WarningShown, NeedToShowWarningText());
}

void cMobileControlsScreen::Refresh()
{
    GetMenuHost().Refresh();
    RefreshWarningText();
}
