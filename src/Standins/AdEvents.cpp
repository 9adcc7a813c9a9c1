#include "Standins/AdEvents.h"

#include <cmath>

#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

RTI_DEFINE_CLASS_WITH(cAdSkippedEvent, tEventEmitterRTIClass)
void cAdSkippedEvent::InitClass(cClassRTIBase*, cAdSkippedEvent*) {}

void cAdSkippedEvent::Trigger()
{
    Qv::EmbeddedString<96> text;
    text.format("cAdSkippedEvent %n %n", Qv::fs32(Qv::s32(std::lround(m_AdTimeout))),
                Qv::fs32(Qv::s32(std::lround(m_TimeLeft))));
    Standins::recordCall(text);
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cAccountingItemOutEvent, tEventEmitterRTIClass)
void cAccountingItemOutEvent::InitClass(cClassRTIBase*, cAccountingItemOutEvent*) {}

void cAccountingItemOutEvent::Trigger(GameFlowObject_Table*)
{
    Standins::recordCall(Qv::PureString("cAccountingItemOutEvent"));
    cAccountingItemOutEvent event;
    TriggerAppEvent(&event, event.GetClass());
}
