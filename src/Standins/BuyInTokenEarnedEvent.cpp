/*
 * Trigger records the event's three numbers and then fires the class event.
 */
#include "Standins/BuyInTokenEarnedEvent.h"

#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

RTI_DEFINE_CLASS_WITH(cBuyInTokenEarnedEvent, tEventEmitterRTIClass)
void cBuyInTokenEarnedEvent::InitClass(cClassRTIBase*, cBuyInTokenEarnedEvent*) {}

void cBuyInTokenEarnedEvent::Trigger()
{
    Qv::EmbeddedString<96> text;
    // The type is written as its number: 5 tokens of TypeAward with value -1 give
    // "cBuyInTokenEarnedEvent 5 3 -1".
    text.format("cBuyInTokenEarnedEvent %n %n %n", Qv::fs32(m_Num), Qv::fs32(int(m_Type)), Qv::fs32(m_Value));
    Standins::recordCall(text);
    TriggerAppEvent(this, GetClass());
}
