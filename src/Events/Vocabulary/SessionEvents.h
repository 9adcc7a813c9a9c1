#pragma once
// The session family of events: session begin and end, the game-server
// sign-in, frame-rate reports, push notifications, table and purchase
// restores, bundle purchases, the skill-match events, the legal prompts, the
// tutorial and the start-up pop-up. Each is registered under its own class
// name (see Events/Vocabulary/EventClass.h for the pattern).
#include "Events/Vocabulary/EventClass.h"
#include "Process/PlatformLib/ServerTimeStamp.h"
#include "Process/PlatformLib/System.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "table_info_holder.h"

// The platform table id of the catalogue entry with that context id, -1 when
// the catalogue holds none.
inline int PLTIDOfContextID(int contextId)
{
    const Qv::SharedPointer<cTableInfoBase> info = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
    return info ? info->GetPLTID() : -1;
}

// ---------------------------------------------------------------------------
// Time-stamped events

// Stamped at construction with the game server's clock (adjusted by the
// device-time settings): negative while the clock has not been synchronised.
class cSessionEventsEventBase {
    ZZ_EVENT_CLASS(cSessionEventsEventBase)
public:
    cSessionEventsEventBase() : m_TimeStamp(PlatformLib::ServerTimeStamp::Now()) {}
    virtual ~cSessionEventsEventBase() = default;

    long long GetTimeStamp() const { return m_TimeStamp; }

    long long m_TimeStamp;
};
inline void cSessionEventsEventBase::InitClass(cClassRTIBase* rti, cSessionEventsEventBase* p)
{
    rti->AddProperty(RTIProperty("TimeStamp", RTI_MEMBER(p, m_TimeStamp)));
}

// A session of use begins. The device texts are read from the system when
// asked (the machine type and the system's name and release, never the
// host's or the user's name); nothing is stored in the event.
class cSessionBeginEvent : public cSessionEventsEventBase {
    ZZ_EVENT_CLASS(cSessionBeginEvent)
public:
    const Qv::String& GetDeviceType() const { return PlatformLib::System::Get()->GetDeviceName(); }
    const Qv::String& GetOSVersion() const { return PlatformLib::System::Get()->GetOSVersion(); }
    const Qv::String& GetGameVersionCode() const { return PlatformLib::System::Get()->GetGameVersionCode(); }
    const Qv::String& GetDetailedDeviceInfo() const { return PlatformLib::System::Get()->GetDeviceDetailedInfo(); }
    const Qv::String& GetScreenDiagonalSizeInInches() const
    {
        return PlatformLib::System::Get()->GetScreenDiagonalSizeInInches();
    }
};
inline void cSessionBeginEvent::InitClass(cClassRTIBase* rti, cSessionBeginEvent* p)
{
    rti->AddParent<cSessionEventsEventBase>(p);
    using Setter = void (cSessionBeginEvent::*)(const Qv::String&);
    rti->AddProperty(RTIManualProperty("DeviceType", p, Setter(nullptr), &cSessionBeginEvent::GetDeviceType));
    rti->AddProperty(RTIManualProperty("OSVersion", p, Setter(nullptr), &cSessionBeginEvent::GetOSVersion));
}

// A session of use ends (background, termination, or the game flow asked to
// end the session).
ZZ_DERIVED_EVENT_CLASS(cSessionEndEvent, cSessionEventsEventBase)

// The game server signed the player in: copies of the device's name and
// system version at that moment.
class cGameServerConnectEvent : public cSessionEventsEventBase {
    ZZ_EVENT_CLASS(cGameServerConnectEvent)
public:
    cGameServerConnectEvent() = default;
    cGameServerConnectEvent(const Qv::String& deviceType, const Qv::String& osVersion)
        : m_DeviceType(deviceType), m_OSVersion(osVersion)
    {
    }

    const Qv::String& GetDeviceType() const { return m_DeviceType; }
    const Qv::String& GetOSVersion() const { return m_OSVersion; }

    Qv::String m_DeviceType;
    Qv::String m_OSVersion;
};
inline void cGameServerConnectEvent::InitClass(cClassRTIBase* rti, cGameServerConnectEvent* p)
{
    rti->AddParent<cSessionEventsEventBase>(p);
    using Setter = void (cGameServerConnectEvent::*)(const Qv::String&);
    rti->AddProperty(RTIManualProperty("DeviceType", p, Setter(nullptr), &cGameServerConnectEvent::GetDeviceType));
    rti->AddProperty(RTIManualProperty("OSVersion", p, Setter(nullptr), &cGameServerConnectEvent::GetOSVersion));
}

