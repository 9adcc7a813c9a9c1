#pragma once
// Light widgets of configuration-built menus driven by keys or a game pad:
// a plain button, an option stepper that cross-fades from one option to the
// next, a two-position switch on the stepper, and a slider with a thumb that
// travels along a bar. All bind "Area" (their hit and layout area) and
// "Anim" (clip 0 plays on focus, clip 1 on focus loss); a missing required
// node leaves the widget inert, with one log line.
//
// Events: 0 selected (button), 1 focused, 4 value changed (stepper, slider
// while it moves), 5 value committed (slider).
#include <memory>

#include "GUI/Components/GUITouchArea.h"
#include "GUI/Components/GUITouchButton.h"
#include "TOV_GUI/Components/GUIButtonComponent.h"
#include "TOV_GUI/Components/TOVAutoNav.h"

namespace Qv::Fp {
class Space;
} // namespace Qv::Fp

class cMenuSetButtonComponent : public cMenuSetBasicComponent {
    RTI_DECLARE_CLASS(cMenuSetButtonComponent)
public:
    static constexpr int EventSelected = 0;
    static constexpr int EventFocused = 1;

    cMenuSetButtonComponent() = default;
    cMenuSetButtonComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                            const Qv::PureString& path, int id)
        : cMenuSetBasicComponent(group, movie, path, id)
    {
    }

    void PostInitialize() override { SetupNodes(); }
    void SetupNodes() override;
    void Activate() override;
    void Deactivate() override;
    void Deactivated() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnGesture(GUI::sGestureData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;

    // The cGUISFX effect a selection plays; -1 (the default) plays none.
    void SetSelectionSound(int sound) { m_SelectionSound = sound; }
    int GetSelectionSound() const { return m_SelectionSound; }
    bool IsInert() const { return !m_Usable; }

    cGUIQVMovieNodeOwner m_Anim;
    int m_SelectionSound = -1;

    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<cNavNode*>(&m_NavNode); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const;
    tTOVAutoNavInterface<cMenuSetButtonComponent> m_AutoNav{this};

private:
    void Select();
};

class cMenuSetChooserBaseComponent : public cMenuSetBasicComponent {
    RTI_DECLARE_ABSTRACT_CLASS(cMenuSetChooserBaseComponent)
public:
    enum eFade { FadeIdle = 0, FadeOut = 1, FadeIn = 2 };
    static constexpr int EventFocused = 1;
    static constexpr int EventValueChanged = 4;
    // The fade moves this much each update.
    static constexpr float FadeStep = 0.2f;

    cMenuSetChooserBaseComponent();
    cMenuSetChooserBaseComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                 const Qv::PureString& path, int id);
    ~cMenuSetChooserBaseComponent() override;

    void PostInitialize() override;
    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGesture(GUI::sGestureData& event) override;
    bool CheckTouch(const GUI::sTouchEventData& event) const override;
    void OnFocused() override;
    void OnFocusLost() override;

    virtual void SetOption() = 0;
    virtual void SetOptionAlpha(float alpha) = 0;
    virtual void SetOptionPos() = 0;

    // Selects the index, wrapping around the option count.
    void SetSelected(int index);
    // A touch button's click: next +1, previous -1; other ids are ignored.
    void OnClicked(int buttonId);

    // Settings of the stepper (none come from configuration).
    void SetOptionCount(int count) { m_OptionCount = count > 0 ? count : 0; }
    void SetButtonIds(int next, int previous)
    {
        m_NextId = next;
        m_PrevId = previous;
    }
    // Takes touch buttons (previous, next); their ids are the button ids.
    void SetTouchButtons(std::unique_ptr<cGUIBasicTouchButton> previous, std::unique_ptr<cGUIBasicTouchButton> next);

    int GetSelected() const { return m_Selected; }
    int GetFade() const { return m_Fade; }
    float GetAlpha() const { return m_Alpha; }
    float GetTargetAlpha() const { return m_TargetAlpha; }
    int GetOptionCount() const { return m_OptionCount; }
    bool IsInert() const { return !m_Usable; }

    int m_Fade = FadeIdle;
    float m_Alpha = 1.0f;
    float m_TargetAlpha = 1.0f;
    int m_OptionCount = 0;
    int m_Selected = -1;
    cGUIQVMovieNodeOwner m_Name;
    cGUIQVMovieNodeOwner m_Anim;
    int m_NextId = -1;
    int m_PrevId = -1;
    std::unique_ptr<cGUIBasicTouchButton> m_PrevButton;
    std::unique_ptr<cGUIBasicTouchButton> m_NextButton;
    tSimpleGUITouchButtonTarget<cMenuSetChooserBaseComponent> m_ButtonTarget;

