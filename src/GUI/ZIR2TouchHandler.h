#pragma once
// The GUI input's touch part: follows the engine's touches from frame to
// frame, sends touch events (begin, move, end) and recognises gestures per
// touch (tap, scroll, flick, each locked to a direction once it is clear).
//
// Positions are kept normalised (0..1 of the display) and sent in display
// pixels. A touch or gesture with an owner goes to that receiver alone;
// everything else is offered to the active layers from the highest priority
// down.
#include "base/dynamicarray.h"
#include "base/gamepad.h"
#include "base/sharedobject.h"

#include "GUI/GUIInputData.h"

namespace GUI {

class cGUILayer;
class cGUIParamHolder;
class cGUITouchInputHandler;

// The recogniser's thresholds in normalised display units (set by the GUI
// input's Initialize from the display height).
extern float gScrollStartTreshold;
extern float gFlickStartTreshold;
extern float gScrollTreshold;
extern float gFlickTreshold;

class cZIR2TouchHandler {
public:
    using LayerList = Qv::DynamicArray<Qv::SharedPointer<cGUILayer>>;
    // The clock of the gestures' start times, in milliseconds.
    using ClockFunction = float (*)();

    struct sTouchInfo {
        Qv::Gamepad::Touch m_Touch = {}; // the engine's record, position as last seen
        bool m_Seen = false; // reported by the engine this frame
        bool m_Primary = false;
        cGUITouchInputHandler* m_Owner = nullptr;
    };

    enum eGestureState : Qv::s32 { StateUndecided = -1, StateScroll = 2, StateFlick = 5 };

    struct sGestureInfo {
        Qv::s32 m_TouchId = 0;
        Qv::s32 m_State = StateUndecided;
        Qv::s16 m_Kind = -1; // 2 free, 3 horizontal, 4 vertical scroll; 5, 6, 7 the same for flicks
        Qv::u16 m_Reserved = 0;
        float m_X = 0.0f, m_Y = 0.0f; // current position
        float m_DeltaX = 0.0f, m_DeltaY = 0.0f; // last delta
        float m_StartX = 0.0f, m_StartY = 0.0f;
        float m_StartTime = 0.0f; // milliseconds
        cGUITouchInputHandler* m_Owner = nullptr;
    };

    cZIR2TouchHandler();

    // Forgets every touch and gesture (no events).
    void Clear();
    // One frame: the touches of the gamepad against those tracked.
    void Update(const Qv::Gamepad& pad, cGUIParamHolder* holder, const LayerList& activeLayers);

    bool SetTouchInputOwner(int touchId, cGUITouchInputHandler* owner);
    void RemoveTouchInputOwner(cGUITouchInputHandler* owner);

    const Qv::DynamicArray<sTouchInfo>& GetTouches() const { return m_Touches; }
    const Qv::DynamicArray<sGestureInfo>& GetGestures() const { return m_Gestures; }
    int GetOrientation() const { return m_Orientation; }
    void SetOrientation(int orientation) { m_Orientation = orientation; }

    // The gestures' clock; null restores the uptime clock.
    static void SetClock(ClockFunction clock);
    static float Now();

private:
    void SendTouchEvent(const sTouchInfo& touch, Qv::u32 type);
    bool SendGesture(const sGestureInfo& gesture, Qv::u32 type, Qv::u32 flags = 0);
    // Sends a directional event and, when no receiver claims it, event 2.
    void SendDirectional(const sGestureInfo& gesture, Qv::u32 type);
    // The move of a scroll (free kind 2) or a flick (5): a free one locks to
    // the axis that moved more than ratio times the other; a locked one sends
    // its direction when that axis moved more than the threshold.
    void SendMove(sGestureInfo& gesture, float dx, float dy, Qv::s16 freeKind, float ratio, float threshold);

    void OnGestureStart(const Qv::Gamepad::Touch& touch);
    void UpdateGesture(int index, float x, float y);
    void UpdateScrollGesture(sGestureInfo& gesture, float x, float y);
    void UpdateFlickGesture(sGestureInfo& gesture, float x, float y);
    void OnGestureEnd(int index);

    Qv::DynamicArray<sTouchInfo> m_Touches;
    Qv::DynamicArray<sGestureInfo> m_Gestures; // one per tracked touch, at the same index
    int m_Orientation = 0;

    // The frame's display size and layers, while Update runs.
    int m_Width = 0;
    int m_Height = 0;
    const LayerList* m_Layers = nullptr;
};

} // namespace GUI
