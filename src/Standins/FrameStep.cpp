/*
 * Counts frames and sums their frame times in one shared object.
 */
#include "Standins/FrameStep.h"

cMetricStat& cMetricStat::Get()
{
    static cMetricStat instance;
    return instance;
}

void cMetricStat::OnUpdate(float dt)
{
    ++updates;
    seconds += double(dt);
}
