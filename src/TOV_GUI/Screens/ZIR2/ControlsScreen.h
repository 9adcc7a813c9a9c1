#pragma once
// cControlsScreen: the player's control settings on fixed widgets of the
// screen's movie: the nudge type (swipe 19, touch 17, gyro and touch 18), the
// nudge sensitivity, the flipper ("arm") sensitivity, vibration on or off
// and its strength, and a button that restores the defaults. Each change goes
// into the player profile at once (the online user's when one is loaded);
// the flipper sensitivity also into a running table. Leaving the screen
// writes the profile file and reports the settings to the telemetry.
//
// Nodes: "Root.Anim" (clip "in"), "Root.Controls.ClipArea", "Root.Controls.Nudge"
// and "Root.Controls.Default"; optional "Root.Controls.NudgeType",
// "Root.Controls.Rumble", "Root.Controls.ArmSensitivity",
// "Root.Controls.RumbleChooser", "Root.Controller.ArrowLeft" and
// "Root.Controller.ArrowRight" (a missing one gives a screen without that
// control), and "Root.WarningAnim" (clips 0 show, 1 hide) for the warning
// that vibration and the gyro nudge go badly together.
//
// The flipper sensitivity is stored between 0 and 0.45 and shown inverted:
// slider = 1 - stored / 0.45.
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"

class cGUIChooser;
class cGUISlider;
class cMenuButtonComponent;
class cPressableGUIButton;

namespace ControlSettings {
constexpr int NudgeSwipe = 19;
constexpr int NudgeTouch = 17;
constexpr int NudgeGyroAndTouch = 18;
// A type of the profile that the screens never offer.
constexpr int NudgeOther = 14;
constexpr float MaxArmSensitivity = 0.45f;
constexpr float DefaultArmSensitivity = 0.05f;
constexpr float DefaultNudgeSensitivity = 0.6f;
constexpr float DefaultRumbleSensitivity = 0.05f;

// The slider's value of a stored flipper sensitivity (clamped to 0..1) and
// the stored value of a slider's.
float ArmSliderValue(float stored);
float ArmStoredValue(float slider);
// Vibration is on with a gyro nudge.
bool NeedsWarning(bool rumble, int nudgeType);
// Applies the flipper sensitivity to the running table, if any.
void PushArmSensitivity(float stored);
// Plays clip 0 (show) or 1 (hide) of the warning's animation when the
// wanted state differs from the flag, and keeps it in the flag.
void ShowWarning(cGUIQVMovieNodeOwner& anim, bool& shown, bool show);
} // namespace ControlSettings

class cControlsScreen : public cDelayedActivationScreen {
    RTI_DECLARE_CLASS(cControlsScreen)
public:
    enum eComponent {
        NudgeSlider = 0,
        RumbleChooser = 1,
        RumbleSlider = 2,
        NudgeTypeChooser = 3,
        ArmSlider = 4,
        DefaultButton = 5,
        ArrowLeft = 6,
        ArrowRight = 7
    };

    cControlsScreen() = default;
    ~cControlsScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void StartActivation() override;
    void Deactivate(int param) override;
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override;
    void SetupNodes() override;

    bool NeedToShowWarningText() const;
    void RefreshWarningText();
    // The nudge-type chooser's selection and top text from the profile.
    void RefreshNudgeTypeSetting();
    // The widgets follow a newly loaded user profile.
    void OnUserProfileChanged();

    cGUIChooser* GetNudgeTypeChooser() const { return m_NudgeType; }
    cGUIChooser* GetRumbleChooser() const { return m_RumbleChooser; }
    cGUISlider* GetNudgeSlider() const { return m_NudgeSlider; }
    cGUISlider* GetRumbleSlider() const { return m_RumbleSlider; }
    cGUISlider* GetArmSlider() const { return m_ArmSlider; }
    cMenuButtonComponent* GetDefaultButton() const { return m_DefaultButton; }
    bool IsWarningShown() const { return m_WarningShown; }

private:
    void RestoreDefaults();
    void ProfileToSliders();
    void Unsubscribe();

    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_ClipArea;
    cGUIQVMovieNodeOwner m_WarningAnim;
    bool m_WarningShown = false;
    bool m_Subscribed = false;
    // Owned by the component group.
    cGUIChooser* m_NudgeType = nullptr;
    cGUISlider* m_NudgeSlider = nullptr;
    cGUISlider* m_RumbleSlider = nullptr;
    cGUISlider* m_ArmSlider = nullptr;
    cGUIChooser* m_RumbleChooser = nullptr;
    cMenuButtonComponent* m_DefaultButton = nullptr;
    cPressableGUIButton* m_ArrowLeft = nullptr;
    cPressableGUIButton* m_ArrowRight = nullptr;
};
