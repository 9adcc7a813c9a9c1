#pragma once
// cButtonSetButton: the animated button that screens create on named nodes
// of their movie. Below its root node it finds (all optional but "Anim" and
// "Area"): a caption, an icon plane, a selection highlight, a tooltip with
// its own "Anim", a logo fader ("AnimLogoFader.Anim") and a data node.
//
// Its state (see ChangeState) follows the clips of "Anim": 1 waits out the
// activation delay before the "in" (or "out") clip, 2 plays it, 0 rests, 3
// is selected, 4 pressed by touch, 5 pressed by a key, 6 holds a click until
// the press sound has finished (click-after-sound mode).
//
// cGUIMultiScreenButton takes its focus from a navigation node that a
// screen owns and shares; cPressableGUIButton clicks on touch-down and
// repeats while held.
#include "base/qvtypes.h"
#include "base/ucs2.h"

#include "GUI/GUINavigationLayout.h"
#include "TOV_GUI/Components/GUIButtonComponent.h"
#include "TOV_GUI/Components/TOVAutoNav.h"

namespace Qv::Fp {
class Space;
} // namespace Qv::Fp

class cButtonSetButton : public cGUIButtonComponent {
    RTI_DECLARE_CLASS(cButtonSetButton)
public:
    enum eState : Qv::s32 {
        eState_Idle = 0,
        eState_Delay = 1,
        eState_InOut = 2,
        eState_Selected = 3,
        eState_TouchPressed = 4,
        eState_ButtonPressed = 5,
        eState_ClickPending = 6,
    };
    enum eTooltipState : Qv::s8 {
        eTooltip_Hidden = 0,
        eTooltip_Waiting = 1,
        eTooltip_Appearing = 2,
        eTooltip_Shown = 3,
        eTooltip_Disappearing = 4,
    };
    // Delays of this length or more show the button without its "in" clip.
    static constexpr float NoInClipDelay = 0.5f;
    static constexpr float TooltipDelay = 0.5f;

    // Created by class name: no activation delay.
    cButtonSetButton();
    cButtonSetButton(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                     const Qv::PureString& path, int id, float activationDelay);
    ~cButtonSetButton() override;

    void Initialize() override {}
    void PostInitialize() override { SetupNodes(); }
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void Enable() override;
    void SetupNodes() override;
    Qv::PureUcs2 GetTooltip() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    void OnGesture(GUI::sGestureData& event) override;

    // Starts the appearance, and the disappearance.
    virtual void OnActivate();
    virtual void OnDeactivate();
    // Sets the state field; subclasses add effects.
    virtual void ChangeState(int state);

    // The caption, fitted from the node's own size down to 12.
    void SetText(const Qv::Ucs2& text);
    // The icon's "color" from 0xRRGGBB (the top byte is ignored).
    void SetColor(unsigned int color);
    // The icon's "textureSaturation", written only when it changes.
    void SetSaturation(float saturation);

    int GetState() const { return m_State; }
    Qv::s8 GetTooltipState() const { return m_TooltipState; }
    float GetActivationDelay() const { return m_ActivationDelay; }
    bool IsClickPending() const { return (m_Flags & FlagClickPending) != 0; }

    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_Icon;
    cGUIQVMovieNodeOwner m_Selection;
    cGUIQVMovieNodeOwner m_Tooltip;
    cGUIQVMovieNodeOwner m_TooltipAnim;
    cGUIQVMovieNodeOwner m_LogoFader;
    cGUIQVMovieNodeOwner m_Data;
    cGUIQVMovieNodeOwner m_Caption;
    float m_DelayTimer = 0.0f;
    float m_ActivationDelay = 0.0f;
    float m_TooltipTimer = 0.0f;
    Qv::s8 m_TooltipState = eTooltip_Hidden;
    Qv::s8 m_HitClip = -1;
    Qv::s8 m_DefaultClip = -1;
    Qv::s8 m_SelectClip = -1;
    Qv::s32 m_State = eState_Idle;
    bool m_PlayInOut = true;
    Qv::Fp::Space* m_ParticleSpace = nullptr;
    // For the button's owner; cleared by Enable and a full Deactivated.
    Qv::s32 m_UserValue = 0;
    // Owners set it: a click is reported only once the press sound ends.
    bool m_ClickAfterSound = false;

    // Automatic focus navigation: the button's node, over its area.
    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<cNavNode*>(&m_NavNode); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const { return TOVAutoNav::AreaOf(m_Area); }
    tTOVAutoNavInterface<cButtonSetButton> m_AutoNav{this};

protected:
    // Changes the state with its clips (selected, pressed, idle).
    void SetFocusState(int state);
    // Whether the touch node holds a touch.
    bool HoldsTouch() const;
    void PlayPressSound();
    bool IsPressSoundPlaying() const;
    void StartTooltip();
    void AdvanceTooltip(float dt);
    void FinishTooltip();
    // Plays a clip of Anim (when it exists) forwards from its start.
    void PlayClip(int clip);
};

class cGUIMultiScreenButton : public cButtonSetButton {
    RTI_DECLARE_CLASS(cGUIMultiScreenButton)
public:
    // A screen's navigation node that stands for the shared button: it
    // forwards to the button attached to it; its enable flag gates
    // IsNavigationActive.
    class cScreenNavNode : public GUI::cGUINavigationNode {
    public:
        cScreenNavNode() = default;
        ~cScreenNavNode() override;

        bool IsNavigationActive() const override;
        bool IsFocused() const override;
        bool OnButtonEvent(GUI::sButtonEventData& event) override;
        void OnFocused() override;
        void OnFocusLost() override;

        void SetButton(cGUIMultiScreenButton* button) { m_Button = button; }
        cGUIMultiScreenButton* GetButton() const { return m_Button; }
        void SetEnabled(bool enabled) { m_Enabled = enabled; }
        bool IsEnabled() const { return m_Enabled; }

        cGUIMultiScreenButton* m_Button = nullptr;
        bool m_Enabled = true;
    };

    cGUIMultiScreenButton();
    cGUIMultiScreenButton(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                          const Qv::PureString& path, int id, float activationDelay);
    ~cGUIMultiScreenButton() override;

    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;

    // Attaches the node (it points back to this button), then drops the
    // focus.
    void SetScreenNavNode(cScreenNavNode* node);
    void ClearScreenNavNode() { m_ScreenNavNode = nullptr; }
    cScreenNavNode* GetScreenNavNode() const { return m_ScreenNavNode; }

    cScreenNavNode* m_ScreenNavNode = nullptr;
};

class cPressableGUIButton : public cButtonSetButton {
    RTI_DECLARE_CLASS(cPressableGUIButton)
public:
    static constexpr float FirstRepeat = 0.5f;
    static constexpr float RepeatFactor = 0.6f;
    static constexpr float ShortestRepeat = 0.08f;

    cPressableGUIButton();
    cPressableGUIButton(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                        const Qv::PureString& path, int id, float activationDelay);
    ~cPressableGUIButton() override;

    void Update(float dt) override;
    void Deactivated() override;
    void OnGesture(GUI::sGestureData& event) override;
    void OnTouchLeave(int touchId) override;

    bool IsPressed() const { return m_Pressed; }

    Qv::s32 m_HeldTouchId = -1;
    float m_RepeatTimer = 0.0f;
    float m_RepeatInterval = 0.0f;
    bool m_Pressed = false;
};
