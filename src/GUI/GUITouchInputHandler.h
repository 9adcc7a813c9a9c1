#pragma once
// GUI::cGUITouchInputHandler: a touch receiver of a screen. A receiver takes
// a touch when the touch begins (or moves) on it, keeps it while every begin
// or move event of that touch lands on it, and lets go in the first frame
// without such an event (OnTouchLeave through Update) or when the touch ends.
// Gestures of the touch reach it through OnGesture.
//
// Receivers start inactive; the component that owns one activates and
// deactivates it. Touch areas and touch buttons derive from it.
#include "GUI/GUI.h"
#include "GUI/RTISystem/ClassRTI.h"

namespace GUI {

class cGUITouchHandler;

class cGUITouchInputHandler {
    RTI_DECLARE_ABSTRACT_CLASS(cGUITouchInputHandler)
public:
    // The touch event type that asks whether a touch would be taken: a
    // begin while no touch is held, a move while one is.
    static constexpr Qv::u32 TouchProbe = 3;

    cGUITouchInputHandler() = default;
    virtual ~cGUITouchInputHandler();
    cGUITouchInputHandler(const cGUITouchInputHandler&) = delete;
    cGUITouchInputHandler& operator=(const cGUITouchInputHandler&) = delete;

    // Both let go of the held touch first; Activate answers true,
    // Deactivate false.
    virtual bool Activate();
    virtual bool Deactivate();
    // Lets go of a held touch that no event confirmed since the last update.
    virtual void Update(float dt);
    // Takes, keeps or ends the held touch; true when the event was taken.
    virtual bool OnTouchEvent(sTouchEventData& event);
    // Forgets the held touch (no OnTouchLeave).
    virtual void InvalidateTouch();
    virtual void OnTouchEnter(int touchId) = 0;
    virtual void OnTouchLeave(int touchId) = 0;
    virtual void OnGesture(sGestureData& event) = 0;
    // Whether the event's position is on the receiver.
    virtual bool CheckTouch(const sTouchEventData& event) const = 0;
    // Whether the receiver takes touches that are not the primary one and
    // gestures that an earlier receiver claimed.
    virtual bool HandleMultiTouch() const { return false; }
    // Appends this receiver to the handler's list (null: nothing).
    virtual void AddTo(cGUITouchHandler* handler);

    // With -1: whether any touch is held; otherwise whether that touch is
    // the held one.
    bool IsTouchOver(int touchId) const;
    bool IsActive() const { return m_Active; }
    int GetTouchId() const { return m_TouchId; }

    int m_TouchId = -1;
    bool m_Confirmed = false;
    bool m_Active = false;
};

} // namespace GUI
