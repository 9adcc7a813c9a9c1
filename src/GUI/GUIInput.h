#pragma once
// The GUI input: once per frame turns gamepad 0's buttons, sticks and
// touches into GUI events for the active layers. Buttons become pressed,
// repeat and held events (repeats 0.5 s after the press, then after 0.3,
// 0.18, 0.108 s and every 0.08 s); touches become touch and gesture events
// through the touch handler. It also turns an event's pixel position into a
// ray through a camera.
//
// Button and touch events go to the layers from the highest priority down
// and stop at the first that takes them; gesture events go to every layer
// that handles input.
#include "base/dynamicarray.h"
#include "base/qvtypes.h"
#include "base/sharedobject.h"

#include "GUI/GUIInputData.h"
#include "GUI/ZIR2TouchHandler.h"

namespace Qv {
class Gamepad;
namespace Fp {
class Camera;
} // namespace Fp
} // namespace Qv

namespace GUI {

class cGUILayer;
class cGUIParamHolder;
class cGUIKeyboardEventDispatcher;
class cGUITouchInputHandler;

class cGUIInput {
public:
    using LayerList = Qv::DynamicArray<Qv::SharedPointer<cGUILayer>>;

    // The analog sticks count as pressed beyond this (in either direction).
    static constexpr float kStickThreshold = 0.8f;
    static constexpr float kFirstRepeat = 0.5f; // seconds
    static constexpr float kRepeatFactor = 0.6f;
    static constexpr float kMinRepeat = 0.08f; // seconds
    static constexpr int kMaxMappings = 32;

    // One entry of the mapping table: an engine button bit and its GUI code.
    struct sMapping {
        Qv::u32 m_Mask = 0;
        Qv::u32 m_Code = 0;
    };

    cGUIInput();

    // The thresholds from the display height, a clear state, the
    // orientation, key root (first time only) and XO switch from the holder.
    void Initialize(cGUIParamHolder* holder);
    // Forgets the holder and what came from it (the GUI root's end); until
    // the next Initialize touches are read against a display of no size.
    void Shutdown();
    // One frame: the clock, the gamepad (device 0), then the touches.
    void Update(float dt, int orientation, const LayerList& activeLayers);

    // 0 for 0, -1 for anything else.
    void SetControllerDeviceIndex(int index) { m_ControllerDeviceIndex = index == 0 ? 0 : -1; }
    int GetControllerDeviceIndex() const { return m_ControllerDeviceIndex; }
    // No controller is ever reported connected.
    bool IsControllerDeviceConnected() const { return false; }
    bool IsControllerConnected() const { return IsControllerDeviceConnected(); }

    // Gives a touch and its gesture an owner, which from then on receives
    // all their events alone. False (nothing changed) when the touch or its
    // gesture is unknown or already owned.
    bool SetTouchInputOwner(int touchId, cGUITouchInputHandler* owner)
    {
        return m_TouchHandler.SetTouchInputOwner(touchId, owner);
    }
    // Clears that owner from every touch and gesture (receivers call it when
    // they are deactivated).
    void RemoveTouchInputOwner(cGUITouchInputHandler* owner) { m_TouchHandler.RemoveTouchInputOwner(owner); }

    // The ray through the event's pixel position on a display of that size:
    // origin on the near plane, direction to the far plane (not normalised).
    static void ConvertTouchTo(sTouchEventData& event, const Qv::Fp::Camera& camera, int width, int height);
    static void ConvertTouchTo(sGestureData& event, const Qv::Fp::Camera& camera, int width, int height);

    float GetClock() const { return m_Clock; }
    int GetUpdateCount() const { return m_UpdateCount; }
    bool IsXOSwitch() const { return m_XOSwitch; }
    cGUIKeyboardEventDispatcher* GetKeyEventHandlersRoot() const { return m_KeyRoot; }
    cZIR2TouchHandler& GetTouchHandler() { return m_TouchHandler; }
    const sMapping* GetMappings() const { return m_Mappings; }
    int GetMappingCount() const { return m_MappingCount; }
    Qv::u32 GetHeldButtons() const { return m_HeldButtons; }
    // Whether the player works the GUI by keys or a controller: set by a
    // button press (other than the silent button 12) or the table's pause
    // request from a key, cleared by a touch.
    // A screen that opens meanwhile shows its focus from the start.
    bool AreKeysLeading() const { return m_KeysLeading; }

private:
    void FillMappings();
    Qv::u32 ButtonWord(const Qv::Gamepad& pad) const;
    void ProcessGamepad(const Qv::Gamepad& pad, const LayerList& activeLayers);
    void SendButtonEvent(Qv::s16 type, Qv::u32 code, const LayerList& activeLayers);

    float m_Clock = 0.0f;
    bool m_KeysLeading = false;
    Qv::u32 m_PreviousButtons = 0;
    Qv::u32 m_HeldButtons = 0;
    float m_NextRepeat[GUI_BUTTON_COUNT] = {};
    float m_RepeatInterval[GUI_BUTTON_COUNT] = {};
    sMapping m_Mappings[kMaxMappings];
    int m_MappingCount = 0;
    cZIR2TouchHandler m_TouchHandler;
    cGUIKeyboardEventDispatcher* m_KeyRoot = nullptr;
    int m_ControllerDeviceIndex = -1;
    bool m_XOSwitch = false;
    cGUIParamHolder* m_Holder = nullptr;
    int m_UpdateCount = 0;
};

} // namespace GUI
