#pragma once
// The settings screens: menu screens whose menu sets (sliders, choosers and
// buttons laid out by the GUI configuration) are bound to the reflected
// properties and functions below. The screens only read and write the player
// profile (the signed-in user's copy when one is loaded).
//
// cAudioSettingsScreen: "SFXVolume", "PhysicalSFXVolume", "MusicVolume"
// (floats 0..1, stored at once; the sound manager's level of that sound type
// follows when it differs, so the change is heard at once), "DMSize" (the
// dot-matrix size field of the table HUD word, 0..3). Functions
// "PlaySFXSample", "PlayPhysicalSFXSample", "OnSliderFocused",
// "OnResetFocused", "OnResetToDefault", "IsPauseMenu".
//
// cZIR2VisualSettingsScreen: "DMSize" (3 for any non-zero size in notched
// mode), "ScreenOrientation" (the profile's byte, 0..3; a desktop window
// does not turn, the value is only kept), "DayNight" (0, writes ignored).
// Functions "OnResetToDefault", "IsPauseMenu", "IsIphoneXMode".
//
// Each change is saved like every profile setting (within a few seconds,
// the screen still open); both also write the profile file when they close,
// unless the layer only takes them down to bring them back (deactivation
// value 255).
//
// cAFXSettingScreen keeps working copies of the score pop-up thresholds, the
// ball trail and the competition notices ("PopupScore", "PopupScoreMajor",
// "BallTrail", "IGC"; "SetIGC" switches the last on) from its activation and
// writes them to the profile when it closes. In the profile a major threshold
// of 2147483647 means off; on the screen that is 0. Functions
// "OnPopupScoreStep" and "OnMajorPopupScoreStep" (choosers' step callbacks),
// "IsMajorPopupScoreDisabled", "OnResetToDefault".
//
// "GFXQuality" (audio and visual) stands for nothing on this system: it
// reads 0 and ignores writes, with one log line per screen.
#include "Process/PlatformLib/Event.h"
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"

class cGUIChooserBase;

namespace SettingsScreens {
// The profile's "off" of the major pop-up threshold.
constexpr int MajorOffInProfile = 2147483647;
constexpr int OrientationCount = 4;
constexpr int DMSizeMax = 3;
// GUI sounds of the samples.
constexpr int SFXSampleSound = 16;
constexpr int PhysicalSFXSampleSound = 17;

// The dot-matrix size field of a table HUD word, and the word with the field
// replaced (the size kept within 0..3).
int DMSizeOf(int hudWord);
int WithDMSize(int hudWord, int size);
// The index reached from index by step over n options, wrapping: below 0
// gives n - 1, n or more gives 0.
int WrapIndex(int index, int step, int n);
// Notched-display mode as the visual screen sees it: the device's, as the
// query the shell installs answers it (none: no notch), unless a test forces
// it (null gives the device's back).
bool NotchedMode();
void SetNotchedModeQuery(bool (*query)());
void ForceNotchedMode(const bool* forced);
} // namespace SettingsScreens

// The common part: the profile-changed subscription, the refresh and the
// "GFXQuality" placeholder.
class cSettingsScreenBase : public cMenuScreen {
    RTI_DECLARE_CLASS(cSettingsScreenBase)
public:
    cSettingsScreenBase() = default;
    ~cSettingsScreenBase() override;

    // The bound widgets read their properties again.
    void RefreshMenu();
    // A profile was loaded for the signed-in user: the widgets follow.
    virtual void OnUserProfileChanged();
    bool IsSubscribed() const { return m_Subscribed; }

    // "IsPauseMenu": the screen's layer is the pause menu (the text is not used).
    bool IsPauseMenuFn(const Qv::PureString& unused);
    int GetGFXQuality() const;
    void SetGFXQuality(int value);

protected:
    void Subscribe();
    void Unsubscribe();
    // The deactivation value 255: the layer takes the screen down itself.
    bool TakenDownByLayer() const { return m_ActivationParam == ReactivationParam; }

private:
    bool m_Subscribed = false;
    mutable bool m_GFXReported = false;
};

class cAudioSettingsScreen : public cSettingsScreenBase {
    RTI_DECLARE_CLASS(cAudioSettingsScreen)
public:
    cAudioSettingsScreen() = default;
    ~cAudioSettingsScreen() override;

    void StartActivation() override;
    void Deactivated() override;

