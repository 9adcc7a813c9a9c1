/*
 * Reports a completed tutorial run in two ways: first as a recorded text call, then as an app
 * event to the class's listeners.
 */
#include "Standins/Screens/TutorialEvents.h"

#include <cstdio>

#include "Standins/StandinCalls.h"
#include "base/purestring.h"

RTI_DEFINE_CLASS_WITH(cTutorialEndEvent, tEventEmitterRTIClass)
void cTutorialEndEvent::InitClass(cClassRTIBase*, cTutorialEndEvent*) {}
void cTutorialEndEvent::Trigger()
{
    char text[64];
    // Three decimals are kept: 12.3456 seconds gives "cTutorialEndEvent 12.346".
    std::snprintf(text, sizeof text, "cTutorialEndEvent %.3f", static_cast<double>(m_Elapsed));
    Standins::recordCall(Qv::PureString(text));
    TriggerAppEvent(this, GetClass());
}
