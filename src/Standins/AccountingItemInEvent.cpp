/*
 * Records the reward, amount and currency code as one text, without the price, then fires the
 * event.
 */
#include "Standins/AccountingItemInEvent.h"

#include "Standins/StandinCalls.h"
#include "base/format.h"

void cAccountingItemInEvent::Trigger()
{
    Qv::String call;
    call.format(Qv::PureString("cAccountingItemInEvent %n %n %n"), Qv::fs32(m_Reward), Qv::fs32(m_Amount),
                m_CurrencyCode);
    Standins::recordCall(call);
    TriggerAppEvent(this, GetClass());
}
