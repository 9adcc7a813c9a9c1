#pragma once
// Flat buttons of the METRO look.
//
// cMETROButtonComponent is drawn in a colour state: white while usable,
// grey while disabled (every activation starts white); its "Selection" node
// shows while it is focused. It tells the screen when it gains the focus
// (event 1) but not when it loses it.
//
// cMETROBackButton uses only its "Icon" plane, which shows its default
// texture while focused and its own texture otherwise; it leaves in one
// step.
#include "base/qvtypes.h"

#include "TOV_GUI/Components/GUIButtonComponent.h"
#include "TOV_GUI/Components/TOVAutoNav.h"

class cMETROButtonComponent : public cGUIButtonComponent {
    RTI_DECLARE_CLASS(cMETROButtonComponent)
public:
    static constexpr unsigned int ColorWhite = 0xFFFFFFFFu;
    static constexpr unsigned int ColorGrey = 0x88888888u;

    // Plays the press sound on clicks.
    cMETROButtonComponent();
    ~cMETROButtonComponent() override;

    void Initialize() override {}
    void PostInitialize() override { SetupNodes(); }
    void Activate() override;
    void Update(float) override {}
    void Deactivate() override;
    void Deactivated() override;
    void Disable() override;
    void Enable() override;
    void SetupNodes() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    void OnGesture(GUI::sGestureData& event) override;

    // The colour state, 0xRRGGBB (the top byte is ignored), on the icon's
    // "color" and the caption's text colour.
    void SetColor(int color);

    cGUIQVMovieNodeOwner m_Selection;
    cGUIQVMovieNodeOwner m_Caption;
    cGUIQVMovieNodeOwner m_Icon;

    // Automatic focus navigation: the button's node, over its area.
    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<cNavNode*>(&m_NavNode); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const { return TOVAutoNav::AreaOf(m_Area); }
    tTOVAutoNavInterface<cMETROButtonComponent> m_AutoNav{this};

protected:
    void PlayPressSound();
};

class cMETROBackButton : public cMETROButtonComponent {
    RTI_DECLARE_CLASS(cMETROBackButton)
public:
    cMETROBackButton();
    ~cMETROBackButton() override;

    void Activate() override;
    void Deactivate() override;
    void Deactivated() override;
    void SetupNodes() override;
    void OnFocused() override;
    void OnFocusLost() override;

    cGUIQVMovieNodeOwner m_BackIcon;

protected:
    // The icon's default texture (focused) or its own (not focused).
    void ShowFocusTexture(bool focused, bool force);
};
