// The play table's metric events go to the metric system. Installed into
// the play table's reports when this library loads.
#include "Events/MetricSystem.h"
#include "play_table_reports.h"

namespace {

[[maybe_unused]] const bool s_PlayTableMetricsInstalled =
    (playTableReports().metricEvent = [](const Qv::PureString& name, int count, const Qv::PureString* keys,
                                         const Qv::PureString* values) {
        MetricSystem::AddMetricEvent(name, count, keys, values);
    },
     true);

} // namespace
