#pragma once
// The GUI root's input until the real one exists: the event records every
// GUI receiver takes, and an input that sends no events. It keeps the clock,
// the controller device index and the root keyboard dispatcher it was given.
#include "base/dynamicarray.h"
#include "base/qvtypes.h"
#include "base/sharedobject.h"

namespace GUI {

class cGUILayer;
class cGUIParamHolder;
class cGUIKeyboardEventDispatcher;
class cGUITouchInputHandler;

struct sButtonEventData {
    Qv::s16 m_Type = 0; // 0 pressed, 1 repeat, 2 held
    Qv::s16 m_Device = 0;
    Qv::u32 m_Button = 0;
};

struct sTouchEventData {
    Qv::u16 m_Flags = 0; // bit 0 ray valid, bit 1 not the primary touch
    Qv::u32 m_TouchId = 0;
    Qv::u32 m_Type = 0; // 0 begin, 1 end, 2 move
    Qv::s32 m_X = 0;
    Qv::s32 m_Y = 0;
    float m_RayOrigin[3] = {0, 0, 0};
    float m_RayDirection[3] = {0, 0, 0};
};

struct sGestureData {
    Qv::u32 m_TouchId = 0;
    Qv::u32 m_Type = 0;
    Qv::u32 m_Reserved = 0;
    Qv::u32 m_Flags = 0; // bit 0 ray valid, bit 1 claimed by a receiver, bit 2 final event
    Qv::s32 m_X = 0;
    Qv::s32 m_Y = 0;
    float m_DeltaX = 0.0f; // previous position minus current, normalised display units
    float m_DeltaY = 0.0f;
    float m_RayOrigin[3] = {0, 0, 0};
    float m_RayDirection[3] = {0, 0, 0};
};

class cGUIInput {
public:
    void Initialize(cGUIParamHolder* holder);
    // Advances the clock; no device is read, so no event is sent.
    void Update(float dt, int orientation, const Qv::DynamicArray<Qv::SharedPointer<cGUILayer>>& activeLayers);
    void SetControllerDeviceIndex(int index) { m_ControllerDeviceIndex = index; }
    int GetControllerDeviceIndex() const { return m_ControllerDeviceIndex; }
    // No controller is ever reported connected.
    bool IsControllerConnected() const { return false; }
    // No touch is tracked, so no touch can be given an owner.
    bool SetTouchInputOwner(int, cGUITouchInputHandler*) { return false; }
    void RemoveTouchInputOwner(cGUITouchInputHandler*) {}
    float GetClock() const { return m_Clock; }
    int GetUpdateCount() const { return m_UpdateCount; }

private:
    float m_Clock = 0.0f;
    int m_UpdateCount = 0;
    int m_ControllerDeviceIndex = -1;
    cGUIKeyboardEventDispatcher* m_KeyRoot = nullptr;
};

} // namespace GUI
