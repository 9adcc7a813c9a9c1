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

RTI_DEFINE_CLASS_WITH(cGameServerConnectEvent, tEventEmitterRTIClass)
void cGameServerConnectEvent::InitClass(cClassRTIBase* rti, cGameServerConnectEvent* p)
{
    rti->AddProperty(RTIProperty("TimeStamp", RTI_MEMBER(p, m_TimeStamp)));
    rti->AddProperty(RTIComplexProperty("DeviceType", RTI_MEMBER(p, m_DeviceType)));
    rti->AddProperty(RTIComplexProperty("OSVersion", RTI_MEMBER(p, m_OSVersion)));
}

cGameServerConnectEvent::cGameServerConnectEvent()
    : m_TimeStamp(PlatformLib::GameServerTime::Get()->GetTimeStamp(false))
{
}

cGameServerConnectEvent::cGameServerConnectEvent(const Qv::String& deviceType, const Qv::String& osVersion)
    : m_TimeStamp(PlatformLib::GameServerTime::Get()->GetTimeStamp(false)), m_DeviceType(deviceType),
      m_OSVersion(osVersion)
{
}

void cGameServerConnectEvent::Trigger()
{
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cSessionBeginEvent, tEventEmitterRTIClass)
void cSessionBeginEvent::InitClass(cClassRTIBase*, cSessionBeginEvent*) {}
void cSessionBeginEvent::Trigger()
{
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cStartWithPushNotificationEvent, tEventEmitterRTIClass)
void cStartWithPushNotificationEvent::InitClass(cClassRTIBase* rti, cStartWithPushNotificationEvent* p)
{
    rti->AddProperty(RTIComplexProperty("Text", RTI_MEMBER(p, m_Text)));
}
void cStartWithPushNotificationEvent::Trigger()
{
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cPushNotificationTokenReceiveFailedEvent, tEventEmitterRTIClass)
void cPushNotificationTokenReceiveFailedEvent::InitClass(cClassRTIBase* rti,
                                                         cPushNotificationTokenReceiveFailedEvent* p)
{
    rti->AddProperty(RTIComplexProperty("Reason", RTI_MEMBER(p, m_Reason)));
}
void cPushNotificationTokenReceiveFailedEvent::Trigger()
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

RTI_DEFINE_CLASS_WITH(cPushNotificationReceivedEvent, tEventEmitterRTIClass)
void cPushNotificationReceivedEvent::InitClass(cClassRTIBase* rti, cPushNotificationReceivedEvent* p)
{
    rti->AddProperty(RTIComplexProperty("ID", RTI_MEMBER(p, m_ID)));
    rti->AddProperty(RTIProperty("StartedFromNotification", RTI_MEMBER(p, m_StartedFromNotification)));
}
void cPushNotificationReceivedEvent::Trigger()
{
    TriggerAppEvent(this, GetClass());
}
