/*
 * Passes frame updates, touches and gestures along one receiver list. Active state is asked when a
 * receiver is reached, so a callback that deactivates a later receiver keeps it out of the same
 * pass.
 */
#include "GUI/GUITouchHandler.h"

#include "GUI/GUITouchInputHandler.h"

namespace GUI {

void cGUITouchHandler::AddEventHandler(cGUITouchInputHandler* handler)
{
    if (handler)
        m_Handlers.add(handler);
}

void cGUITouchHandler::Update(float dt)
{
    for (Qv::s32 i = 0; i < m_Handlers.getCount(); ++i) {
        if (m_Handlers[i]->IsActive())
            m_Handlers[i]->Update(dt);
    }
}

bool cGUITouchHandler::OnTouch(sTouchEventData& event)
{
    const bool secondary = (event.m_Flags & sTouchEventData::FlagNotPrimary) != 0;
    for (Qv::s32 i = 0; i < m_Handlers.getCount(); ++i) {
        cGUITouchInputHandler* handler = m_Handlers[i];
        if (!handler->IsActive() || (secondary && !handler->HandleMultiTouch()))
            continue;
        if (handler->OnTouchEvent(event))
            return true;
    }
    return false;
}

void cGUITouchHandler::OnGesture(sGestureData& event)
{
    for (Qv::s32 i = 0; i < m_Handlers.getCount(); ++i) {
        cGUITouchInputHandler* handler = m_Handlers[i];
        if (!handler->IsActive())
            continue;
        // The flag is read again for each receiver because the event is passed by reference: a
        // claim made in OnGesture affects only the receivers after it in the list.
        if ((event.m_Flags & sGestureData::FlagClaimed) != 0 && !handler->HandleMultiTouch())
            continue;
        handler->OnGesture(event);
    }
}

} // namespace GUI
