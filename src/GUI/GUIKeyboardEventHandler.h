#pragma once
// Key dispatch: keyboard-event dispatchers pass key events to a list of
// handlers sorted by priority, the first that takes one ends the walk.
// Focusable dispatchers form a tree in which each dispatcher keeps one
// current handler; key events go to the current handler, and button 8
// moves the focus on to the next handler (wrapping at the root, and below
// it only while no dispatcher above has several handlers).
//
// The application holds the root dispatcher and routes key events into it.
// Dispatchers do not own their handlers.
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

#include "GUI/GUI.h"

namespace GUI {

class cGUIKeyboardEventHandler {
public:
    cGUIKeyboardEventHandler() = default;
    cGUIKeyboardEventHandler(Qv::s8 priority, Qv::s8 id) : m_Priority(priority), m_Id(id) {}
    virtual ~cGUIKeyboardEventHandler() = default;
    cGUIKeyboardEventHandler(const cGUIKeyboardEventHandler&) = delete;
    cGUIKeyboardEventHandler& operator=(const cGUIKeyboardEventHandler&) = delete;

    // True when the handler took the event.
    virtual bool OnKeyEvent(sButtonEventData& event) = 0;

    Qv::s8 GetPriority() const { return m_Priority; }
    void SetPriority(Qv::s8 priority) { m_Priority = priority; }
    Qv::s8 GetId() const { return m_Id; }
    void SetId(Qv::s8 id) { m_Id = id; }

    Qv::s8 m_Priority = -1;
    Qv::s8 m_Id = -1;
};

class cGUIKeyboardEventDispatcher : public cGUIKeyboardEventHandler {
public:
    cGUIKeyboardEventDispatcher() = default;

    // Appends (null is ignored); with sort, a list that already had entries
    // is sorted by ascending priority (equal priorities in no set order).
    void AddHandler(cGUIKeyboardEventHandler* handler, bool sort);
    // Removes the first handler with that id.
    void RemoveHandler(Qv::s8 id);
    // The handlers in list order; the first that takes the event ends it.
    bool OnKeyEvent(sButtonEventData& event) override;

    Qv::s32 GetCount() const { return m_Handlers.getCount(); }
    cGUIKeyboardEventHandler* GetHandler(Qv::s32 index) const { return m_Handlers[index]; }

    Qv::DynamicArray<cGUIKeyboardEventHandler*> m_Handlers;
};

class cGUIFocusableKeyboardEventDispatcher;

class cGUIFocusableKeyboardEventHandler : public cGUIKeyboardEventHandler {
public:
    cGUIFocusableKeyboardEventHandler() = default;
    cGUIFocusableKeyboardEventHandler(Qv::s8 priority, Qv::s8 id) : cGUIKeyboardEventHandler(priority, id) {}

    virtual void OnFocused() = 0;
    virtual void OnFocusLost() = 0;
    virtual void SetParent(cGUIFocusableKeyboardEventDispatcher* parent) { m_Parent = parent; }
    // Asks the parent to make this handler current (nothing without one).
    virtual void SetFocused();

    cGUIFocusableKeyboardEventDispatcher* GetParent() const { return m_Parent; }

    cGUIFocusableKeyboardEventDispatcher* m_Parent = nullptr;
};

class cGUIFocusableKeyboardEventDispatcher : public cGUIFocusableKeyboardEventHandler {
public:
    // The key that moves the focus to the next handler.
    static constexpr Qv::u32 NextButton = GUI_BUTTON_NEXT;

    cGUIFocusableKeyboardEventDispatcher() = default;
    cGUIFocusableKeyboardEventDispatcher(Qv::s8 priority, Qv::s8 id) : cGUIFocusableKeyboardEventHandler(priority, id)
    {
    }
    ~cGUIFocusableKeyboardEventDispatcher() override;

    // The current handler first; button 8 (not held) moves the focus on.
    bool OnKeyEvent(sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    // Also marks the dispatcher unfocused.
    void SetParent(cGUIFocusableKeyboardEventDispatcher* parent) override;
    // False with several handlers; otherwise the parent's answer, true at
    // the root.
    virtual bool IsChildLoopAllowed() const;

    // Joins the handler (null is ignored); the first becomes current.
    void AddHandler(cGUIFocusableKeyboardEventHandler* handler);
    // Leaves the chain; the focus moves on from a current handler.
    void RemoveHandler(cGUIFocusableKeyboardEventHandler* handler);
    // Makes the handler current, focusing the dispatchers above first.
    void ForceHandler(cGUIFocusableKeyboardEventHandler* handler);
    // Moves the focus to the handler after index (wrapping to 0 with wrap);
    // true when it moved.
    bool OnNext(int index, bool wrap);

    bool IsFocused() const { return m_Focused; }
    cGUIFocusableKeyboardEventHandler* GetCurrentHandler() const { return m_Current; }
    Qv::s32 GetCount() const { return m_Handlers.getCount(); }
    cGUIFocusableKeyboardEventHandler* GetHandler(Qv::s32 index) const { return m_Handlers[index]; }
    // The index of the handler, or -1.
    int IndexOf(const cGUIFocusableKeyboardEventHandler* handler) const;

    bool m_Focused = true;
    cGUIFocusableKeyboardEventHandler* m_Current = nullptr;
    Qv::DynamicArray<cGUIFocusableKeyboardEventHandler*> m_Handlers;
};

// A handler that forwards key events to its owner's OnKeyEvent.
template<class T>
class tGUIKeyboardEventHandler : public cGUIKeyboardEventHandler {
public:
    tGUIKeyboardEventHandler() = default;
    explicit tGUIKeyboardEventHandler(T* owner, Qv::s8 priority = -1, Qv::s8 id = -1)
        : cGUIKeyboardEventHandler(priority, id), m_Owner(owner)
    {
    }
    bool OnKeyEvent(sButtonEventData& event) override { return m_Owner ? m_Owner->OnKeyEvent(event) : false; }

    T* m_Owner = nullptr;
};

// A focusable handler that forwards key events to its owner's OnKeyEvent
// and focus changes, once each, to OnGainKeyboardFocus and
// OnLoseKeyboardFocus.
template<class T>
class tGUIFocusableKeyboardEventHandler : public cGUIFocusableKeyboardEventHandler {
public:
    tGUIFocusableKeyboardEventHandler() = default;
    explicit tGUIFocusableKeyboardEventHandler(T* owner, Qv::s8 priority = -1, Qv::s8 id = -1)
        : cGUIFocusableKeyboardEventHandler(priority, id), m_Owner(owner)
    {
    }
    bool OnKeyEvent(sButtonEventData& event) override { return m_Owner ? m_Owner->OnKeyEvent(event) : false; }
    void OnFocused() override
    {
        if (m_HasFocus)
            return;
        m_HasFocus = true;
        if (m_Owner)
            m_Owner->OnGainKeyboardFocus();
    }
    void OnFocusLost() override
    {
        if (!m_HasFocus)
            return;
        m_HasFocus = false;
        if (m_Owner)
            m_Owner->OnLoseKeyboardFocus();
    }
    bool HasFocus() const { return m_HasFocus; }

    T* m_Owner = nullptr;
    bool m_HasFocus = false;
};

} // namespace GUI
