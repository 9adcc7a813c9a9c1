#pragma once
// The analytics event of a completed controls tutorial, until the metric
// events land: the seconds the run went on. It is recorded as a stand-in call
// and fired to the listeners of its class object. (A skipped run fires
// cTutorialSkippedEvent of Standins/GameShell.h.)
#include "GUI/RTISystem/EventEmitter.h"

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
