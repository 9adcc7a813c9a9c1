#pragma once
// What happens to a table outside the game itself: it is unlocked, downloaded
// (directly or by the background download of several tables), loaded by the
// loading screen; its leaderboard is filtered, a page of its guide is
// opened; and the game-centre view is asked for. Each class stands alone
// (no family base) and follows the pattern of Events/Vocabulary/EventClass.h.
//
// Table names are those of the active table (gActiveTableID), not of the
// event's own context id. Without the metric library's table source the
// events also report their triggers (PlatformLib::ReportCall).
#include <string>

#include "Events/Vocabulary/EventClass.h"
#include "Events/Vocabulary/TableEvents.h"
#include "base/bigtime.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/qvstring.h"
#include "table_info_holder.h"

namespace TableEvents {

// The display name of the active table's catalogue entry; empty when the
// catalogue holds none (or without the metric library's source: the
// libraries below the catalogue declare these events too).
inline const Qv::Ucs2& ActiveTableName()
{
    const Qv::Ucs2* name = cTableEventSource::Get().GetActiveTableName();
    return name ? *name : EmptyName();
}

// The system's uptime in single-precision seconds (its resolution falls as
// the uptime grows: a quarter second after a month).
inline float UptimeSeconds()
{
    Qv::BigTime now;
    now.setToUptime();
    return static_cast<float>(now.getValue()) * 5.9604645e-8f;
}

} // namespace TableEvents

// The "TableName" property of the classes that have it: the active table's
// name.
#define ZZ_ACTIVE_TABLE_NAME_PROPERTY(Class, rti, p)                                                                  \
    (rti)->AddProperty(RTIManualProperty("TableName", p, static_cast<void (Class::*)(const Qv::Ucs2&)>(nullptr),       \
                                         &Class::GetTableName))

// Coins bought (no flow of the game fires it).
class cZoruzozWTBuyCoinsEvent {
    ZZ_EVENT_CLASS(cZoruzozWTBuyCoinsEvent)
public:
    virtual ~cZoruzozWTBuyCoinsEvent() = default;
    int m_PackageIndex = -1;
};
inline void cZoruzozWTBuyCoinsEvent::InitClass(cClassRTIBase* rti, cZoruzozWTBuyCoinsEvent* p)
{
    rti->AddProperty(RTIProperty("PackageIndex", RTI_MEMBER(p, m_PackageIndex)));
}

// A table unlocked for coins (no flow of the game fires it).
class cZoruzozWTUnlockTableForCoinsEvent {
    ZZ_EVENT_CLASS(cZoruzozWTUnlockTableForCoinsEvent)
public:
    cZoruzozWTUnlockTableForCoinsEvent() = default;
    cZoruzozWTUnlockTableForCoinsEvent(int contextId, int first, int second)
        : m_TableContextID(contextId), m_FirstCount(first), m_SecondCount(second)
    {
    }
    virtual ~cZoruzozWTUnlockTableForCoinsEvent() = default;

    // The second count's share of both, 0 to 100: 100 without a first
    // count, 0 without a second.
    int GetUnlockPerc() const
    {
        if (m_FirstCount < 1)
            return 100;
        if (m_SecondCount < 1)
            return 0;
        const long long percent = static_cast<long long>(m_SecondCount) * 100 /
                                  (static_cast<long long>(m_FirstCount) + static_cast<long long>(m_SecondCount));
        return static_cast<int>(percent < 0 ? 0 : (percent > 100 ? 100 : percent));
    }
    const Qv::Ucs2& GetTableName() const { return TableEvents::ActiveTableName(); }

    int m_TableContextID = -1;
    int m_FirstCount = 0;
    int m_SecondCount = 0;
};
inline void cZoruzozWTUnlockTableForCoinsEvent::InitClass(cClassRTIBase* rti, cZoruzozWTUnlockTableForCoinsEvent* p)
{
    using C = cZoruzozWTUnlockTableForCoinsEvent;
    rti->AddProperty(RTIManualProperty("UnlockPerc", p, static_cast<void (C::*)(int)>(nullptr), &C::GetUnlockPerc));
    ZZ_ACTIVE_TABLE_NAME_PROPERTY(C, rti, p);
}

