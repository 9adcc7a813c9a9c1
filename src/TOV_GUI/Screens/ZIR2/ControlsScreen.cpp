/*
 * Shows the profile's control settings on sliders and choosers and writes each change back to the
 * profile as its component event arrives. Activation fills the widgets from the profile and
 * subscribes to the profile handler's loaded event, so a profile loaded while the screen is open
 * refills them. The conversions between stored and shown flipper sensitivity and the warning's
 * show and hide logic stand apart as free functions. The profile is the one source: warning,
 * telemetry and refreshes read it rather than the widgets. Leaving the screen hides the warning,
 * forces the profile write and then ends the subscription.
 */
#include "TOV_GUI/Screens/ZIR2/ControlsScreen.h"

#include <cmath>

#include "GUI/GUIScreen.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "Process/UserProfileHandler.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/Components/GUISlider.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "applet.h"
#include "scene/animation.h"
#include "user_profile.h"

namespace {

// Plays the clip once from its start.
void PlayClipOnce(cGameGUIQVAnim& player, int clip)
{
    // Also catches the -1 of a clip name that was not found. The animation pointer is read without
    // a check here, so callers test m_Animation first.
    if (clip < 0 || clip >= player.m_Animation->m_clips.getCount())
        return;
    player.ActivateClip(clip);
    player.m_Loop = false;
    player.m_Playing = true;
}

} // namespace

namespace ControlSettings {

float ArmSliderValue(float stored)
{
    // Inverts the stored range: 0 gives 1, 0.45 gives 0, and the default 0.05 gives 1 - 0.111 =
    // about 0.889.
    const float value = 1.0f - stored / MaxArmSensitivity;
    // A damaged profile value (NaN) shows the slider at 0.
    if (!(value >= 0.0f))
        return 0.0f;
    // Only a negative stored value gets above 1: -0.045 would give 1.1 and is cut to 1.
    return value > 1.0f ? 1.0f : value;
}

// The inverse of ArmSliderValue for sliders within 0..1: 0 gives 0.45, 1 gives 0, 0.5 gives 0.225.
// It does not clamp, so the range is the caller's duty.
float ArmStoredValue(float slider) { return MaxArmSensitivity - MaxArmSensitivity * slider; }

bool NeedsWarning(bool rumble, int nudgeType)
{
    // Without vibration the type does not matter. With it, 18 and 14 need the warning, while 17
    // and 19 do not.
    return rumble && (nudgeType == NudgeGyroAndTouch || nudgeType == NudgeOther);
}

void PushArmSensitivity(float stored)
{
    if (cRunningTableGame* game = cRunningTableGame::Get())
        game->SetRunningArmSensitivity(stored);
}

void ShowWarning(cGUIQVMovieNodeOwner& anim, bool& shown, bool show)
{
    // An unbound node leaves the flag alone, so the flag changes only where there is a node to
    // show the warning on. An unchanged state returns here too, which lets callers refresh as
    // often as they like without restarting the clip.
    if (!anim.IsValid() || show == shown)
        return;
    // The flag follows the wanted state even when the node turns out to have no playable
    // animation.
    shown = show;
    cGameGUIQVAnim* player = anim.AsAnim();
    if (player && player->m_Animation && player->m_Iterator.m_instance)
        PlayClipOnce(*player, show ? 0 : 1);
}

} // namespace ControlSettings

namespace {

using namespace ControlSettings;

const char* const kNudgeTypePath = "Root.Controls.NudgeType";
const char* const kNudgePath = "Root.Controls.Nudge";
const char* const kRumblePath = "Root.Controls.Rumble";
const char* const kArmPath = "Root.Controls.ArmSensitivity";
const char* const kRumbleChooserPath = "Root.Controls.RumbleChooser";
const char* const kDefaultPath = "Root.Controls.Default";
const char* const kArrowLeftPath = "Root.Controller.ArrowLeft";
const char* const kArrowRightPath = "Root.Controller.ArrowRight";
constexpr float kDelay = 0.05f;
constexpr float kDefaultDelay = 0.1f;
constexpr float kArrowValue = -0.5f;

using InfoPaneParts::HasNode;

// One set of settings for the three sliders, so a change here alters how all of them step and
// respond to touch.
cGUISlider::sDescriptor SliderDescriptor()
{
    cGUISlider::sDescriptor d;
    d.m_IncreaseButton = 5;
    d.m_DecreaseButton = 6;
    d.m_Step = 0.01f;
    d.m_Margin = 0.07f;
    d.m_TouchFilter = 1;
    d.m_Invert = 0;
    return d;
}

cGUIChooserBase::sDescriptor ChooserDescriptor()
{
    cGUIChooserBase::sDescriptor d;
    d.m_NextCode = 5;
    d.m_PrevCode = 6;
    d.m_Flag = false;
    return d;
}

// The warning stays as it is in Japanese.
bool WarningFixed() { return gApplet.GetLanguageCode() == Qv::PureString("jap"); }

// Accepts null because the widgets it is used on exist only when the movie has their node.
void SetEnabled(cBasicGUIComponent* component, bool enabled)
{
    if (!component)
        return;
    if (enabled)
        component->Enable();
    else
        component->Disable();
}

} // namespace

