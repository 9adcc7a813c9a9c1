#pragma once
// Stand-in of the result-event runner of the menu screens until the result
// screens land: a list of custom events run one after another, each
// advanced once per frame until it reports done, with a pause of a few
// frames between two events.
#include "base/dynamicarray.h"

namespace GUI {
class cGUIComponentGroup;
}

// The base of the runner's custom events.
class cResultEventHandlerCustomEvent {
public:
    cResultEventHandlerCustomEvent() = default;
    virtual ~cResultEventHandlerCustomEvent() = default;
    cResultEventHandlerCustomEvent(const cResultEventHandlerCustomEvent&) = default;
    cResultEventHandlerCustomEvent& operator=(const cResultEventHandlerCustomEvent&) = default;

    // Called when the event joins a runner.
    virtual void Init() {}
    // One frame; true when the event is done.
    virtual bool Process() { return true; }
    // Jumps to the event's end state.
    virtual void Skip() {}
    virtual bool IsSkippable() const { return true; }
    // Skips; false (nothing left to show).
    virtual bool Restore()
    {
        Skip();
        return false;
    }
};

class cResultEventHandler {
public:
    static constexpr int DefaultPause = 45;

    cResultEventHandler() = default;
    cResultEventHandler(const cResultEventHandler&) = delete;
    cResultEventHandler& operator=(const cResultEventHandler&) = delete;

    void SetOwner(GUI::cGUIComponentGroup* owner) { m_Owner = owner; }
    GUI::cGUIComponentGroup* GetOwner() const { return m_Owner; }
    void SetPause(int frames) { m_Pause = frames; }
    int GetPause() const { return m_Pause; }

    // Appends the event (the runner keeps a pointer; the caller keeps the
    // event alive while it is listed) and calls its Init.
    void AddCustomEvent(cResultEventHandlerCustomEvent& event);
    // The first event becomes current.
    void StartProcessing();
    // Once per frame: waits out the pause, then runs the current event; when
    // it is done the pause starts again and the next event becomes current.
    void ProcessEvents();
    // Skip on every skippable event in order; processing ends.
    void SkipEvents();
    // Processing ends; without keep the events are removed too.
    void ResetEvents(bool keep);

    int GetCurrentIndex() const { return m_Current; }
    int GetEventCount() const { return m_Events.getCount(); }
    bool HasCurrentEvent() const { return m_Current >= 0 && m_Current < m_Events.getCount(); }

private:
    GUI::cGUIComponentGroup* m_Owner = nullptr;
    Qv::DynamicArray<cResultEventHandlerCustomEvent*> m_Events;
    int m_Current = -1;
    int m_Wait = 0;
    int m_Pause = DefaultPause;
};
