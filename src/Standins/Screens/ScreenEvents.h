#pragma once
// Stand-ins of the metric events the menu, loading, table, result, pause and
// leaderboard screens fire, until the metric service lands, with the names
// the real ones will have. Trigger records the class name and values
// (Standins::recordCall) and fires the class's event
// (GUI/RTISystem/EventEmitter.h), so listeners hear them as they will hear
// the real events. The frame statistics (cMetricStat, with OnFlush) are the
// frame step's stand-in, declared in Standins/FrameStep.h.
#include "Events/StoreEvents.h"
#include "Events/TableContentEvents.h"
#include "Events/TableEvents.h"
#include "GUI/RTISystem/EventEmitter.h"
#include "Standins/FrameStep.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

#define ZZ_SCREEN_EVENT(Class)                                                                                         \
    RTI_DECLARE_CLASS_WITH(Class, tEventEmitterRTIClass)                                                               \
public:                                                                                                                \
    virtual ~Class() = default;

// The screens' store events, on the store events' base (the table context
// id, the active table's name, the time): Trigger records the event's class
// name and fires the event of the object's own class (derived events
// register their class with tEventEmitterRTIClass and add this one as
// parent).
class cZoruzozStoreEvent : public cZoruzozPlayStoreEventsEventBase {
    ZZ_SCREEN_EVENT(cZoruzozStoreEvent)
    explicit cZoruzozStoreEvent(int contextId = -1) : cZoruzozPlayStoreEventsEventBase(contextId) {}
    virtual void Trigger();
};

#undef ZZ_SCREEN_EVENT