protected:
    void Step(int step);
};

class cMenuSetSwitchComponent : public cMenuSetChooserBaseComponent {
    RTI_DECLARE_CLASS(cMenuSetSwitchComponent)
public:
    cMenuSetSwitchComponent() = default;
    cMenuSetSwitchComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                            const Qv::PureString& path, int id)
        : cMenuSetChooserBaseComponent(group, movie, path, id)
    {
    }

    void SetupNodes() override;
    void SetOption() override;
    void SetOptionAlpha(float) override {}
    void SetOptionPos() override {}

    // Whether the "on" or the "off" look of a side shows (for tests and
    // hosts): side 0 previous, 1 next.
    bool IsOnShown(int side) const;

    Qv::Fp::Space* m_Spaces[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}}; // [side][on, off]

    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<cNavNode*>(&m_NavNode); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const;
    tTOVAutoNavInterface<cMenuSetSwitchComponent> m_AutoNav{this};
};

class cMenuSetSliderComponent : public cMenuSetBasicComponent {
    RTI_DECLARE_CLASS(cMenuSetSliderComponent)
public:
    enum eState { StateInactive = -1, StateIdle = 0, StateDragging = 1 };
    static constexpr int EventFocused = 1;
    static constexpr int EventValueChanged = 4;
    static constexpr int EventValueCommitted = 5;

    cMenuSetSliderComponent() = default;
    cMenuSetSliderComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                            const Qv::PureString& path, int id)
        : cMenuSetBasicComponent(group, movie, path, id)
    {
    }

    void Initialize() override;
    void PostInitialize() override;
    void SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie) override;
    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGesture(GUI::sGestureData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;

    // Shows a value (clamped to 0..1) without an event.
    void SetValue(float value);
    float GetValue() const { return m_Value; }
    float GetShownValue() const { return m_ShownValue; }
    int GetState() const { return m_State; }
    bool IsInert() const { return !m_Usable; }
    // Settings (none come from configuration).
    void SetButtons(int increase, int decrease)
    {
        m_IncreaseButton = increase;
        m_DecreaseButton = decrease;
    }
    void SetStep(float step);
    void SetMargin(float margin);
    // Takes the value from a position 0..1 along the slide area's x axis.
    void SetValueFromPosition(float position);
    // Places the thumb for the value along the bar.
    void UpdateThumbPosition();

    int m_IncreaseButton = 5;
    int m_DecreaseButton = 6;
    int m_TouchFilter = 1;
    float m_Step = 0.01f;
    float m_Margin = 0.0f;
    float m_Value = 0.0f;
    float m_ShownValue = 0.0f;
    int m_State = StateInactive;
    cGUIQVMovieNodeOwner m_Caption;
    cGUIQVMovieNodeOwner m_SlideArea;
    cGUIQVMovieNodeOwner m_SlideBar;
    cGUIQVMovieNodeOwner m_Thumb;
    cGUIQVMovieNodeOwner m_Selection;
    cGUIQVMovieNodeOwner m_Anim;
    cGUITouchArea m_SlideTouch;
    Qv::s16 m_SlideDirection = 0;
    bool m_StepPending = false;
    int m_HeldButton = -1;

    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<cNavNode*>(&m_NavNode); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const;
    tTOVAutoNavInterface<cMenuSetSliderComponent> m_AutoNav{this};

private:
    void SetValue_(float value);
    void BindArea();
    void ClearSlide();
};
