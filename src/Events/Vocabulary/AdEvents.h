#pragma once
// The accounting event of the boosters a starting table game consumes, on
// the store events' base. Its boosters are those the table event source
// answers (the running table game's, once the metric library installed the
// source; none before). The skipped-advertisement event is the real one of
// Events/Vocabulary/AdvertisingEvents.h.
#include "Events/Vocabulary/AdvertisingEvents.h"
#include "Events/Vocabulary/EventClass.h"
#include "Events/Vocabulary/StoreEvents.h"
#include "Events/Vocabulary/TableEventSource.h"
#include "GUI/RTISystem/EventEmitter.h"
#include "Process/PlatformLib/CallObserver.h"

class GameFlowObject_Table;

// One booster a starting table game consumes: its reward kind (3 ball save,
// 2 extra balls, 4 ball number, 5 experience multiplier) and the amount.
// Trigger(GameFlowObject_Table*) records "cAccountingItemOutEvent" and fires
// one event, amount 1, for each active booster of the table's game in that
// order; none for a null table or a game without its table.
class cAccountingItemOutEvent : public cZoruzozPlayStoreEventsEventBase {
    ZZ_EVENT_CLASS(cAccountingItemOutEvent)
public:
    cAccountingItemOutEvent() = default;
    cAccountingItemOutEvent(int reward, int amount) : m_Reward(reward), m_Amount(amount) {}
    static void Trigger(GameFlowObject_Table* table);

    int m_Reward = 0;
    int m_Amount = 0;
};
inline void cAccountingItemOutEvent::InitClass(cClassRTIBase* rti, cAccountingItemOutEvent* p)
{
    rti->AddParent<cZoruzozPlayStoreEventsEventBase>(p);
}

inline void cAccountingItemOutEvent::Trigger(GameFlowObject_Table* table)
{
    PlatformLib::ReportCall(Qv::PureString("cAccountingItemOutEvent"));
    const cTableEventSource& source = cTableEventSource::Get();
    if (!table || !source.HasHost())
        return;
    const bool active[] = {source.HasBallSaveOverride(), source.HasExtraBalls(), source.HasBallNumberOverride(),
                           source.HasXPMultiplier()};
    const int rewards[] = {3, 2, 4, 5};
    for (int i = 0; i < 4; ++i) {
        if (active[i])
            cAccountingItemOutEvent(rewards[i], 1).Trigger();
    }
}
