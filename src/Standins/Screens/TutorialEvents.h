#pragma once
// The analytics events of the controls tutorial, until the metric events
// land: the run was skipped (the skip button or the back key), or completed
// with the seconds it ran. Each is recorded as a stand-in call and fired to
// the listeners of its class object.
#include "GUI/RTISystem/EventEmitter.h"

class cTutorialSkippedEvent {
    RTI_DECLARE_CLASS_WITH(cTutorialSkippedEvent, tEventEmitterRTIClass)
public:
    cTutorialSkippedEvent() = default;
    virtual ~cTutorialSkippedEvent() = default;
    // Recorded as "cTutorialSkippedEvent".
    void Trigger();
};

class cTutorialEndEvent {
    RTI_DECLARE_CLASS_WITH(cTutorialEndEvent, tEventEmitterRTIClass)
public:
    cTutorialEndEvent() = default;
    explicit cTutorialEndEvent(float elapsed) : m_Elapsed(elapsed) {}
    virtual ~cTutorialEndEvent() = default;
    // Recorded as "cTutorialEndEvent <seconds>".
    void Trigger();

    float GetElapsed() const { return m_Elapsed; }

    float m_Elapsed = 0.0f;
};
