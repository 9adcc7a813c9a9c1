#include "app_events.h"

#include "GUI/RTISystem/RTIProperty.h"
#include "Process/PlatformLib/Net/GameServerTime.h"
#include "Process/PlatformLib/System.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/syserror.h"
#include "game_flow.h"

namespace {

// The end of the application's use, which the game flow tells, is the
// session's end.
const bool s_EndOfUseInstalled = [] {
    GameFlow::setEndOfUse([] { cSessionEndEvent().Trigger(); });
    return true;
}();

} // namespace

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