// A table unlocked by spending (no flow of the game fires it).
class cZoruzozWTUnlockTableWithSpendEvent {
    ZZ_EVENT_CLASS(cZoruzozWTUnlockTableWithSpendEvent)
public:
    virtual ~cZoruzozWTUnlockTableWithSpendEvent() = default;
    const Qv::Ucs2& GetTableName() const { return TableEvents::ActiveTableName(); }
    int m_TableContextID = -1;
};
inline void cZoruzozWTUnlockTableWithSpendEvent::InitClass(cClassRTIBase* rti, cZoruzozWTUnlockTableWithSpendEvent* p)
{
    ZZ_ACTIVE_TABLE_NAME_PROPERTY(cZoruzozWTUnlockTableWithSpendEvent, rti, p);
}

// A table download began (table context id).
class cZoruzozDownloadTableEvent {
    ZZ_EVENT_CLASS(cZoruzozDownloadTableEvent)
public:
    cZoruzozDownloadTableEvent() = default;
    explicit cZoruzozDownloadTableEvent(int contextId) : m_TableID(contextId) {}
    virtual ~cZoruzozDownloadTableEvent() = default;
    const Qv::Ucs2& GetTableName() const { return TableEvents::ActiveTableName(); }
    int GetTableUID() const { return TableEvents::PLTIDOf(m_TableID); }

    int m_TableID = -1;
};
inline void cZoruzozDownloadTableEvent::InitClass(cClassRTIBase* rti, cZoruzozDownloadTableEvent* p)
{
    ZZ_ACTIVE_TABLE_NAME_PROPERTY(cZoruzozDownloadTableEvent, rti, p);
}

// A table download ended (table context id, error code, start and end time
// in seconds).
class cZoruzozDownloadTableFinishedEvent {
    ZZ_EVENT_CLASS(cZoruzozDownloadTableFinishedEvent)
public:
    cZoruzozDownloadTableFinishedEvent() = default;
    cZoruzozDownloadTableFinishedEvent(int contextId, int errorCode, float startTime, float endTime)
        : m_TableID(contextId), m_ErrorCode(errorCode), m_StartTime(startTime), m_EndTime(endTime)
    {
    }
    virtual ~cZoruzozDownloadTableFinishedEvent() = default;
    const Qv::Ucs2& GetTableName() const { return TableEvents::ActiveTableName(); }
    int GetTableUID() const { return TableEvents::PLTIDOf(m_TableID); }
    float GetElapsedTimeInSeconds() const { return m_EndTime - m_StartTime; }

    int m_TableID = -1;
    int m_ErrorCode = 0;
    float m_StartTime = 0.0f;
    float m_EndTime = 0.0f;
};
inline void cZoruzozDownloadTableFinishedEvent::InitClass(cClassRTIBase* rti, cZoruzozDownloadTableFinishedEvent* p)
{
    ZZ_ACTIVE_TABLE_NAME_PROPERTY(cZoruzozDownloadTableFinishedEvent, rti, p);
    rti->AddProperty(RTIProperty("ErrorCode", RTI_MEMBER(p, m_ErrorCode)));
}

// A table download failed (no flow of the game fires it); the failure text
// is a view of the caller's, valid while the event is triggered.
class cZoruzozDownloadTableFailedEvent {
    ZZ_EVENT_CLASS(cZoruzozDownloadTableFailedEvent)
public:
    virtual ~cZoruzozDownloadTableFailedEvent() = default;
    int GetTableUID() const { return TableEvents::PLTIDOf(m_TableID); }

    int m_TableID = -1;
    Qv::PureString m_FailureText;
    float m_Value = 0.0f;
    int m_Code = 0;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cZoruzozDownloadTableFailedEvent)