RTI_DEFINE_CLASS(cControlsScreen)
void cControlsScreen::InitClass(cClassRTIBase* rti, cControlsScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
}

// Covers a screen destroyed before Deactivated ran: the event would otherwise keep a delegate to a
// dead object. After a normal Deactivated the call does nothing.
cControlsScreen::~cControlsScreen() { Unsubscribe(); }

void cControlsScreen::SetupNodes()
{
    cDelayedActivationScreen::SetupNodes();
    // Cleared before the early return, so that without a movie no binding to an earlier movie's
    // nodes is left.
    m_Anim.Invalidate();
    m_ClipArea.Invalidate();
    m_WarningAnim.Invalidate();
    if (!m_Screen || !m_Screen->GetMovie())
        return;
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Screen->GetMovie();
    m_Anim.Set(movie, Qv::PureString("Root.Anim"));
    m_ClipArea.Set(movie, Qv::PureString("Root.Controls.ClipArea"));
    if (HasNode(movie, "Root.WarningAnim"))
        m_WarningAnim.Set(movie, Qv::PureString("Root.WarningAnim"));
}

void cControlsScreen::OnInitialize(Qv::LoadRepository&)
{
    if (!m_Screen || !m_ComponentGroup)
        return;
    Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    // The nodes are bound before the widgets are built, because the default button is handed the
    // address of m_ClipArea.
    SetupNodes();
    if (HasNode(movie, kNudgeTypePath)) {
        m_NudgeType = new cGUIChooser(m_ComponentGroup, movie, Qv::PureString(kNudgeTypePath), ChooserDescriptor(),
                                      NudgeTypeChooser, kDelay);
        // The order of the options counts: RefreshNudgeTypeSetting and RestoreDefaults select by
        // index (0 swipe, 1 touch, 2 gyro and touch), while the event handler reads the data
        // value. A new or moved option needs those indices changed too.
        m_NudgeType->AddOption(Qv::PureString("OPTION_NUDGE_SWIPE"), NudgeSwipe);
        m_NudgeType->AddOption(Qv::PureString("OPTION_NUDGE_TOUCH"), NudgeTouch);
        m_NudgeType->AddOption(Qv::PureString("NUDGE_GYRO_AND_TOUCH"), NudgeGyroAndTouch);
    }
    // Built without a node check, like the default button below; the navigation links rely on both
    // pointers being set.
    m_NudgeSlider =
        new cGUISlider(m_ComponentGroup, movie, Qv::PureString(kNudgePath), SliderDescriptor(), NudgeSlider, kDelay);
    if (HasNode(movie, kRumblePath))
        m_RumbleSlider = new cGUISlider(m_ComponentGroup, movie, Qv::PureString(kRumblePath), SliderDescriptor(),
                                        RumbleSlider, kDelay);
    if (HasNode(movie, kArmPath))
        m_ArmSlider =
            new cGUISlider(m_ComponentGroup, movie, Qv::PureString(kArmPath), SliderDescriptor(), ArmSlider, kDelay);
    if (HasNode(movie, kRumbleChooserPath)) {
        m_RumbleChooser = new cGUIChooser(m_ComponentGroup, movie, Qv::PureString(kRumbleChooserPath),
                                          ChooserDescriptor(), RumbleChooser, kDelay);
        // Index and data must agree here: the event handler tests the selected index against 1,
        // the other places select by data.
        m_RumbleChooser->AddOption(Qv::PureString("FUNCTION_DISABLED"), 0);
        m_RumbleChooser->AddOption(Qv::PureString("FUNCTION_ENABLED"), 1);
    }
    m_DefaultButton = new cMenuButtonComponent(m_ComponentGroup, movie, Qv::PureString(kDefaultPath), DefaultButton,
                                               kDefaultDelay, &m_ClipArea, true);
    if (HasNode(movie, kArrowLeftPath))
        m_ArrowLeft = new cPressableGUIButton(m_ComponentGroup, movie, Qv::PureString(kArrowLeftPath), ArrowLeft,
                                              kArrowValue);
    if (HasNode(movie, kArrowRightPath))
        m_ArrowRight = new cPressableGUIButton(m_ComponentGroup, movie, Qv::PureString(kArrowRightPath), ArrowRight,
                                               kArrowValue);
    m_Screen->AutoRegisterTouchableComponents(false);

    // Without automatic navigation the keys follow these links.
    if (m_NavigationLayout) {
        // Links only the two widgets that are created in every case, so no optional control has to
        // be tested for null.
        m_NavigationLayout->SetDefaultNode(&m_NudgeSlider->GetNavNode());
        m_NavigationLayout->SetVLink(&m_NudgeSlider->GetNavNode(), &m_DefaultButton->GetNavNode());
        m_NavigationLayout->SetVLink(&m_DefaultButton->GetNavNode(), &m_HomeNavNode);
        m_NavigationLayout->SetVPath(&m_DefaultButton->GetNavNode(), &m_BackNavNode, &m_DefaultButton->GetNavNode());
        m_NavigationLayout->SetHLink(&m_HomeNavNode, &m_BackNavNode);
        m_NavigationLayout->SetHLink(&m_BackNavNode, &m_HomeNavNode);
    }
}

