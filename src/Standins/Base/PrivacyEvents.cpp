/*
 * Both triggers do nothing but append their own qualified name to the shared call record.
 */
#include "Standins/PrivacyEvents.h"

#include "Standins/StandinCalls.h"

void cPPAcceptedEvent::Trigger()
{
    Standins::recordCall(Qv::PureString("cPPAcceptedEvent::Trigger"));
}

void cPPRefusedEvent::Trigger()
{
    Standins::recordCall(Qv::PureString("cPPRefusedEvent::Trigger"));
}
