/*
 * Records the event under a fixed name first, then fires the application event with the class from
 * GetClass().
 */
#include "Standins/Screens/MenuScreenServices.h"

#include "Standins/StandinCalls.h"

RTI_DEFINE_CLASS_WITH(cZoruzozExitSessionEvent, tEventEmitterRTIClass)
void cZoruzozExitSessionEvent::InitClass(cClassRTIBase*, cZoruzozExitSessionEvent*) {}
void cZoruzozExitSessionEvent::Trigger()
{
    Standins::recordCall(Qv::PureString("cZoruzozExitSessionEvent"));
    TriggerAppEvent(this, GetClass());
}
