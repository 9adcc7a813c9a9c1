/*
 * Registers the orientation event's class, with no parent or properties, and fires it through
 * TriggerAppEvent.
 */
#include "TOV_GUI/Events/Orientation/ScreenOrientationChangedEvent.h"

RTI_DEFINE_CLASS_WITH(cScreenOrientationChangedEvent, tEventEmitterRTIClass)
void cScreenOrientationChangedEvent::InitClass(cClassRTIBase*, cScreenOrientationChangedEvent*) {}
void cScreenOrientationChangedEvent::Trigger()
{
    TriggerAppEvent(this, GetClass());
}