// ---------------------------------------------------------------------------
// Frame rates

// The end of a frame-rate report window: its length in seconds, the average
// frame rate and the frame count of each of the seven rate categories.
class cFPSStatEvent {
    ZZ_EVENT_CLASS(cFPSStatEvent)
public:
    static constexpr int CategoryCount = 7;

    cFPSStatEvent() = default;
    cFPSStatEvent(float windowLength, float averageFPS, const long long (&categories)[CategoryCount])
        : m_WindowLength(windowLength), m_AverageFPS(averageFPS)
    {
        for (int i = 0; i < CategoryCount; ++i)
            m_Categories[i] = categories[i];
    }
    virtual ~cFPSStatEvent() = default;

    float m_WindowLength = 0.0f;
    float m_AverageFPS = 0.0f;
    long long m_Categories[CategoryCount] = {};
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cFPSStatEvent)

// ---------------------------------------------------------------------------
// Push notifications

// A remote notification is about to be shown (its id, and whether the
// application was started from it).
class cPushNotificationReceivedEvent {
    ZZ_EVENT_CLASS(cPushNotificationReceivedEvent)
public:
    cPushNotificationReceivedEvent() = default;
    cPushNotificationReceivedEvent(const Qv::String& id, bool startedFromNotification)
        : m_ID(id), m_StartedFromNotification(startedFromNotification)
    {
    }
    virtual ~cPushNotificationReceivedEvent() = default;

    Qv::String m_ID;
    bool m_StartedFromNotification = false;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cPushNotificationReceivedEvent)

// The application was started from a remote notification (the text "KOR").
class cStartWithPushNotificationEvent {
    ZZ_EVENT_CLASS(cStartWithPushNotificationEvent)
public:
    cStartWithPushNotificationEvent() = default;
    explicit cStartWithPushNotificationEvent(const Qv::String& text) : m_Text(text) {}
    virtual ~cStartWithPushNotificationEvent() = default;

    Qv::String m_Text;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cStartWithPushNotificationEvent)

// Registered and subscribable; nothing fires it.
ZZ_PLAIN_EVENT_CLASS(cPushNotificationVersionChangedEvent)

// The push-notification device token could not be had: the error's text,
// "NO_ERROR_MESSAGE" when it had none, or "REGISTER_SUCCESS_BUT_NO_TOKEN".
class cPushNotificationTokenReceiveFailedEvent {
    ZZ_EVENT_CLASS(cPushNotificationTokenReceiveFailedEvent)
public:
    cPushNotificationTokenReceiveFailedEvent() = default;
    explicit cPushNotificationTokenReceiveFailedEvent(const Qv::String& errorMessage) : m_ErrorMessage(errorMessage)
    {
    }
    virtual ~cPushNotificationTokenReceiveFailedEvent() = default;

    const Qv::String& GetErrorMessage() const { return m_ErrorMessage; }

    Qv::String m_ErrorMessage;
};
inline void cPushNotificationTokenReceiveFailedEvent::InitClass(cClassRTIBase* rti,
                                                                cPushNotificationTokenReceiveFailedEvent* p)
{
    using Setter = void (cPushNotificationTokenReceiveFailedEvent::*)(const Qv::String&);
    rti->AddProperty(RTIManualProperty("ErrorMessage", p, Setter(nullptr),
                                       &cPushNotificationTokenReceiveFailedEvent::GetErrorMessage));
}

// ---------------------------------------------------------------------------
// Table restores (the buy-table process)

// The table of a restore by its context id (-1 when default-constructed).
class cRestoreTableBaseEvent {
public:
    cRestoreTableBaseEvent() = default;
    explicit cRestoreTableBaseEvent(int contextId) : m_ContextID(contextId) {}
    virtual ~cRestoreTableBaseEvent() = default;

    // The platform table id of the table, -1 when the catalogue has no entry.
    int GetTableUID() const { return PLTIDOfContextID(m_ContextID); }

    int m_ContextID = -1;
};

class cRestoreTableStartEvent : public cRestoreTableBaseEvent {
    ZZ_EVENT_CLASS(cRestoreTableStartEvent)
public:
    cRestoreTableStartEvent() = default;
    explicit cRestoreTableStartEvent(int contextId) : cRestoreTableBaseEvent(contextId) {}
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cRestoreTableStartEvent)

// Stopped without error; purchased: the flow went through a store purchase.
class cRestoreTableFinishedEvent : public cRestoreTableBaseEvent {
    ZZ_EVENT_CLASS(cRestoreTableFinishedEvent)
public:
    cRestoreTableFinishedEvent() = default;
    cRestoreTableFinishedEvent(int contextId, bool purchased) : cRestoreTableBaseEvent(contextId), m_Purchased(purchased)
    {
    }

