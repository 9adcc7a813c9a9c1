/*
 * Registers the store event below its base event class, which supplies its data, and reports each
 * trigger by class name.
 */
#include "TOV_GUI/Events/ScreenEvents.h"

#include "Game/TOVGame.h"
#include "Process/PlatformLib/CallObserver.h"
#include "base/bigtime.h"
#include "base/embeddedstring.h"
#include "base/format.h"

namespace {

// Reports first, so the call is on record before any listener runs.
template<class Event>
void fire(Event* event, const Qv::PureString& text)
{
    PlatformLib::ReportCall(text);
    TriggerAppEvent(event, event->GetClass());
}

} // namespace

RTI_DEFINE_CLASS_WITH(cZoruzozStoreEvent, tEventEmitterRTIClass)
void cZoruzozStoreEvent::InitClass(cClassRTIBase* rti, cZoruzozStoreEvent* p)
{
    rti->AddParent<cZoruzozPlayStoreEventsEventBase>(p);
}
void cZoruzozStoreEvent::Trigger() { fire(this, GetClass()->GetName()); }
