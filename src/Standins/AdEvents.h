#pragma once
// Stand-ins of the metric events the start of a table game fires, until the
// metric service has them, with the names the real ones will have. Trigger
// records the class name and values (Standins::recordCall) and fires the
// class's event (GUI/RTISystem/EventEmitter.h).
#include "GUI/RTISystem/EventEmitter.h"

class GameFlowObject_Table;

// No interstitial was shown at a game's start: the ad time-out and the time
// left until the next one is due, in seconds (recorded as
// "cAdSkippedEvent <timeout> <left>", the seconds rounded to whole ones).
class cAdSkippedEvent {
    RTI_DECLARE_CLASS_WITH(cAdSkippedEvent, tEventEmitterRTIClass)
public:
    cAdSkippedEvent() = default;
    cAdSkippedEvent(float adTimeout, float timeLeft) : m_AdTimeout(adTimeout), m_TimeLeft(timeLeft) {}
    virtual ~cAdSkippedEvent() = default;
    void Trigger();

    float m_AdTimeout = 0.0f;
    float m_TimeLeft = 0.0f;
};

// The boosters a table's game used, one item-out event per kind (recorded
// as "cAccountingItemOutEvent").
class cAccountingItemOutEvent {
    RTI_DECLARE_CLASS_WITH(cAccountingItemOutEvent, tEventEmitterRTIClass)
public:
    cAccountingItemOutEvent() = default;
    virtual ~cAccountingItemOutEvent() = default;
    static void Trigger(GameFlowObject_Table* table);
};
