#pragma once
// The application events of the shell and its services (see
// GUI/RTISystem/EventEmitter.h for how an event class fires). The session
// family (session begin and end, the sign-in, push notifications) is in
// Events/SessionEvents.h.
#include "Events/SessionEvents.h"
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
