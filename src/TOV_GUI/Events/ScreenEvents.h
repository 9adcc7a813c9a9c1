#pragma once
// The store event the menu and store screens fire, on which their own store
// events derive. Trigger records the class name (PlatformLib::ReportCall) and
// fires the class's event (GUI/RTISystem/EventEmitter.h), so the metric
// listeners hear it. The metric statistics (cMetricStat, with OnFlush) are
// TOV_GUI/Events/MetricStatistics.h, which the screens reach through here.
#include "Events/Vocabulary/StoreEvents.h"
#include "Events/Vocabulary/TableContentEvents.h"
#include "Events/Vocabulary/TableEvents.h"
#include "GUI/RTISystem/EventEmitter.h"
#include "TOV_GUI/Events/MetricStatistics.h"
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
