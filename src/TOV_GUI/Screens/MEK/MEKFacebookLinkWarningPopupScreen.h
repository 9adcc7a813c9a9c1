#pragma once
// The social-account link warning ("FacebookLinkWarningPopupScreen" on the
// popup layer): shown before a booster purchase to a player whose game
// account is not linked to the social network. Continue (id 0) closes it
// with 6 and the purchase goes on; the checkbox (id 1, made only when the
// movie has "Root.Window.Checkbox.Area") and a touch-down on
// "Root.Window.Checkbox.TouchArea" flip the profile's skip-warning setting,
// whose state the plane "Root.Window.Checkbox.Texture" shows with the
// preloaded pictures "gui_checkbox_on.qvt" and "gui_checkbox_off.qvt".
// Leaving asks the profile for its throttled save, so a flipped setting
// persists. The booster purchase opens it with a
// cMEKFacebookLinkWarningMBoxInstance on channel 0.
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Screens/ZIR2/PopupScreenBase.h"

class cGUIQVTexture;
class cMEKPopupScreenButton;
class cSimpleGUIButtonComponent;

class cMEKFacebookLinkWarningPopupScreen : public cPopupScreenBase {
    RTI_DECLARE_CLASS(cMEKFacebookLinkWarningPopupScreen)
public:
    enum eId { IdContinue = 0, IdCheckbox = 1 };
    static constexpr const char* TickedPicture = "gui_checkbox_on.qvt";
    static constexpr const char* UntickedPicture = "gui_checkbox_off.qvt";

    cMEKFacebookLinkWarningPopupScreen() = default;
    ~cMEKFacebookLinkWarningPopupScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    // The popup's clip "in", then the checkbox shows the setting.
    void StartActivation() override;
    // The popup base's (the result reaches the instance), then the
    // profile's throttled save.
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void SetupNodes() override;

    // Flips the skip-warning setting and the picture with it (the profile is
    // written when the popup leaves).
    void OnCheckBoxClicked();

    cMEKPopupScreenButton* GetContinueButton() const { return m_Continue; }
    cSimpleGUIButtonComponent* GetCheckbox() const { return m_Checkbox; }
    // The picture the checkbox plane was given last (null: none yet).
    cGUIQVTexture* GetShownPicture() const { return m_ShownPicture; }

    cGUIQVMovieNodeOwner m_CheckboxTexture;
    cGUIQVMovieNodeOwner m_CheckboxTouchArea;

private:
    void ShowSetting();

    cMEKPopupScreenButton* m_Continue = nullptr;
    cSimpleGUIButtonComponent* m_Checkbox = nullptr;
    cGUIQVTexture* m_ShownPicture = nullptr;
};
