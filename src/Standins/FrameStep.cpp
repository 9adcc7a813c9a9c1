#include "Standins/FrameStep.h"

namespace {

int s_skinSteps = 0;

} // namespace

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

void guiSkinProcess()
{
    ++s_skinSteps;
}

int guiSkinProcessCount()
{
    return s_skinSteps;
}
