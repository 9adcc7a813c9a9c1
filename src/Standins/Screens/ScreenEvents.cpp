/*
 * Records each event as text and then fires it through one shared helper. The table-loaded event
 * needs Start before Finished: the first stores the uptime, the second turns the difference into
 * milliseconds. The leaderboard event has two forms, one with a pane name and one with a filter
 * and a category, and Trigger tells them apart by whether the name is empty.
 */
#include "Standins/Screens/ScreenEvents.h"

#include "Standins/GameShell.h"
#include "Standins/StandinCalls.h"
#include "base/bigtime.h"
#include "base/embeddedstring.h"
#include "base/format.h"

namespace {

template<class Event>
void fire(Event* event, const Qv::PureString& text)
{
    Standins::recordCall(text);
    TriggerAppEvent(event, event->GetClass());
}

} // namespace

RTI_DEFINE_CLASS_WITH(cZoruzozTableLoadedEvent, tEventEmitterRTIClass)
void cZoruzozTableLoadedEvent::InitClass(cClassRTIBase*, cZoruzozTableLoadedEvent*) {}

void cZoruzozTableLoadedEvent::Start(bool restart)
{
    Qv::BigTime now;
    now.setToUptime();
    m_StartUptime = now.getValue();
    m_Restart = restart;
    m_Timing = true;
}

void cZoruzozTableLoadedEvent::Finished()
{
    // Finished without a Start, or a second Finished after one Start, fires nothing, so one timing
    // is told once at most.
    if (!m_Timing)
        return;
    m_Timing = false;
    Qv::BigTime now;
    now.setToUptime();
    const Qv::s64 elapsed = now.getValue() - m_StartUptime;
    // Multiplying before dividing keeps the parts of a second: an elapsed time of half of
    // ONE_SECOND gives 500. Zero or a negative difference gives 0.
    m_LoadMilliseconds = elapsed > 0 ? elapsed * 1000 / Qv::BigTime::ONE_SECOND : 0;
    fire(this, Qv::PureString("cZoruzozTableLoadedEvent"));
}

RTI_DEFINE_CLASS_WITH(cZoruzozStoreEvent, tEventEmitterRTIClass)
void cZoruzozStoreEvent::InitClass(cClassRTIBase*, cZoruzozStoreEvent*) {}
void cZoruzozStoreEvent::Trigger() { fire(this, GetClass()->GetName()); }

RTI_DEFINE_CLASS_WITH(cLeaderboardFilterChangedEvent, tEventEmitterRTIClass)
void cLeaderboardFilterChangedEvent::InitClass(cClassRTIBase*, cLeaderboardFilterChangedEvent*) {}
cLeaderboardFilterChangedEvent::cLeaderboardFilterChangedEvent(int table, const Qv::PureString& pane)
    : tableId(table), paneName(pane)
{
}
cLeaderboardFilterChangedEvent::cLeaderboardFilterChangedEvent(int table, int filterIndex, int categoryIndex)
    : tableId(table), filter(filterIndex), category(categoryIndex)
{
}
void cLeaderboardFilterChangedEvent::Trigger()
{
    Qv::EmbeddedString<192> text;
    if (paneName.isEmpty())
        text.format("cLeaderboardFilterChangedEvent %n %n %n", Qv::fs32(tableId), Qv::fs32(filter),
                    Qv::fs32(category));
    else
        text.format("cLeaderboardFilterChangedEvent %n %n", Qv::fs32(tableId), paneName);
    fire(this, text);
}