    bool m_Purchased = false;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cRestoreTableFinishedEvent)

// Stopped cancelled (the flag set) or with an error.
class cRestoreTableFailedEvent : public cRestoreTableBaseEvent {
    ZZ_EVENT_CLASS(cRestoreTableFailedEvent)
public:
    cRestoreTableFailedEvent() = default;
    cRestoreTableFailedEvent(int contextId, int errorCode, int errorDetail, bool cancelled)
        : cRestoreTableBaseEvent(contextId), m_ErrorCode(errorCode), m_ErrorDetail(errorDetail), m_Cancelled(cancelled)
    {
    }

    int m_ErrorCode = 0;
    int m_ErrorDetail = 0;
    bool m_Cancelled = false;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cRestoreTableFailedEvent)

// ---------------------------------------------------------------------------
// Bundle purchases (the buy-bundle process)

// The bundle's id: a view of the bundle definition's id, which outlives the
// event.
class cPurchaseBundleBaseEvent {
public:
    cPurchaseBundleBaseEvent() = default;
    explicit cPurchaseBundleBaseEvent(const Qv::PureString& bundleId) : m_BundleID(bundleId) {}
    virtual ~cPurchaseBundleBaseEvent() = default;

    Qv::PureString m_BundleID;
};

class cPurchaseBundleStartEvent : public cPurchaseBundleBaseEvent {
    ZZ_EVENT_CLASS(cPurchaseBundleStartEvent)
public:
    cPurchaseBundleStartEvent() = default;
    explicit cPurchaseBundleStartEvent(const Qv::PureString& bundleId) : cPurchaseBundleBaseEvent(bundleId) {}
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cPurchaseBundleStartEvent)

class cPurchaseBundleFinishedEvent : public cPurchaseBundleBaseEvent {
    ZZ_EVENT_CLASS(cPurchaseBundleFinishedEvent)
public:
    cPurchaseBundleFinishedEvent() = default;
    cPurchaseBundleFinishedEvent(const Qv::PureString& bundleId, bool purchased)
        : cPurchaseBundleBaseEvent(bundleId), m_Purchased(purchased)
    {
    }

    bool m_Purchased = false;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cPurchaseBundleFinishedEvent)

class cPurchaseBundleFailedEvent : public cPurchaseBundleBaseEvent {
    ZZ_EVENT_CLASS(cPurchaseBundleFailedEvent)
public:
    cPurchaseBundleFailedEvent() = default;
    cPurchaseBundleFailedEvent(const Qv::PureString& bundleId, int errorCode, int errorDetail, bool cancelled)
        : cPurchaseBundleBaseEvent(bundleId), m_ErrorCode(errorCode), m_ErrorDetail(errorDetail), m_Cancelled(cancelled)
    {
    }

    int m_ErrorCode = 0;
    int m_ErrorDetail = 0;
    bool m_Cancelled = false;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cPurchaseBundleFailedEvent)

// ---------------------------------------------------------------------------
// Purchase restores (the restore-purchases and restore-tables processes)

ZZ_PLAIN_EVENT_CLASS(cZoruzozRestoreTransactionsStartEvent)

// Stopped without error: the number of tables restored.
class cZoruzozRestoreTransactionsFinishedEvent {
    ZZ_EVENT_CLASS(cZoruzozRestoreTransactionsFinishedEvent)
public:
    cZoruzozRestoreTransactionsFinishedEvent() = default;
    explicit cZoruzozRestoreTransactionsFinishedEvent(int tablesRestored) : m_TablesRestored(tablesRestored) {}
    virtual ~cZoruzozRestoreTransactionsFinishedEvent() = default;

    int m_TablesRestored = 0;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cZoruzozRestoreTransactionsFinishedEvent)

class cZoruzozRestoreTransactionsFailedEvent {
    ZZ_EVENT_CLASS(cZoruzozRestoreTransactionsFailedEvent)
public:
    cZoruzozRestoreTransactionsFailedEvent() = default;
    cZoruzozRestoreTransactionsFailedEvent(int tablesRestored, int errorCode, int errorDetail, bool cancelled)
        : m_TablesRestored(tablesRestored), m_ErrorCode(errorCode), m_ErrorDetail(errorDetail), m_Cancelled(cancelled)
    {
    }
    virtual ~cZoruzozRestoreTransactionsFailedEvent() = default;

