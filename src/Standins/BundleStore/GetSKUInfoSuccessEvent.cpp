/*
 * Records the product id first and then fires the class event, so the call is already recorded
 * when listeners hear it.
 */
#include "Standins/BundleStore/GetSKUInfoSuccessEvent.h"

#include "Standins/StandinCalls.h"
#include "base/format.h"

void cGetSKUInfoSuccessEvent::Trigger()
{
    Qv::String call;
    call.format(Qv::PureString("cGetSKUInfoSuccessEvent %n"), m_ProductId);
    Standins::recordCall(call);
    TriggerAppEvent(this, GetClass());
}