void cControlsScreen::StartActivation()
{
    cDelayedActivationScreen::StartActivation();
    ActivateButtonLayer();
    cGameGUIQVAnim* player = m_Anim.AsAnim();
    if (player && player->m_Animation && player->m_Iterator.m_instance) {
        PlayClipOnce(*player, player->m_Animation->findClipIndexByName(Qv::PureString("in")));
    }
    // Must come on each activation, since the profile may have changed while the screen was closed
    // and not subscribed.
    ProfileToSliders();
    if (m_RumbleChooser) {
        m_RumbleChooser->SetSelectedByData(userProfile.useRumble() ? 1 : 0);
        m_RumbleChooser->Enable();
    }
    // The strength slider can be moved only while vibration is on; the chooser's event and
    // RestoreDefaults keep the same rule.
    SetEnabled(m_RumbleSlider, userProfile.useRumble());
    RefreshNudgeTypeSetting();
    // The flag keeps a second activation without a Deactivated in between from registering the
    // handler twice.
    if (!m_Subscribed) {
        cUserProfileHandler::Get()->m_LoadedEvent.RegisterEventHandler(
            Qv::Delegate<void()>::create<&cControlsScreen::OnUserProfileChanged>(this));
        m_Subscribed = true;
    }
    RefreshWarningText();
}

void cControlsScreen::ProfileToSliders()
{
    if (m_NudgeSlider)
        m_NudgeSlider->SetValue(userProfile.control_nudgeSensitivity());
    if (m_RumbleSlider)
        m_RumbleSlider->SetValue(userProfile.control_rumbleSensitivity());
    // The only slider whose shown value differs from the stored one; the other two pass the
    // profile's number straight through.
    if (m_ArmSlider)
        m_ArmSlider->SetValue(ArmSliderValue(userProfile.control_armSensitivity()));
}

bool cControlsScreen::NeedToShowWarningText() const
{
    return NeedsWarning(userProfile.useRumble(), userProfile.control_nudge());
}

void cControlsScreen::RefreshWarningText()
{
    // In Japanese neither clip is played and the flag keeps its value, so the warning node stays
    // as the movie has it.
    if (WarningFixed())
        return;
    ShowWarning(m_WarningAnim, m_WarningShown, NeedToShowWarningText());
}

void cControlsScreen::RefreshNudgeTypeSetting()
{
    if (m_NudgeType) {
        const int type = userProfile.control_nudge();
        m_NudgeType->SetTopTextVisibility(type != NudgeTouch && type != NudgeSwipe);
        // Maps the stored type to the option's index: 17 gives 1, 19 gives 0, and anything else,
        // such as 18 or 14, gives 2.
        m_NudgeType->SetSelected(type == NudgeTouch ? 1 : (type == NudgeSwipe ? 0 : 2));
    }
    RefreshWarningText();
}

void cControlsScreen::OnUserProfileChanged()
{
    ProfileToSliders();
    RefreshNudgeTypeSetting();
    // RefreshNudgeTypeSetting has already refreshed the warning; the repeat has no effect because
    // ShowWarning returns on an unchanged state.
    RefreshWarningText();
    if (m_RumbleChooser)
        m_RumbleChooser->SetSelectedByData(userProfile.useRumble() ? 1 : 0);
}

