#include "app_events.h"

#include "GUI/RTISystem/RTIProperty.h"
#include "Process/PlatformLib/Net/GameServerTime.h"
#include "Process/PlatformLib/System.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/syserror.h"

RTI_DEFINE_CLASS_WITH(cZoruzozWatchTrailerEvent, tEventEmitterRTIClass)
void cZoruzozWatchTrailerEvent::InitClass(cClassRTIBase* rti, cZoruzozWatchTrailerEvent* p)
{
    rti->AddParent<cZoruzozPlayStoreEventsEventBase>(p);
    rti->AddProperty(RTIProperty("TableID", RTI_MEMBER(p, m_TableID)));
}
void cZoruzozWatchTrailerEvent::Trigger()
{
    TriggerAppEvent(this, GetClass());
}

