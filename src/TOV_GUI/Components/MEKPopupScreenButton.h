#pragma once
// cMEKPopupScreenButton: the button of the popup screens. Its "Anim"
// cross-fades between the "default" and "select" clips as the focus comes
// and goes (a half-played switch reverses from the mirrored point), its
// "Caption" takes the selection colour with the focus and shows at a fixed
// transparency while the button is disabled. A click is the framework
// button's (the accept button, or the end of the held touch's tap): event
// 0, without a sound; the focus sends event 1; a touch entering the button
// plays the navigation sound.
//
// "Area", "Anim" and "Caption" must exist below the button's node; a movie
// without one of them leaves the button inert (one log line). Popups that
// construct it with activateWithGroup false activate it themselves.
#include "TOV_GUI/Components/GUIButtonComponent.h"
#include "TOV_GUI/Components/TOVAutoNav.h"

class cMEKPopupScreenButton : public cGUIButtonComponent {
    RTI_DECLARE_CLASS(cMEKPopupScreenButton)
public:
    // Above the button flags: the button is enabled (its caption is shown at
    // its own transparency). Set at construction.
    enum : Qv::u32 { FlagButtonEnabled = 1u << 12 };
    // The caption's transparency while the button is disabled.
    static constexpr float DisabledCaptionAlpha = 0.4f;

    cMEKPopupScreenButton();
    cMEKPopupScreenButton(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                          const Qv::PureString& path, int id, bool activateWithGroup);
    ~cMEKPopupScreenButton() override;

    void PostInitialize() override { SetupNodes(); }
    void Activate() override;
    void Update(float) override {}
    void Deactivate() override;
    void Deactivated() override;
    void Disable() override;
    void Enable() override;
    void SetupNodes() override;
    void OnFocused() override;
    void OnFocusLost() override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;

    // The caption's text, fitted from the node's own size down to 12; only
    // while the caption is visible.
    void SetCaption(const Qv::PureUcs2& text);

    bool IsButtonEnabled() const { return (m_Flags & FlagButtonEnabled) != 0; }
    // A disabled button is passed over by the direction keys: focus on it
    // would mark a button that does nothing.
    bool IsNavigationActive() const override { return cGUIButtonComponent::IsNavigationActive() && IsButtonEnabled(); }
    int GetSelectClip() const { return m_SelectClip; }
    int GetDefaultClip() const { return m_DefaultClip; }

    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<cNavNode*>(&m_NavNode); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const { return TOVAutoNav::AreaOf(m_Area); }
    tTOVAutoNavInterface<cMEKPopupScreenButton> m_AutoNav{this};

    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_Caption;
    Qv::s16 m_SelectClip = -1;
    Qv::s16 m_DefaultClip = -1;

private:
    // The caption's transparency for the enabled state.
    void ShowCaptionAlpha(bool enabled);
    // Hands the anim over from one clip to the other at the mirrored point.
    void SwitchClip(int from, int to);
};
