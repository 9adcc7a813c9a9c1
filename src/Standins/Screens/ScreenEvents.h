#pragma once
// Stand-ins of the metric events the menu, loading, table, result, pause and
// leaderboard screens fire, until the metric service lands, with the names
// the real ones will have. Trigger records the class name and values
// (Standins::recordCall) and fires the class's event
// (GUI/RTISystem/EventEmitter.h), so listeners hear them as they will hear
// the real events. The frame statistics (cMetricStat, with OnFlush) are the
// frame step's stand-in, declared in Standins/FrameStep.h.
#include "Events/TableEvents.h"
#include "GUI/RTISystem/EventEmitter.h"
#include "Standins/FrameStep.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

#define ZZ_SCREEN_EVENT(Class)                                                                                         \
    RTI_DECLARE_CLASS_WITH(Class, tEventEmitterRTIClass)                                                               \
public:                                                                                                                \
    virtual ~Class() = default;

// The time a table took to load: Start begins timing from the system uptime,
// Finished ends it and fires the event once with the load time in
// milliseconds (recorded as "cZoruzozTableLoadedEvent"). Finished without a
// running timing does nothing.
class cZoruzozTableLoadedEvent {
    ZZ_SCREEN_EVENT(cZoruzozTableLoadedEvent)
    cZoruzozTableLoadedEvent() = default;
    // The flag tells a restart of the table from a first load.
    void Start(bool restart);
    void Finished();
    bool IsTiming() const { return m_Timing; }
    // The milliseconds of the last load that finished.
    Qv::s64 GetLoadMilliseconds() const { return m_LoadMilliseconds; }
    bool IsRestart() const { return m_Restart; }

    bool m_Timing = false;
    bool m_Restart = false;
    Qv::s64 m_StartUptime = 0;
    Qv::s64 m_LoadMilliseconds = 0;
};

// The base of the store events: Trigger records the event's class name and
// fires the event of the object's own class (derived events register their
// class with tEventEmitterRTIClass and add this one as parent).
class cZoruzozStoreEvent {
    ZZ_SCREEN_EVENT(cZoruzozStoreEvent)
    cZoruzozStoreEvent() = default;
    virtual void Trigger();
};

// The player turned to another leaderboard. The leaderboard screen gives the
// table, the filter and the category (recorded as
// "cLeaderboardFilterChangedEvent <table> <filter> <category>"); the
// leaderboard pane gives the table and its pane's name (recorded as
// "cLeaderboardFilterChangedEvent <table> <pane>").
class cLeaderboardFilterChangedEvent {
    ZZ_SCREEN_EVENT(cLeaderboardFilterChangedEvent)
    cLeaderboardFilterChangedEvent() = default;
    cLeaderboardFilterChangedEvent(int table, const Qv::PureString& pane);
    cLeaderboardFilterChangedEvent(int table, int filterIndex, int categoryIndex);
    void Trigger();

    int tableId = -1;
    Qv::PureString paneName;
    int filter = -1;
    int category = -1;
};

#undef ZZ_SCREEN_EVENT
