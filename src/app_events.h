#pragma once
// Application events: small objects that announce what happened (a table
// download started, the game server signed the player in) to whoever listens,
// without knowing the listeners. Each event class has a static class object
// that carries the class's event; Trigger builds a typed reference to the
// event object with its run-time class and fires that event with it. The
// handlers run at once, in registration order; the reference is valid only
// during the call.
//
//   class cMyEvent {
//       RTI_DECLARE_CLASS_WITH(cMyEvent, tEventEmitterRTIClass)
//   public:
//       virtual ~cMyEvent() = default;
//       void Trigger() { TriggerAppEvent(this, GetClass()); }
//   };
//   RTI_DEFINE_CLASS_WITH(cMyEvent, tEventEmitterRTIClass)
//
// Listeners register a Qv::Delegate<void(cObjectPtr)> on
// cMyEvent::s_ClassRTI.GetEvent().
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/PlatformLib/Event.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

// The class object of an event class: a concrete class with its event.
class tEventEmitterRTIClass : public tClassRTI {
public:
    using EventType = PlatformLib::Event<void(cObjectPtr)>;

    tEventEmitterRTIClass(const Qv::PureString& name, InitClassFunction initClass, CreateObjectFunction createObject,
                          DestroyObjectFunction destroyObject);
    ~tEventEmitterRTIClass() override;

    EventType& GetEvent() { return *m_Event; }
    // Null once the class object is gone (at exit).
    EventType* FindEvent() { return m_Event; }

private:
    EventType* m_Event;
};

// Fires the class's event with (object, class). A class without an event
// (not an event class, or its class object already destroyed) is an orderly
// fatal stop naming the class.
void TriggerAppEvent(void* object, cClassRTIBase* classRTI);

// A table download began (table context id).
class cZoruzozDownloadTableEvent {
    RTI_DECLARE_CLASS_WITH(cZoruzozDownloadTableEvent, tEventEmitterRTIClass)
public:
    cZoruzozDownloadTableEvent() = default;
    explicit cZoruzozDownloadTableEvent(int tableId) : m_TableID(tableId) {}
    virtual ~cZoruzozDownloadTableEvent() = default;
    virtual void Trigger();

    int m_TableID = -1;
};

// A table download ended (table context id, error code, start and end time
// in seconds).
class cZoruzozDownloadTableFinishedEvent {
    RTI_DECLARE_CLASS_WITH(cZoruzozDownloadTableFinishedEvent, tEventEmitterRTIClass)
public:
    cZoruzozDownloadTableFinishedEvent() = default;
    cZoruzozDownloadTableFinishedEvent(int tableId, int errorCode, float startTime, float endTime)
        : m_TableID(tableId), m_ErrorCode(errorCode), m_StartTime(startTime), m_EndTime(endTime)
    {
    }
    virtual ~cZoruzozDownloadTableFinishedEvent() = default;
    virtual void Trigger();

    int m_TableID = -1;
    int m_ErrorCode = 0;
    float m_StartTime = 0.0f;
    float m_EndTime = 0.0f;
};

// The player asked for a table's trailer (table context id).
class cZoruzozWatchTrailerEvent {
    RTI_DECLARE_CLASS_WITH(cZoruzozWatchTrailerEvent, tEventEmitterRTIClass)
public:
    cZoruzozWatchTrailerEvent() = default;
    explicit cZoruzozWatchTrailerEvent(int tableId) : m_TableID(tableId) {}
    virtual ~cZoruzozWatchTrailerEvent() = default;
    virtual void Trigger();

    int m_TableID = -1;
};

// The game server signed the player in: the device's name and system version
// at that moment, and the time stamp of the game server's clock.
class cGameServerConnectEvent {
    RTI_DECLARE_CLASS_WITH(cGameServerConnectEvent, tEventEmitterRTIClass)
public:
    cGameServerConnectEvent();
    cGameServerConnectEvent(const Qv::String& deviceType, const Qv::String& osVersion);
    virtual ~cGameServerConnectEvent() = default;
    virtual void Trigger();

    const Qv::String& GetDeviceType() const { return m_DeviceType; }
    const Qv::String& GetOSVersion() const { return m_OSVersion; }
    long long GetTimeStamp() const { return m_TimeStamp; }

    long long m_TimeStamp = 0;
    Qv::String m_DeviceType;
    Qv::String m_OSVersion;
};
