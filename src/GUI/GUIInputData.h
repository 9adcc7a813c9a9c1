#pragma once
// The input records every GUI receiver takes (button, touch and gesture
// events), the GUI button codes and the gesture event types.
#include "base/qvtypes.h"

namespace GUI {

// GUI button codes. The engine's gamepad bits that produce them are the GUI
// input's mapping table (GUIInput.h).
enum eGUIButton : Qv::u32 {
    GUI_BUTTON_CONFIRM = 0, // swapped with GUI_BUTTON_BACK by the XO switch
    GUI_BUTTON_BACK = 1,
    GUI_BUTTON_2 = 2,
    GUI_BUTTON_3 = 3,
    GUI_BUTTON_DOWN = 4,
    GUI_BUTTON_RIGHT = 5,
    GUI_BUTTON_LEFT = 6,
    GUI_BUTTON_UP = 7,
    GUI_BUTTON_NEXT = 8, // moves a focusable key dispatcher to its next handler
    GUI_BUTTON_11 = 11,
    GUI_BUTTON_12 = 12, // does not reveal hidden focus
    GUI_BUTTON_14 = 14,
    GUI_BUTTON_15 = 15,
    GUI_BUTTON_RSTICK_LEFT = 28,
    GUI_BUTTON_RSTICK_RIGHT = 29,
    GUI_BUTTON_RSTICK_UP = 30,
    GUI_BUTTON_RSTICK_DOWN = 31,
    GUI_BUTTON_COUNT = 32,
};

struct sButtonEventData {
    enum : Qv::s16 { Pressed = 0, Repeat = 1, Held = 2 };
    Qv::s16 m_Type = 0; // 0 pressed, 1 repeat, 2 held (every frame while down)
    Qv::s16 m_Device = 0; // gamepad index, always 0
    Qv::u32 m_Button = 0; // GUI button code
};

struct sTouchEventData {
    enum : Qv::u16 { FlagRayValid = 1, FlagNotPrimary = 2 };
    enum : Qv::u32 { Begin = 0, End = 1, Move = 2 };
    Qv::u16 m_Flags = 0; // bit 0 ray valid, bit 1 not the primary touch
    Qv::u32 m_TouchId = 0; // the engine's identifier of the touch
    Qv::u32 m_Type = 0; // 0 begin, 1 end, 2 move (3 a receivers' probe)
    Qv::s32 m_X = 0; // display pixels
    Qv::s32 m_Y = 0;
    float m_RayOrigin[3] = {0, 0, 0};
    float m_RayDirection[3] = {0, 0, 0}; // not normalised
};

// Gesture event types.
enum eGestureType : Qv::u32 {
    GESTURE_DOWN = 0, // touch down, gesture start
    GESTURE_TAP = 1, // ended before moving past either start threshold (final)
    GESTURE_MOVE = 2, // move, no direction lock (also after an unclaimed 3 or 4)
    GESTURE_MOVE_H = 3, // horizontal move
    GESTURE_MOVE_V = 4, // vertical move
    GESTURE_FLICK = 5, // flick ended, no lock (final)
    GESTURE_FLICK_H = 6, // flick ended, locked horizontally (final)
    GESTURE_FLICK_V = 7, // flick ended, locked vertically (final)
    GESTURE_SCROLL_END = 9, // scroll ended (final)
    GESTURE_HOLD = 10, // moved less than the scroll threshold since the last accepted position
};

struct sGestureData {
    enum : Qv::u32 { FlagRayValid = 1, FlagClaimed = 2, FlagFinal = 4 };
    Qv::u32 m_TouchId = 0;
    Qv::u32 m_Type = 0; // eGestureType
    Qv::u32 m_Reserved = 0; // always 0
    Qv::u32 m_Flags = 0; // bit 0 ray valid, bit 1 claimed by a receiver, bit 2 final event
    Qv::s32 m_X = 0; // current gesture position in display pixels
    Qv::s32 m_Y = 0;
    float m_DeltaX = 0.0f; // last movement in normalised display units,
    float m_DeltaY = 0.0f; // previous position minus current
    float m_RayOrigin[3] = {0, 0, 0};
    float m_RayDirection[3] = {0, 0, 0};
};

} // namespace GUI