    float GetSFXVolume() const;
    void SetSFXVolume(float volume);
    float GetPhysicalSFXVolume() const;
    void SetPhysicalSFXVolume(float volume);
    float GetMusicVolume() const;
    void SetMusicVolume(float volume);
    int GetDMSize() const;
    void SetDMSize(int size);

    void PlaySFXSample(int unused);
    void PlayPhysicalSFXSample(int unused);
    void OnSliderFocused(int unused);
    void OnResetFocused(int unused);
    void OnResetToDefault(int unused);

    cButtonLayer::cButtonSet& GetSliderButtonSet() { return m_SliderButtons; }

protected:
    cGUIMenuInterface* CreateMenuInterface() override;

private:
    // Stores the volume of the sound type (0 effects, 1 table sounds,
    // 2 music) and sets the sound manager's level when it differs.
    void StoreVolume(int type, float volume);

    // The context buttons while a slider has the focus: none.
    cButtonLayer::cButtonSet m_SliderButtons;
};

class cZIR2VisualSettingsScreen : public cSettingsScreenBase {
    RTI_DECLARE_CLASS(cZIR2VisualSettingsScreen)
public:
    cZIR2VisualSettingsScreen() = default;
    ~cZIR2VisualSettingsScreen() override;

    void StartActivation() override;
    void Deactivated() override;

    int GetDMSize() const;
    void SetDMSize(int size);
    int GetScreenOrientation() const;
    void SetScreenOrientation(int orientation);
    int GetDayNight() const { return 0; }
    void SetDayNight(int) {}

    void OnResetToDefault(int unused);
    bool IsIphoneXMode();

protected:
    cGUIMenuInterface* CreateMenuInterface() override;
};

class cAFXSettingScreen : public cSettingsScreenBase {
    RTI_DECLARE_CLASS(cAFXSettingScreen)
public:
    cAFXSettingScreen() = default;
    ~cAFXSettingScreen() override;

    void StartActivation() override;
    void Deactivated() override;
    // The working copies stay: they reach the profile when the screen closes.
    void OnUserProfileChanged() override;

    int OnPopupScoreStep(int current, int step, cGUIChooserBase* chooser);
    int OnMajorPopupScoreStep(int current, int step, cGUIChooserBase* chooser);
    bool IsMajorPopupScoreDisabled(const Qv::PureString& unused);
    void OnResetToDefault(int unused);

    // The profile into the working copies (major off as 0); sets the loaded
    // flag.
    void LoadWorkingCopies();
    // The working copies into the profile (major 0 as off; the competition
    // notices only with "SetIGC") and the file written.
    void SaveWorkingCopies();
    bool IsLoaded() const { return m_Loaded; }

    bool m_SetIGC = false;
    int m_PopupScore = 1;
    int m_PopupScoreMajor = 1000000;
    int m_BallTrail = 1;
    int m_IGC = 1;

protected:
    cGUIMenuInterface* CreateMenuInterface() override;

private:
    bool m_Loaded = false;
};

GUI_MENU_INTERFACE_DECLARE(cAudioSettingsScreen)
GUI_MENU_INTERFACE_DECLARE(cZIR2VisualSettingsScreen)
GUI_MENU_INTERFACE_DECLARE(cAFXSettingScreen)

class cAudioSettingsScreenInterface : public tGUIMenuInterface<cAudioSettingsScreen> {
    RTI_DECLARE_CLASS(cAudioSettingsScreenInterface)
public:
    explicit cAudioSettingsScreenInterface(cAudioSettingsScreen* screen = nullptr)
        : tGUIMenuInterface<cAudioSettingsScreen>(screen)
    {
    }
};

class cZIR2VisualSettingsScreenInterface : public tGUIMenuInterface<cZIR2VisualSettingsScreen> {
    RTI_DECLARE_CLASS(cZIR2VisualSettingsScreenInterface)
public:
    explicit cZIR2VisualSettingsScreenInterface(cZIR2VisualSettingsScreen* screen = nullptr)
        : tGUIMenuInterface<cZIR2VisualSettingsScreen>(screen)
    {
    }
};

class cAFXSettingScreenInterface : public tGUIMenuInterface<cAFXSettingScreen> {
    RTI_DECLARE_CLASS(cAFXSettingScreenInterface)
public:
    explicit cAFXSettingScreenInterface(cAFXSettingScreen* screen = nullptr)
        : tGUIMenuInterface<cAFXSettingScreen>(screen)
    {
    }
};
