#pragma once
// Sliders: a value between 0 and 1 set by dragging along a slide area, by
// holding a direction button or with the step gesture (kind 8).
//
// cGUISlider is built in code from a descriptor. Its movie node has
// "ScrollAnim" (required: the animation whose time shows the value),
// "SlideArea" (required: the rectangle area the finger drags along, its
// local y axis from top to bottom), and optional "Anim" (clips "in", "out",
// "select", "default"), "Caption" (text) and "Data" ("Tooltip", "DMD").
// A missing required node leaves the slider inert (one log line).
//
// Events to the owner: 1 focused, 4 value changed while it moves, 5 value
// committed (drag ended, button released, step gestures settled).
//
// States: -1 inactive, 0 waiting for the delay, 1 playing "in", 2 active,
// 3 dragging, 5 playing "out".
#include "GUI/Components/BasicNavComponent.h"
#include "GUI/Components/GUITouchArea.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "base/embeddedstring.h"

class cGUISlider;

// The slider's slide area: hands gestures and touch enter and leave to the
// slider besides its own tracking.
class cGUISliderTouchArea : public cGUITouchArea {
public:
    cGUISliderTouchArea() = default;
    void SetSlider(cGUISlider* slider) { m_Slider = slider; }
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    void OnGesture(GUI::sGestureData& event) override;

private:
    cGUISlider* m_Slider = nullptr;
};

namespace SliderMath {
// The value of a position 0..1 along a slide area with a dead zone of
// `margin` at each end: 0 below the margin, 1 above 1 - margin, linear
// between. A margin of 0.5 or more (or NaN) leaves no middle: the position
// is clamped.
float FromPosition(float position, float margin);
float Clamp01(float value);
} // namespace SliderMath

class cGUISlider : public cBasicNavComponent {
    RTI_DECLARE_CLASS(cGUISlider)
public:
    struct sDescriptor {
        Qv::s16 m_IncreaseButton = 5;
        Qv::s16 m_DecreaseButton = 6;
        float m_Step = 0.01f;
        float m_Margin = 0.0f;
        Qv::s16 m_TouchFilter = 1;
        Qv::u8 m_Invert = 0;
    };

    enum eState { StateInactive = -1, StateWaiting = 0, StateIn = 1, StateActive = 2, StateDragging = 3, StateOut = 5 };
    static constexpr int EventFocused = 1;
    static constexpr int EventValueChanged = 4;
    static constexpr int EventValueCommitted = 5;
    static constexpr Qv::u32 StepGesture = 8;
    // Step gestures settle this long after the last one.
    static constexpr float GestureCommitDelay = 0.3f;
    static constexpr float NoDelay = -0.5f;

    cGUISlider();
    // Group, movie, node path, descriptor, component id, activation delay
    // (below -0.5: none, the slider shows at the end of its "in" clip).
    cGUISlider(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
               const Qv::PureString& path, const sDescriptor& descriptor, int id, float delay);
    ~cGUISlider() override;

    void Initialize() override { m_Value = 0.0f; }
    void PostInitialize() override;
    void SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie) override;
    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void Disable() override;
    void Enable() override;
    Qv::PureUcs2 GetTooltip() override;
    Qv::PureString GetDMDClip() const override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    void OnGesture(GUI::sGestureData& event) override;
    bool CheckTouch(const GUI::sTouchEventData& event) const override;

    // Shows a value (clamped to 0..1) without animation or event.
    void SetValue(float value);
    float GetValue() const { return m_Value; }
    int GetState() const { return m_State; }
    bool IsInert() const { return m_Inert; }
    bool IsDisabled() const { return m_Disabled; }
    const sDescriptor& GetDescriptor() const { return m_Descriptor; }
    float GetCommitCountdown() const { return m_CommitCountdown; }
    float GetDelay() const { return m_Delay; }
    // The activation delay (below -0.5: none) and the end margin (0..0.5).
    void SetDelay(float delay) { m_Delay = delay == delay ? delay : NoDelay - 0.5f; }
    void SetMargin(float margin)
    {
        if (margin >= 0.0f && margin < 0.5f)
            m_Descriptor.m_Margin = margin;
    }
    void SetCaptionKey(const Qv::PureString& key) { m_CaptionKey.set(key); }
    void SetTooltipKey(const Qv::PureString& key) { m_TooltipKey.set(key); }
    // The time "ScrollAnim" shows (value x its length in seconds), -1
    // without it.
    float GetScrollTime() const;

    // Takes the value from a position 0..1 along the slide area (as the
    // area measures it: from its top), with the invert flag and margin.
    void SetValueFromPosition(float position);

    cGUISliderTouchArea& GetSlideArea() { return m_SlideArea; }
    // Registers the slide area, the slider's touch receiver.
    void AddTo(GUI::cGUITouchHandler* handler) override;

    // What the slide area reports: a touch came over it, a gesture reached
    // it (before its own tracking).
    void AreaEntered();
    void AreaGesture(GUI::sGestureData& event);

    // Automatic focus navigation over the caption's box.
    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<cNavNode*>(&m_NavNode); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const { return TOVAutoNav::TextBoxOf(m_Caption); }
    tTOVAutoNavInterface<cGUISlider> m_AutoNav{this};

private:
    void SetValue_(float value);
    void ShowScroll();
    void BindArea();
    void BindChild(cGUIQVMovieNodeOwner& owner, const char* name, bool required);
    bool PlayClip(const char* name);
    bool AnimPlaying() const;
    void ClearSlide();
    void UpdateButtonSlide();
    void CaptionAlpha(float alpha);

    sDescriptor m_Descriptor;
    float m_Value = 0.0f;
    int m_State = StateInactive;
    int m_InClip = -1;
    float m_Countdown = 0.0f;
    float m_Delay = NoDelay - 0.5f;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_ScrollAnim;
    cGUIQVMovieNodeOwner m_Caption;
    cGUIQVMovieNodeOwner m_SlideAreaNode;
    cGUIQVMovieNodeOwner m_Data;
    Qv::s16 m_SlideDirection = 0;
    bool m_StepPending = false;
    int m_HeldButton = -1;
    float m_CommitCountdown = -1.0f;
    Qv::EmbeddedString<64> m_CaptionKey;
    Qv::EmbeddedString<64> m_TooltipKey;
    cGUISliderTouchArea m_SlideArea;
    bool m_Inert = false;
    // Disable's dim caption and still slide; apart from FlagEnabled, which
    // says whether the group activates the slider.
    bool m_Disabled = false;
};
