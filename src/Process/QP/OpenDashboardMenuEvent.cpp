/*
 * Raises the dashboard event from a stack object, which is gone once Trigger returns to its
 * caller.
 */
#include "Process/QP/OpenDashboardMenuEvent.h"

RTI_DEFINE_CLASS_WITH(cOpenDashboardMenuEvent, tEventEmitterRTIClass)
void cOpenDashboardMenuEvent::InitClass(cClassRTIBase*, cOpenDashboardMenuEvent*) {}

void cOpenDashboardMenuEvent::Trigger()
{
    cOpenDashboardMenuEvent event;
    TriggerAppEvent(&event, event.GetClass());
}
