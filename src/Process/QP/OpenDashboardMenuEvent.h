#pragma once
// The player opened the personal-data dashboard from a menu (the metric
// listener reports it). No data of its own.
#include "GUI/RTISystem/EventEmitter.h"

class cOpenDashboardMenuEvent {
    RTI_DECLARE_CLASS_WITH(cOpenDashboardMenuEvent, tEventEmitterRTIClass)
public:
    virtual ~cOpenDashboardMenuEvent() = default;
    // Fires the class's event with a new event object.
    static void Trigger();
};
