#include "Standins/AdEvents.h"

#include <cmath>

#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

RTI_DEFINE_CLASS_WITH(cAccountingItemOutEvent, tEventEmitterRTIClass)
void cAccountingItemOutEvent::InitClass(cClassRTIBase*, cAccountingItemOutEvent*) {}

void cAccountingItemOutEvent::Trigger(GameFlowObject_Table*)
{
    Standins::recordCall(Qv::PureString("cAccountingItemOutEvent"));
    cAccountingItemOutEvent event;
    TriggerAppEvent(&event, event.GetClass());
}
