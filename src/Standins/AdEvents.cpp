/*
 * Records that the accounting was asked for, then, for a table with a host, fires one item-out
 * event for each of four booster flags that is set.
 */
#include "Standins/AdEvents.h"

#include <cmath>

#include "Events/TableEventSource.h"
#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

void cAccountingItemOutEvent::Trigger(GameFlowObject_Table* table)
{
    Standins::recordCall(Qv::PureString("cAccountingItemOutEvent"));
    const cTableEventSource& source = cTableEventSource::Get();
    if (!table || !source.HasHost())
        return;
    const bool active[] = {source.HasBallSaveOverride(), source.HasExtraBalls(), source.HasBallNumberOverride(),
                           source.HasXPMultiplier()};
    // Matches active index by index, so both arrays and the loop bound must change together.
    const int rewards[] = {3, 2, 4, 5};
    for (int i = 0; i < 4; ++i) {
        if (active[i])
            cAccountingItemOutEvent(rewards[i], 1).Trigger();
    }
}
