// The table game's metric events ("Single Play", "Local Hotseat", "Exit
// Table") go to the metric system. Installed when the program loads the
// metric library.
#include "Events/MetricSystem.h"
#include "table_flow_services.h"

namespace {

struct InstallTableFlowMetrics {
    InstallTableFlowMetrics()
    {
        sTableFlowServices::Get().metricEvent = [](const Qv::PureString& name, int count, const Qv::PureString* keys,
                                                   const Qv::PureString* values) {
            MetricSystem::AddMetricEvent(name, count, keys, values);
        };
    }
} s_InstallTableFlowMetrics;

} // namespace
