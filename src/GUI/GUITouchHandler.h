#pragma once
// GUI::cGUITouchHandler: a screen's ordered list of touch receivers. The
// order of registration is the order of precedence: a touch goes to the
// first active receiver that takes it; gestures go to every active receiver
// (one that does not handle multi-touch skips those an earlier receiver
// claimed). The handler does not own its receivers and never removes them.
#include "base/dynamicarray.h"

#include "GUI/GUI.h"

namespace GUI {

class cGUITouchInputHandler;

class cGUITouchHandler {
public:
    cGUITouchHandler() = default;
    cGUITouchHandler(const cGUITouchHandler&) = delete;
    cGUITouchHandler& operator=(const cGUITouchHandler&) = delete;

    // Appends (no duplicate check; null is ignored).
    void AddEventHandler(cGUITouchInputHandler* handler);
    // Update on every active receiver, in list order.
    void Update(float dt);
    // True when a receiver took the event.
    bool OnTouch(sTouchEventData& event);
    void OnGesture(sGestureData& event);

    Qv::s32 GetCount() const { return m_Handlers.getCount(); }
    cGUITouchInputHandler* GetHandler(Qv::s32 index) const { return m_Handlers[index]; }

    Qv::DynamicArray<cGUITouchInputHandler*> m_Handlers;
};

} // namespace GUI