// The background download of several tables took a table from its list
// (before anything is asked or fetched).
class cZoruzozSmartTableDownloadStartedEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cZoruzozSmartTableDownloadStartedEvent)
public:
    cZoruzozSmartTableDownloadStartedEvent() = default;
    explicit cZoruzozSmartTableDownloadStartedEvent(int contextId) : m_TableContextID(contextId) {}
    virtual ~cZoruzozSmartTableDownloadStartedEvent() = default;
    const Qv::Ucs2& GetTableName() const { return TableEvents::ActiveTableName(); }
    int GetTableUID() const { return TableEvents::PLTIDOf(m_TableContextID); }

    int m_TableContextID = -1;
};
inline void cZoruzozSmartTableDownloadStartedEvent::InitClass(cClassRTIBase* rti,
                                                             cZoruzozSmartTableDownloadStartedEvent* p)
{
    ZZ_ACTIVE_TABLE_NAME_PROPERTY(cZoruzozSmartTableDownloadStartedEvent, rti, p);
}
inline void cZoruzozSmartTableDownloadStartedEvent::Trigger()
{
    Qv::EmbeddedString<64> text;
    text.format("cZoruzozSmartTableDownloadStartedEvent %n", Qv::fs32(m_TableContextID));
    TableEvents::Record(text);
    TriggerAppEvent(this, GetClass());
}

// The background download's transfer of a table ended: the download's error
// code (0 on success) and, with an error, its error list as JSON (else an
// empty text); the event holds its own copy of the text.
class cZoruzozSmartTableDownloadFinishedEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cZoruzozSmartTableDownloadFinishedEvent)
public:
    cZoruzozSmartTableDownloadFinishedEvent() = default;
    cZoruzozSmartTableDownloadFinishedEvent(int contextId, int errorCode, const std::string& text)
        : m_TableContextID(contextId), m_ErrorCode(errorCode), m_Text(text)
    {
    }
    virtual ~cZoruzozSmartTableDownloadFinishedEvent() = default;
    const Qv::Ucs2& GetTableName() const { return TableEvents::ActiveTableName(); }
    int GetTableUID() const { return TableEvents::PLTIDOf(m_TableContextID); }

    int m_TableContextID = -1;
    int m_ErrorCode = 0;
    std::string m_Text;
};
inline void cZoruzozSmartTableDownloadFinishedEvent::InitClass(cClassRTIBase* rti,
                                                              cZoruzozSmartTableDownloadFinishedEvent* p)
{
    ZZ_ACTIVE_TABLE_NAME_PROPERTY(cZoruzozSmartTableDownloadFinishedEvent, rti, p);
}
inline void cZoruzozSmartTableDownloadFinishedEvent::Trigger()
{
    Qv::EmbeddedString<64> text;
    text.format("cZoruzozSmartTableDownloadFinishedEvent %n %n", Qv::fs32(m_TableContextID), Qv::fs32(m_ErrorCode));
    TableEvents::Record(text);
    TriggerAppEvent(this, GetClass());
}

// The time a table took to load, in seconds of uptime: Start begins timing,
// Finished ends it and fires the event, at most once per Start. The loading
// screen keeps one for all its activations.
class cZoruzozTableLoadedEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cZoruzozTableLoadedEvent)
public:
    virtual ~cZoruzozTableLoadedEvent() = default;

    // The flag goes with the event (a restart of the table rather than a
    // first load).
    void Start(bool flag)
    {
        m_Fired = false;
        m_Flag = flag;
        m_StartTime = TableEvents::UptimeSeconds();
        m_EndTime = m_StartTime;
    }
    void Finished()
    {
        if (m_Fired)
            return;
        m_Fired = true;
        m_EndTime = TableEvents::UptimeSeconds();
        Trigger();
    }
    float GetElapsedTimeInSeconds() const { return m_EndTime - m_StartTime; }
    // The platform table id of the active table.
    int GetTableUID() const { return TableEvents::PLTIDOf(gActiveTableID); }
    bool GetFlag() const { return m_Flag; }

    float m_StartTime = 0.0f;
    float m_EndTime = 0.0f;
    bool m_Fired = false;
    bool m_Flag = false;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cZoruzozTableLoadedEvent)
