#pragma once
// Stand-in of the accounting event the start of a table game fires, until
// the metric service has it, with the name the real one will have. Trigger
// records the class name (Standins::recordCall) and fires the class's event
// (GUI/RTISystem/EventEmitter.h). The skipped-advertisement event is the
// real one of Events/AdvertisingEvents.h.
#include "Events/AdvertisingEvents.h"
#include "GUI/RTISystem/EventEmitter.h"

class GameFlowObject_Table;

// The boosters a table's game used, one item-out event per kind (recorded
// as "cAccountingItemOutEvent").
class cAccountingItemOutEvent {
    RTI_DECLARE_CLASS_WITH(cAccountingItemOutEvent, tEventEmitterRTIClass)
public:
    cAccountingItemOutEvent() = default;
    virtual ~cAccountingItemOutEvent() = default;
    static void Trigger(GameFlowObject_Table* table);
};