void cControlsScreen::OnComponentEvent(int event, int id)
{
    // Sliders act on event 4 alone, while the choosers and the default button also accept the
    // press, event 0.
    const bool changed = event == 4;
    const bool pressedOrChanged = event == 0 || event == 4;
    switch (id) {
    case NudgeSlider:
        if (changed && m_NudgeSlider)
            userProfile.SetControl_nudgeSensitivity(m_NudgeSlider->GetValue());
        break;
    case RumbleChooser:
        if (pressedOrChanged && m_RumbleChooser) {
            const bool on = m_RumbleChooser->GetSelected() == 1;
            userProfile.setUseRumble(on);
            SetEnabled(m_RumbleSlider, on);
            // The warning depends on vibration as well as on the nudge type, and this call ends by
            // refreshing it. The profile has to hold the new vibration value by then.
            RefreshNudgeTypeSetting();
        }
        break;
    case RumbleSlider:
        if (changed && m_RumbleSlider)
            userProfile.SetControl_rumbleSensitivity(m_RumbleSlider->GetValue());
        break;
    case NudgeTypeChooser:
        if (pressedOrChanged && m_NudgeType) {
            const int type = m_NudgeType->GetSelectedData();
            // Stores the option's data, not its index; the offered values 17 to 19 fit the byte.
            userProfile.setControl_nudge(Qv::u8(type));
            m_NudgeType->SetTopTextVisibility(type == NudgeGyroAndTouch && userProfile.useRumble());
            RefreshWarningText();
        }
        break;
    case ArmSlider:
        if (changed && m_ArmSlider) {
            // Converted once, so that the profile and the running table get the same number: a
            // slider at 0.9 stores 0.045 in both.
            const float stored = ArmStoredValue(m_ArmSlider->GetValue());
            userProfile.SetControl_armSensitivity(stored);
            PushArmSensitivity(stored);
        }
        break;
    case DefaultButton:
        if (pressedOrChanged)
            RestoreDefaults();
        break;
    default:
        break;
    }
}

void cControlsScreen::RestoreDefaults()
{
    // The nudge sensitivity is reset in any case. Each later setting is reset only if its widget
    // exists, so a screen without, say, the vibration chooser leaves that part of the profile
    // untouched.
    userProfile.SetControl_nudgeSensitivity(DefaultNudgeSensitivity);
    if (m_NudgeSlider)
        m_NudgeSlider->SetValue(DefaultNudgeSensitivity);
    if (m_RumbleChooser) {
        userProfile.setUseRumble(false);
        m_RumbleChooser->SetSelectedByData(0);
        SetEnabled(m_RumbleSlider, false);
    }
    if (m_RumbleSlider) {
        userProfile.SetControl_rumbleSensitivity(DefaultRumbleSensitivity);
        m_RumbleSlider->SetValue(DefaultRumbleSensitivity);
    }
    if (m_ArmSlider) {
        // The running table keeps its value until the slider moves.
        userProfile.SetControl_armSensitivity(DefaultArmSensitivity);
        // The slider takes the inverted value, so the stored default of 0.05 puts it at about
        // 0.889, not at 0.05.
        m_ArmSlider->SetValue(ArmSliderValue(DefaultArmSensitivity));
    }
    if (m_NudgeType) {
        // The option's own event stores the type while the chooser is shown;
        // the profile gets it here all the same.
        userProfile.setControl_nudge(Qv::u8(NudgeSwipe));
        m_NudgeType->SetSelected(0);
        m_NudgeType->SetTopTextVisibility(false);
    }
    // Comes last because it reads vibration and nudge type back from the profile, which must both
    // hold their defaults by now.
    RefreshWarningText();
}

void cControlsScreen::Deactivate(int param)
{
    // Hiding also sets the flag back to false. The next activation can then play the show clip
    // again; with the flag left true, ShowWarning would return at once.
    if (!WarningFixed())
        ShowWarning(m_WarningAnim, m_WarningShown, false);
    cDelayedActivationScreen::Deactivate(param);
}

void cControlsScreen::Deactivated()
{
    userProfile.forceWrite(true);
    cDelayedActivationScreen::Deactivated();
    Unsubscribe();
    namespace states = PlatformLib::GameServerTelemetryStates;
    // Reported once on leaving, from the profile, so a slider moved back and forth sends only its
    // final value.
    states::StateNudgeSensitivity().Set(userProfile.control_nudgeSensitivity());
    states::StateVibration().Set(userProfile.useRumble());
    states::StateVibrationStrength().Set(userProfile.control_rumbleSensitivity());
    states::StateNudgeType().Set(userProfile.control_nudge());
}

void cControlsScreen::Unsubscribe()
{
    if (!m_Subscribed)
        return;
    // Cleared with the removal, so the destructor's later call returns early and the next
    // activation registers again.
    m_Subscribed = false;
    cUserProfileHandler::Get()->m_LoadedEvent.UnregisterEventHandler(this);
}
