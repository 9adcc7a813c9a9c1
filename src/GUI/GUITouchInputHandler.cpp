/*
 * Follows one held touch with an id and a confirmation flag. Begin and move events on the receiver
 * set the flag; Update clears it, and drops the touch when it finds the flag already clear. The
 * events of a frame therefore have to arrive between two updates.
 */
#include "GUI/GUITouchInputHandler.h"

#include "GUI/GUITouchHandler.h"

namespace GUI {

RTI_DEFINE_ABSTRACT_CLASS_NAMED(cGUITouchInputHandler, "cGUITouchInputHandler")

cGUITouchInputHandler::~cGUITouchInputHandler() = default;

bool cGUITouchInputHandler::Activate()
{
    InvalidateTouch();
    m_Active = true;
    return true;
}

bool cGUITouchInputHandler::Deactivate()
{
    InvalidateTouch();
    m_Active = false;
    return false;
}

void cGUITouchInputHandler::Update(float)
{
    if (m_TouchId != -1 && !m_Confirmed) {
        const int id = m_TouchId;
        OnTouchLeave(id);
        m_TouchId = -1;
    }
    m_Confirmed = false;
}

bool cGUITouchInputHandler::OnTouchEvent(sTouchEventData& event)
{
    const int id = static_cast<int>(event.m_TouchId);
    Qv::u32 type = event.m_Type;
    // A probe runs through the same cases as a real event, so a successful one does take or
    // confirm the touch.
    if (type == TouchProbe)
        type = m_TouchId == -1 ? sTouchEventData::Begin : sTouchEventData::Move;
    switch (type) {
    case sTouchEventData::Begin:
    case sTouchEventData::Move:
        if (m_TouchId != -1) {
            // A held touch that moved off is not released here. It merely stays unconfirmed, and
            // Update calls OnTouchLeave later.
            if (id != m_TouchId || !CheckTouch(event))
                return false;
            m_Confirmed = true;
            return true;
        }
        if (!CheckTouch(event))
            return false;
        m_Confirmed = true;
        m_TouchId = id;
        OnTouchEnter(id);
        return true;
    case sTouchEventData::End:
        if (m_TouchId == -1 || id != m_TouchId)
            return false;
        // OnTouchLeave runs while the id is still held, so IsTouchOver answers true inside it.
        OnTouchLeave(id);
        InvalidateTouch();
        return true;
    default:
        return false;
    }
}

void cGUITouchInputHandler::InvalidateTouch()
{
    m_Confirmed = false;
    m_TouchId = -1;
}

void cGUITouchInputHandler::AddTo(cGUITouchHandler* handler)
{
    if (handler)
        handler->AddEventHandler(this);
}

bool cGUITouchInputHandler::IsTouchOver(int touchId) const
{
    if (touchId == -1)
        return m_TouchId != -1;
    return m_TouchId == touchId;
}

} // namespace GUI
