#include "Standins/BuyInTokenEarnedEvent.h"

#include "Standins/StandinCalls.h"
#include "base/format.h"

void cBuyInTokenEarnedEvent::Trigger()
{
    Qv::String call;
    call.format(Qv::PureString("cBuyInTokenEarnedEvent %n %n %n"), Qv::fs32(m_Num), Qv::fs32(m_Type),
                Qv::fs32(m_Value));
    Standins::recordCall(call);
    TriggerAppEvent(this, GetClass());
}
