#pragma once
// The automatically resetting event that wakes a worker thread.
#include "base/mutex.h"

namespace PlatformLib {

// One waiting thread, any number of signalling threads. A signal given while
// nobody waits stays set until the next Wait.
class ThreadEvent {
public:
    // Sets the event and wakes the waiting thread.
    void Signal() { m_Event.signal(); }
    // Returns once the event is set (at once when it already is; wake-ups
    // without a signal wait on) and clears it.
    void Wait() { m_Event.wait(); }

private:
    Qv::SimpleSyncEvent m_Event;
};

} // namespace PlatformLib