    int m_TablesRestored = 0;
    int m_ErrorCode = 0;
    int m_ErrorDetail = 0;
    bool m_Cancelled = false;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cZoruzozRestoreTransactionsFailedEvent)

// The table download offered after a bundle purchase (source 1) or a restore
// of tables (2) was not taken.
class cZoruzozTableDownloadSkippedEvent {
    ZZ_EVENT_CLASS(cZoruzozTableDownloadSkippedEvent)
public:
    cZoruzozTableDownloadSkippedEvent() = default;
    explicit cZoruzozTableDownloadSkippedEvent(int source) : m_Source(source) {}
    virtual ~cZoruzozTableDownloadSkippedEvent() = default;

    int m_Source = 0;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cZoruzozTableDownloadSkippedEvent)

// ---------------------------------------------------------------------------
// Skill matches (registered and subscribable; nothing fires them)

class cSkillzBaseEvent {
    ZZ_EVENT_CLASS(cSkillzBaseEvent)
public:
    virtual ~cSkillzBaseEvent() = default;

    int m_Paid = -1;
    float m_Bet = 0.0f;
};
inline void cSkillzBaseEvent::InitClass(cClassRTIBase* rti, cSkillzBaseEvent* p)
{
    rti->AddProperty(RTIProperty("Paid", RTI_MEMBER(p, m_Paid)));
    rti->AddProperty(RTIProperty("Bet", RTI_MEMBER(p, m_Bet)));
}

ZZ_PLAIN_EVENT_CLASS(cSkillzOpenEvent)
ZZ_PLAIN_EVENT_CLASS(cSkillzClosedEvent)

ZZ_DERIVED_EVENT_CLASS(cSkillzMatchStart, cSkillzBaseEvent)
ZZ_DERIVED_EVENT_CLASS(cSkillzMatchAborted, cSkillzBaseEvent)

class cSkillzMatchFinished : public cSkillzBaseEvent {
    ZZ_EVENT_CLASS(cSkillzMatchFinished)
public:
    long long m_Value = 0;
};
inline void cSkillzMatchFinished::InitClass(cClassRTIBase* rti, cSkillzMatchFinished* p)
{
    rti->AddParent<cSkillzBaseEvent>(p);
}

// ---------------------------------------------------------------------------
// Legal prompts, the tutorial and the start-up pop-up

// The licence agreement was read, accepted or refused (nothing fires these;
// the common metric listener subscribes to them).
ZZ_PLAIN_EVENT_CLASS(cEULAReadEvent)
ZZ_PLAIN_EVENT_CLASS(cEULAAcceptEvent)
ZZ_PLAIN_EVENT_CLASS(cEULARefuseEvent)

// The player accepted new legal terms (before the acceptance is stored in the
// profile).
ZZ_PLAIN_EVENT_CLASS(cPPAcceptedEvent)

// The player refused new legal terms.
ZZ_PLAIN_EVENT_CLASS(cPPRefusedEvent)

// The player declined the tutorial offer, or skipped the tutorial.
ZZ_PLAIN_EVENT_CLASS(cTutorialSkippedEvent)

// The tutorial ended: the seconds spent in it (the sum of the tutorial
// layer's frame times).
class cTutorialEndEvent {
    ZZ_EVENT_CLASS(cTutorialEndEvent)
public:
    cTutorialEndEvent() = default;
    explicit cTutorialEndEvent(float elapsed) : m_Elapsed(elapsed) {}
    virtual ~cTutorialEndEvent() = default;

    float GetElapsed() const { return m_Elapsed; }

    float m_Elapsed = 0.0f;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cTutorialEndEvent)

// The start-up pop-up process opened a pop-up: its table's context id (-1
// none) and its kind (1 the picture pop-up of the notification data, 0 the
// message box).
class cStartPopUpOpened {
    ZZ_EVENT_CLASS(cStartPopUpOpened)
public:
    enum ePopupKind { KindBox = 0, KindPicture = 1 };

    cStartPopUpOpened() = default;
    cStartPopUpOpened(int contextId, int kind) : m_TableID(contextId), m_PopupKind(kind) {}
    virtual ~cStartPopUpOpened() = default;

    int GetTableID() const { return m_TableID; }
    int GetPopupKind() const { return m_PopupKind; }
    // The platform table id of the table, -1 when the catalogue has no entry.
    int GetPLTID() const { return PLTIDOfContextID(m_TableID); }

    int m_TableID = -1;
    int m_PopupKind = KindBox;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cStartPopUpOpened)

// The session family's class objects in declaration order (the metric
// library's table).
int SessionEventClassCount();
const cClassRTIBase* SessionEventClassAt(int index);
