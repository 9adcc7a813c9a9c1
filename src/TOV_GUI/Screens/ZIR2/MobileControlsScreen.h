#pragma once
// cMobileControlsScreen: the control settings as a menu-set screen. Its menu
// options read and write the settings through the screen's script-visible
// properties and ask its functions whether an option is disabled:
//
//   NudgeType (int), NudgeSensitivity (float), ArmSensitivity (float, shown
//   inverted: 1 - stored / 0.45), RumbleState (int, 1 on, anything else off),
//   RumbleSensitivity (float); IsNudgeSensitivityDisabled,
//   IsArmSensitivityDisabled, IsRumbleDisabled, IsVibratorNotAvailable (each
//   taking the option's text); OnResetToDefault (int).
//
// A change of the nudge type or of vibration refreshes the menu and the
// warning ("Root.WarningAnim", when the movie has it). Leaving the screen
// writes the profile file, except when it only turns with the device.
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"

class cMobileControlsScreen : public cMenuScreen {
    RTI_DECLARE_CLASS(cMobileControlsScreen)
public:
    cMobileControlsScreen() = default;
    ~cMobileControlsScreen() override;

    void StartActivation() override;
    void Deactivate(int param) override;
    void Deactivated() override;
    void SetupNodes() override;

    int GetNudgeType() const;
    void SetNudgeType(int type);
    float GetNudgeSensitivity() const;
    void SetNudgeSensitivity(float value);
    float GetArmSensitivity() const;
    void SetArmSensitivity(float value);
    int GetRumbleState() const;
    void SetRumbleState(int state);
    float GetRumbleSensitivity() const;
    void SetRumbleSensitivity(float value);

    bool IsNudgeSensitivityDisabled(const Qv::PureString& option);
    bool IsArmSensitivityDisabled(const Qv::PureString& option);
    bool IsRumbleDisabled(const Qv::PureString& option);
    bool IsVibratorNotAvailable(const Qv::PureString& option);
    // Every setting back to its default (the flipper's also in a running
    // table).
    void OnResetToDefault(int);

    bool NeedToShowWarningText() const;
    void RefreshWarningText();
    bool IsWarningShown() const { return m_WarningShown; }

protected:
    cGUIMenuInterface* CreateMenuInterface() override;

private:
    void Refresh();

    cGUIQVMovieNodeOwner m_WarningAnim;
    bool m_WarningShown = false;
    // The deactivation under way only turns the screen with the device.
    bool m_Turning = false;
};

GUI_MENU_INTERFACE_DECLARE(cMobileControlsScreen)

// The screen's menu interface, creatable by its own name.
class cMobileControlsScreenInterface : public tGUIMenuInterface<cMobileControlsScreen> {
    RTI_DECLARE_CLASS(cMobileControlsScreenInterface)
public:
    explicit cMobileControlsScreenInterface(cMobileControlsScreen* screen = nullptr)
        : tGUIMenuInterface<cMobileControlsScreen>(screen)
    {
    }
};
