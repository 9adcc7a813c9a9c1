#pragma once
// cEULAPopupScreenButton: the button of the legal-terms popups and of the
// special message box. Below its node: "Area" (the touch area), an optional
// "Anim" whose "default" and "select" clips hand over to each other as the
// focus comes and goes, an optional "Selection" shown with the focus, an
// optional "Caption" (shown at a fixed transparency while the button is
// disabled) and an optional "Icon".
//
// A click is the framework button's (the accept button on the focused
// button, or the end of the held touch's tap): component event 0. Taking
// the focus raises event 1; a touch entering the button plays the
// navigation sound and focuses it.
#include "base/qvtypes.h"
#include "base/ucs2.h"

#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Components/GUIButtonComponent.h"
#include "TOV_GUI/Components/TOVAutoNav.h"

class cGUIQVTexture;

class cEULAPopupScreenButton : public cGUIButtonComponent {
    RTI_DECLARE_CLASS(cEULAPopupScreenButton)
public:
    // Above the button flags: the button is enabled (its caption shows at
    // its own transparency). Set at construction.
    enum : Qv::u32 { FlagButtonEnabled = 1u << 12 };
    // The caption's transparency while the button is disabled.
    static constexpr float DisabledCaptionAlpha = 0.4f;
    static constexpr float MinimumFontSize = 12.0f;

    cEULAPopupScreenButton();
    // activateWithGroup: the group's activation activates the button.
    cEULAPopupScreenButton(GUI::cGUIComponentGroup* group, Qv::SharedPointer<cGUIQVMovie>& movie,
                           const Qv::PureString& path, int id, bool activateWithGroup);
    ~cEULAPopupScreenButton() override;

    void PostInitialize() override;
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
    // Null hides the icon; otherwise the icon shows the texture. Only while
    // the movie is shown.
    void SetIconTexture(cGUIQVTexture* texture);

    bool IsButtonEnabled() const { return (m_Flags & FlagButtonEnabled) != 0; }
    int GetSelectClip() const { return m_SelectClip; }
    int GetDefaultClip() const { return m_DefaultClip; }
    const cGUIQVMovieNodeOwner& GetAnim() const { return m_Anim; }
    const cGUIQVMovieNodeOwner& GetSelection() const { return m_Selection; }
    const cGUIQVMovieNodeOwner& GetCaption() const { return m_CaptionNode; }
    const cGUIQVMovieNodeOwner& GetIcon() const { return m_Icon; }

    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<cNavNode*>(&m_NavNode); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const { return TOVAutoNav::AreaOf(m_Area); }

    tTOVAutoNavInterface<cEULAPopupScreenButton> m_AutoNav{this};
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_Selection;
    cGUIQVMovieNodeOwner m_CaptionNode;
    cGUIQVMovieNodeOwner m_Icon;
    Qv::s16 m_SelectClip = -1;
    Qv::s16 m_DefaultClip = -1;

private:
    // The caption's transparency for the enabled state.
    void ShowCaptionAlpha(bool enabled);
};
