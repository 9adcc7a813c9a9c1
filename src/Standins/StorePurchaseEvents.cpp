/*
 * Reports store and purchase events, each first as a recorded line and then to the listeners of
 * its class. The four purchase events share one line layout through RecordPurchase.
 */
#include "Standins/StorePurchaseEvents.h"

#include "Standins/StandinCalls.h"
#include "base/format.h"

namespace {

// The value slot depends on the event: the status for a success, the error code for a failure, 0
// for start and cancel. Product "gold", purchase 3, value 0 and a set table flag give
// "cPurchaseIAPStartEvent gold 3 0 1".
void RecordPurchase(const char* name, const cPurchaseIAPBaseEvent& event, int value)
{
    Qv::String call;
    call.format(Qv::PureString("%n %n %n %n %n"), Qv::PureString(name), event.m_ProductId, Qv::fs32(event.m_PurchaseId),
                Qv::fs32(value), Qv::fs32(event.m_TableFlag ? 1 : 0));
    Standins::recordCall(call);
}

} // namespace

void cZoruzozBuyTableFromStoreEvent::Trigger()
{
    Qv::String call;
    call.format(Qv::PureString("cZoruzozBuyTableFromStoreEvent %n"), Qv::fs32(m_ContextID));
    Standins::recordCall(call);
    TriggerAppEvent(this, GetClass());
}

void cPurchaseIAPStartEvent::Trigger()
{
    RecordPurchase("cPurchaseIAPStartEvent", *this, 0);
    TriggerAppEvent(this, GetClass());
}

void cPurchaseIAPCancelEvent::Trigger()
{
    RecordPurchase("cPurchaseIAPCancelEvent", *this, 0);
    TriggerAppEvent(this, GetClass());
}

void cIAPPurchaseSuccessEvent::Trigger()
{
    RecordPurchase("cIAPPurchaseSuccessEvent", *this, m_Status);
    TriggerAppEvent(this, GetClass());
}

void cIAPPurchaseFailedEvent::Trigger()
{
    RecordPurchase("cIAPPurchaseFailedEvent", *this, m_ErrorCode);
    TriggerAppEvent(this, GetClass());
}
