#include "app_events.h"

#include "GUI/RTISystem/RTIProperty.h"
#include "Process/PlatformLib/Net/GameServerTime.h"
#include "Process/PlatformLib/System.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/syserror.h"

RTI_DEFINE_CLASS_WITH(cZoruzozDownloadTableEvent, tEventEmitterRTIClass)
void cZoruzozDownloadTableEvent::InitClass(cClassRTIBase* rti, cZoruzozDownloadTableEvent* p)
{
    rti->AddProperty(RTIProperty("TableID", RTI_MEMBER(p, m_TableID)));
}
void cZoruzozDownloadTableEvent::Trigger()
{
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cZoruzozDownloadTableFinishedEvent, tEventEmitterRTIClass)
void cZoruzozDownloadTableFinishedEvent::InitClass(cClassRTIBase* rti, cZoruzozDownloadTableFinishedEvent* p)
{
    rti->AddProperty(RTIProperty("TableID", RTI_MEMBER(p, m_TableID)));
    rti->AddProperty(RTIProperty("ErrorCode", RTI_MEMBER(p, m_ErrorCode)));
}
void cZoruzozDownloadTableFinishedEvent::Trigger()
{
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cZoruzozWatchTrailerEvent, tEventEmitterRTIClass)
void cZoruzozWatchTrailerEvent::InitClass(cClassRTIBase* rti, cZoruzozWatchTrailerEvent* p)
{
    rti->AddProperty(RTIProperty("TableID", RTI_MEMBER(p, m_TableID)));
}
void cZoruzozWatchTrailerEvent::Trigger()
{
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cGameCenterPopUpEvent, tEventEmitterRTIClass)
void cGameCenterPopUpEvent::InitClass(cClassRTIBase* rti, cGameCenterPopUpEvent* p)
{
    rti->AddProperty(RTIProperty("Shown", RTI_MEMBER(p, m_Shown)));
}
void cGameCenterPopUpEvent::Trigger()
{
    TriggerAppEvent(this, GetClass());
}
