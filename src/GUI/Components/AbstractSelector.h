#pragma once
// cAbstractSelector: selects one item of a numbered range by dragging, by
// button impulses and by animation. A drag moves the position directly;
// lifting the finger hands the drag's speed to a coast; the result is the
// selected item and the fraction towards the next one, for drawing.
//
// States: 0 and 1 animated, 2 touch scrolling, 3 idle.
#include "base/qvtypes.h"

#include "GUI/Components/AnimatedSelector.h"
#include "GUI/Components/TouchScroller.h"

class cAbstractSelector {
public:
    enum eStates : Qv::u8 { eState_Animated0 = 0, eState_Animated = 1, eState_TouchScrolling = 2, eState_Idle = 3 };
    // The unclaimed step gesture of the held touch gives an impulse along
    // its vertical delta.
    static constexpr Qv::u32 StepGesture = 8;
    // A button impulse adds this many impulse steps to the speed.
    static constexpr float ImpulseFactor = 30.0f;

    struct sDescriptor {
        cAnimatedSelector::sDescriptor m_Selector;
        cTouchScroller::sDescriptor m_Scroller;
        bool m_Vertical = false;
    };

    cAbstractSelector() = default;

    // The selector of a vertical scrolling list (the list boxes of panes
    // and offers): its speeds, coasting and item size, vertical drags, no
    // wrap; the touch area is the caller's.
    static sDescriptor VerticalListDescriptor();

    void Init(const sDescriptor& descriptor);
    // The scroller's item size for n items along the scroll axis.
    void SetupTouchScroller(int n);
    void SetRange(int n);
    void SetSelection(int n) { m_Selection = n; }
    void SetAnimPosition(float fraction) { m_Fraction = fraction; }
    // Ends the drag or the animation; with snap the selection and fraction
    // follow where it stopped.
    void Stop(bool snap);
    // Stop without snap and without a change to report.
    void ForceStop();
    void Lock();
    void Unlock();
    bool IsProcessing() const { return m_State != eState_Idle || m_Changed; }
    bool IsButtonScrollAllowed() const { return m_State == eState_Idle || m_State == eState_Animated0; }

    bool OnTouchEvent(GUI::sTouchEventData& event) { return m_Scroller.OnTouchEvent(event); }
    void OnTouchEnter(int) { m_TouchOver = true; }
    void OnTouchLeave(int) { m_TouchOver = false; }
    void OnGesture(GUI::sGestureData& event);
    void ScrollToNext();
    void ScrollToPrev();
    void Process(float dt);

    int GetSelection() const { return m_Selection; }
    float GetFraction() const { return m_Fraction; }
    bool IsChanged() const { return m_Changed; }
    Qv::u8 GetState() const { return m_State; }
    bool IsVertical() const { return m_Vertical; }
    bool IsTouchOver() const { return m_TouchOver; }
    cAnimatedSelector& GetSelector() { return m_Selector; }
    const cAnimatedSelector& GetSelector() const { return m_Selector; }
    cTouchScroller& GetScroller() { return m_Scroller; }
    const cTouchScroller& GetScroller() const { return m_Scroller; }

    cAnimatedSelector m_Selector;
    cTouchScroller m_Scroller;
    bool m_Vertical = false;
    int m_Selection = 1;
    float m_Fraction = 0.0f;
    bool m_Changed = false;
    Qv::u8 m_State = eState_Idle;
    bool m_TouchOver = false;

private:
    // The scroller's position on the scroll axis.
    float ScrollerPosition() const;
    void TakePosition(float p);
    // Coasts from the current selection with the speed change.
    void Impulse(float speedChange);
};
