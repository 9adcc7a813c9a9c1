#pragma once
// The application events of the shell and its services (see
// GUI/RTISystem/EventEmitter.h for how an event class fires).
#include "GUI/RTISystem/EventEmitter.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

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

// The application came to the foreground: a session of use begins.
class cSessionBeginEvent {
    RTI_DECLARE_CLASS_WITH(cSessionBeginEvent, tEventEmitterRTIClass)
public:
    virtual ~cSessionBeginEvent() = default;
    virtual void Trigger();
};

// The application was started from a push notification (the text "KOR").
class cStartWithPushNotificationEvent {
    RTI_DECLARE_CLASS_WITH(cStartWithPushNotificationEvent, tEventEmitterRTIClass)
public:
    cStartWithPushNotificationEvent() = default;
    explicit cStartWithPushNotificationEvent(const Qv::String& text) : m_Text(text) {}
    virtual ~cStartWithPushNotificationEvent() = default;
    virtual void Trigger();

    Qv::String m_Text;
};

// The push-notification device token could not be had (the reason).
class cPushNotificationTokenReceiveFailedEvent {
    RTI_DECLARE_CLASS_WITH(cPushNotificationTokenReceiveFailedEvent, tEventEmitterRTIClass)
public:
    cPushNotificationTokenReceiveFailedEvent() = default;
    explicit cPushNotificationTokenReceiveFailedEvent(const Qv::String& reason) : m_Reason(reason) {}
    virtual ~cPushNotificationTokenReceiveFailedEvent() = default;
    virtual void Trigger();

    Qv::String m_Reason;
};

// The game-centre view was asked for: 1 when it is shown, 0 when the player
// is not signed in.
class cGameCenterPopUpEvent {
    RTI_DECLARE_CLASS_WITH(cGameCenterPopUpEvent, tEventEmitterRTIClass)
public:
    cGameCenterPopUpEvent() = default;
    explicit cGameCenterPopUpEvent(int shown) : m_Shown(shown) {}
    virtual ~cGameCenterPopUpEvent() = default;
    virtual void Trigger();

    int m_Shown = 0;
};

// A remote notification is about to be shown (its id, and whether the
// application was started from it).
class cPushNotificationReceivedEvent {
    RTI_DECLARE_CLASS_WITH(cPushNotificationReceivedEvent, tEventEmitterRTIClass)
public:
    cPushNotificationReceivedEvent() = default;
    cPushNotificationReceivedEvent(const Qv::String& id, bool startedFromNotification)
        : m_ID(id), m_StartedFromNotification(startedFromNotification)
    {
    }
    virtual ~cPushNotificationReceivedEvent() = default;
    virtual void Trigger();

    Qv::String m_ID;
    bool m_StartedFromNotification = false;
};