inline void cZoruzozTableLoadedEvent::Trigger()
{
    TableEvents::Record(Qv::PureString("cZoruzozTableLoadedEvent"));
    TriggerAppEvent(this, GetClass());
}

// The player turned to another leaderboard. The leaderboard screen gives the
// table, its filter and its active leaderboard; a leaderboard pane gives the
// table and its name, which stands for 99 and the pane's kind ("LocalLBPane"
// 1, "LBPane" 2, "SuperscorePane" 3, "WizardscorePane" 4, any other 0).
class cLeaderboardFilterChangedEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cLeaderboardFilterChangedEvent)
public:
    cLeaderboardFilterChangedEvent() = default;
    cLeaderboardFilterChangedEvent(int contextId, int first, int second)
        : m_TableContextID(contextId), m_FirstValue(first), m_SecondValue(second)
    {
    }
    cLeaderboardFilterChangedEvent(int contextId, const Qv::PureString& paneName)
        : m_TableContextID(contextId), m_FirstValue(99), m_SecondValue(PaneKind(paneName)), m_PaneName(paneName)
    {
    }
    virtual ~cLeaderboardFilterChangedEvent() = default;

    static int PaneKind(const Qv::PureString& paneName)
    {
        const char* const names[] = {"LocalLBPane", "LBPane", "SuperscorePane", "WizardscorePane"};
        for (int i = 0; i < 4; ++i)
            if (paneName == Qv::PureString(names[i]))
                return i + 1;
        return 0;
    }
    int GetTableUID() const { return m_TableContextID == -1 ? -1 : TableEvents::PLTIDOf(m_TableContextID); }

    int m_TableContextID = -1;
    int m_FirstValue = 0;
    int m_SecondValue = 0;
    // The pane's name when a pane fired it (a view, for the record).
    Qv::PureString m_PaneName;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cLeaderboardFilterChangedEvent)
inline void cLeaderboardFilterChangedEvent::Trigger()
{
    Qv::EmbeddedString<192> text;
    if (m_PaneName.length() > 0)
        text.format("cLeaderboardFilterChangedEvent %n %n", Qv::fs32(m_TableContextID), m_PaneName);
    else
        text.format("cLeaderboardFilterChangedEvent %n %n %n", Qv::fs32(m_TableContextID), Qv::fs32(m_FirstValue),
                    Qv::fs32(m_SecondValue));
    TableEvents::Record(text);
    TriggerAppEvent(this, GetClass());
}

// The table guide's book turned to another page.
class cTableGuidePageChangedEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cTableGuidePageChangedEvent)
public:
    cTableGuidePageChangedEvent() = default;
    explicit cTableGuidePageChangedEvent(int pageNumber) : page(pageNumber) {}
    virtual ~cTableGuidePageChangedEvent() = default;
    // The platform table id of the active table.
    int GetTableUID() const { return TableEvents::PLTIDOf(gActiveTableID); }

    int page = 0;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cTableGuidePageChangedEvent)
inline void cTableGuidePageChangedEvent::Trigger()
{
    Qv::EmbeddedString<64> text;
    text.format("cTableGuidePageChangedEvent %n", Qv::fs32(page));
    TableEvents::Record(text);
    TriggerAppEvent(this, GetClass());
}

// The game-centre view was asked for: true when the local player is
// authenticated (the view is shown), false when the sign-in starts instead.
class cGameCenterPopUpEvent {
    ZZ_EVENT_CLASS(cGameCenterPopUpEvent)
public:
    cGameCenterPopUpEvent() = default;
    explicit cGameCenterPopUpEvent(bool authenticated) : m_Authenticated(authenticated) {}
    virtual ~cGameCenterPopUpEvent() = default;

    bool m_Authenticated = false;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cGameCenterPopUpEvent)

#undef ZZ_ACTIVE_TABLE_NAME_PROPERTY
