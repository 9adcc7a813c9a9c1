#include "app_events.h"

#include <cstring>

#include "GUI/RTISystem/RTIProperty.h"
#include "Process/PlatformLib/System.h"
#include "Standins/GameServerTime.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/syserror.h"

tEventEmitterRTIClass::tEventEmitterRTIClass(const Qv::PureString& name, InitClassFunction initClass,
                                             CreateObjectFunction createObject, DestroyObjectFunction destroyObject)
    : tClassRTI(name, initClass, createObject, destroyObject), m_Event(new EventType())
{
}

tEventEmitterRTIClass::~tEventEmitterRTIClass()
{
    EventType* event = m_Event;
    m_Event = nullptr;
    delete event;
}

void TriggerAppEvent(void* object, cClassRTIBase* classRTI)
{
    tEventEmitterRTIClass* emitter = dynamic_cast<tEventEmitterRTIClass*>(classRTI);
    tEventEmitterRTIClass::EventType* event = emitter ? emitter->FindEvent() : nullptr;
    if (!event) {
        Qv::EmbeddedString<256> text;
        text.format("application event %n: the class has no event source",
                    classRTI ? classRTI->GetName() : Qv::PureString("(no class)"));
        char message[257];
        std::memcpy(message, text.chars(), static_cast<size_t>(text.length()));
        message[text.length()] = '\0';
        Qv::fatalStop(message);
    }
    event->Trigger(cObjectPtr(object, classRTI));
}

RTI_DEFINE_CLASS_WITH(cZoruzozDownloadTableEvent, tEventEmitterRTIClass)
void cZoruzozDownloadTableEvent::InitClass(cClassRTIBase* rti, cZoruzozDownloadTableEvent* p)
{
    rti->AddProperty(RTIProperty("TableID", &p->m_TableID));
}
void cZoruzozDownloadTableEvent::Trigger()
{
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cZoruzozDownloadTableFinishedEvent, tEventEmitterRTIClass)
void cZoruzozDownloadTableFinishedEvent::InitClass(cClassRTIBase* rti, cZoruzozDownloadTableFinishedEvent* p)
{
    rti->AddProperty(RTIProperty("TableID", &p->m_TableID));
    rti->AddProperty(RTIProperty("ErrorCode", &p->m_ErrorCode));
}
void cZoruzozDownloadTableFinishedEvent::Trigger()
{
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cZoruzozWatchTrailerEvent, tEventEmitterRTIClass)
void cZoruzozWatchTrailerEvent::InitClass(cClassRTIBase* rti, cZoruzozWatchTrailerEvent* p)
{
    rti->AddProperty(RTIProperty("TableID", &p->m_TableID));
}
void cZoruzozWatchTrailerEvent::Trigger()
{
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cGameServerConnectEvent, tEventEmitterRTIClass)
void cGameServerConnectEvent::InitClass(cClassRTIBase* rti, cGameServerConnectEvent* p)
{
    rti->AddProperty(RTIProperty("TimeStamp", &p->m_TimeStamp));
    rti->AddProperty(RTIComplexProperty("DeviceType", &p->m_DeviceType));
    rti->AddProperty(RTIComplexProperty("OSVersion", &p->m_OSVersion));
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
