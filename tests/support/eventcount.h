#pragma once
// Counts the triggers of one event class while it lives (a listener of the
// class's own event), for tests that check that an event was fired.
#include "GUI/RTISystem/EventEmitter.h"

namespace zztest {

template<class Event>
class EventCount {
public:
    EventCount()
    {
        Event::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::template create<&EventCount::On>(this));
    }
    ~EventCount()
    {
        if (auto* event = Event::s_ClassRTI.FindEvent())
            event->UnregisterEventHandler(this);
    }
    EventCount(const EventCount&) = delete;
    EventCount& operator=(const EventCount&) = delete;

    void On(cObjectPtr) { ++count; }

    int count = 0;
};

} // namespace zztest
