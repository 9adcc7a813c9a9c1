/*
 * Key events travel two ways here. The plain dispatcher offers an event to its handlers one after
 * another, while the focusable one gives it to m_Current and looks at the focus key itself only if
 * that handler declines. Requests for focus climb from SetFocused through ForceHandler towards the
 * root, then come down again as OnFocusLost and OnFocused calls. While m_Focused is false, a
 * dispatcher can still remember a current handler without telling it.
 */
#include "GUI/GUIKeyboardEventHandler.h"

namespace GUI {

// ---------------------------------------------------------------------------
// cGUIKeyboardEventDispatcher

void cGUIKeyboardEventDispatcher::AddHandler(cGUIKeyboardEventHandler* handler, bool sort)
{
    if (!handler)
        return;
    const bool hadEntries = m_Handlers.getCount() > 0;
    m_Handlers.add(handler);
    if (!sort || !hadEntries)
        return;
    // Ascending priority; the lists are short, so an insertion sort.
    for (Qv::s32 i = 1; i < m_Handlers.getCount(); ++i) {
        cGUIKeyboardEventHandler* item = m_Handlers[i];
        Qv::s32 j = i;
        // Only a strictly greater priority is shifted, so equal ones keep their order. With 1, 5
        // and a new 3, the 5 moves up one place and the 3 lands between them.
        for (; j > 0 && m_Handlers[j - 1]->GetPriority() > item->GetPriority(); --j)
            m_Handlers[j] = m_Handlers[j - 1];
        m_Handlers[j] = item;
    }
}

void cGUIKeyboardEventDispatcher::RemoveHandler(Qv::s8 id)
{
    for (Qv::s32 i = 0; i < m_Handlers.getCount(); ++i) {
        if (m_Handlers[i]->GetId() == id) {
            m_Handlers.removeArrayAt(i, 1);
            return;
        }
    }
}

bool cGUIKeyboardEventDispatcher::OnKeyEvent(sButtonEventData& event)
{
    // A handler may take itself or others out of the list while it handles
    // the event, so the count is read again at every step.
    for (Qv::s32 i = 0; i < m_Handlers.getCount(); ++i) {
        if (m_Handlers[i]->OnKeyEvent(event))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// cGUIFocusableKeyboardEventHandler

void cGUIFocusableKeyboardEventHandler::SetFocused()
{
    if (m_Parent)
        m_Parent->ForceHandler(this);
}

// ---------------------------------------------------------------------------
// cGUIFocusableKeyboardEventDispatcher

// The handlers may be gone already (the list does not own them), so they
// are not touched here.
cGUIFocusableKeyboardEventDispatcher::~cGUIFocusableKeyboardEventDispatcher() = default;

int cGUIFocusableKeyboardEventDispatcher::IndexOf(const cGUIFocusableKeyboardEventHandler* handler) const
{
    for (Qv::s32 i = 0; i < m_Handlers.getCount(); ++i) {
        if (m_Handlers[i] == handler)
            return i;
    }
    return -1;
}

void cGUIFocusableKeyboardEventDispatcher::SetParent(cGUIFocusableKeyboardEventDispatcher* parent)
{
    m_Parent = parent;
    // m_Focused starts out true, as suits a root. Were it kept here, OnFocused would return early
    // and the children would not hear of the focus.
    m_Focused = false;
}

void cGUIFocusableKeyboardEventDispatcher::AddHandler(cGUIFocusableKeyboardEventHandler* handler)
{
    if (!handler || handler == this)
        return;
    // Must come before OnFocused below, since SetParent on a nested dispatcher clears the focus it
    // would just have received.
    handler->SetParent(this);
    m_Handlers.add(handler);
    if (!m_Current) {
        m_Current = handler;
        if (m_Focused)
            handler->OnFocused();
    }
}

void cGUIFocusableKeyboardEventDispatcher::RemoveHandler(cGUIFocusableKeyboardEventHandler* handler)
{
    const int index = IndexOf(handler);
    if (index < 0)
        return;
    // Wrapping is forced: if the last of two handlers leaves, index 1 gives 2, which wraps to 0. A
    // sole handler wraps to itself, so OnNext fails and nothing stays current.
    if (handler == m_Current && !OnNext(index, true)) {
        m_Current->OnFocusLost();
        m_Current = nullptr;
    }
    // Done after the focus callbacks, because a nested dispatcher whose m_Focused is already
    // cleared ignores OnFocusLost.
    handler->SetParent(nullptr);
    // The focus change may have changed the list: find the handler again.
    const int at = IndexOf(handler);
    if (at >= 0)
        m_Handlers.removeArrayAt(at, 1);
}

void cGUIFocusableKeyboardEventDispatcher::ForceHandler(cGUIFocusableKeyboardEventHandler* handler)
{
    if (IndexOf(handler) < 0)
        return;
    if (m_Parent) {
        if (!m_Focused) {
            m_Parent->ForceHandler(this);
            // A parent that already has this dispatcher as current makes no callback, so the flag
            // can still be false. The handler is then just recorded.
            if (!m_Focused) {
                m_Current = handler;
                return;
            }
        }
    } else {
        m_Focused = true;
    }
    if (handler == m_Current)
        return;
    if (m_Current)
        m_Current->OnFocusLost();
    m_Current = handler;
    handler->OnFocused();
}

void cGUIFocusableKeyboardEventDispatcher::OnFocused()
{
    if (m_Focused)
        return;
    m_Focused = true;
    // Below the root, focus enters at the first handler; a root resumes with the one it had.
    if (m_Parent && m_Handlers.getCount() > 0)
        m_Current = m_Handlers[0];
    if (m_Current)
        m_Current->OnFocused();
}

void cGUIFocusableKeyboardEventDispatcher::OnFocusLost()
{
    if (!m_Focused)
        return;
    m_Focused = false;
    if (m_Current)
        m_Current->OnFocusLost();
    if (m_Parent)
        m_Current = nullptr;
}

bool cGUIFocusableKeyboardEventDispatcher::IsChildLoopAllowed() const
{
    if (m_Handlers.getCount() > 1)
        return false;
    return m_Parent ? m_Parent->IsChildLoopAllowed() : true;
}

bool cGUIFocusableKeyboardEventDispatcher::OnKeyEvent(sButtonEventData& event)
{
    if (!m_Current)
        return false;
    // The handler may remove itself during the call and leave m_Current null, hence the second
    // test below.
    if (m_Current->OnKeyEvent(event))
        return true;
    // Held events (sent every frame while a button is down) never move the
    // focus.
    if (event.m_Button != NextButton || event.m_Type == sButtonEventData::Held || !m_Current)
        return false;
    // With two handlers at the root, a dispatcher directly below may not wrap: the key on its last
    // handler returns false, and the root moves on to its own next one.
    const bool wrap = m_Parent ? m_Parent->IsChildLoopAllowed() : true;
    return OnNext(IndexOf(m_Current), wrap);
}

bool cGUIFocusableKeyboardEventDispatcher::OnNext(int index, bool wrap)
{
    const Qv::s32 count = m_Handlers.getCount();
    if (count == 0)
        return false;
    // The -1 that IndexOf gives for a missing handler becomes 0 here, the first entry.
    int next = index + 1;
    if (next < 0)
        next = 0;
    if (next >= count) {
        if (!wrap)
            return false;
        next = 0;
    }
    cGUIFocusableKeyboardEventHandler* handler = m_Handlers[next];
    if (handler == m_Current)
        return false;
    if (m_Current)
        m_Current->OnFocusLost();
    m_Current = handler;
    if (m_Focused)
        handler->OnFocused();
    return true;
}

} // namespace GUI
