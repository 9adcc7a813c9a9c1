/*
 * Passes frame times and flushes on to a small fixed list of borrowed modules, counting each call
 * itself.
 */
#include "TOV_GUI/Events/MetricStatistics.h"

#include <cmath>

cMetricStat& cMetricStat::Get()
{
    static cMetricStat instance;
    return instance;
}

void cMetricStat::OnUpdate(float dt)
{
    // Counted before the check, so updates and seconds also include frames whose time reaches no
    // module.
    ++updates;
    seconds += double(dt);
    if (!(dt > 0.0f) || !std::isfinite(dt))
        return;
    for (int i = 0; i < m_ModuleCount; ++i)
        m_Modules[i]->OnUpdate(dt);
}

void cMetricStat::OnFlush()
{
    ++flushes;
    for (int i = 0; i < m_ModuleCount; ++i)
        m_Modules[i]->OnFlush();
}

bool cMetricStat::AddModule(cMetricStatModule* module)
{
    if (!module || m_ModuleCount >= kMaxModules)
        return false;
    m_Modules[m_ModuleCount++] = module;
    return true;
}
