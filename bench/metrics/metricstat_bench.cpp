// The frame statistics' share of every frame (cMetricStat::OnUpdate with the
// two modules, mid-window and with every frame closing a window), and the
// gameplay path through the common metric listener: the event type found by
// name (the first and the last registered gameplay names, and a miss) and
// the event written into the telemetry buffer. Time and allocations per
// call.
#include <benchmark/benchmark.h>

#include "Events/CommonMetricEventListener.h"
#include "Events/MetricStat.h"
#include "Events/Vocabulary/TableEvents.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
// The counting operators are defined by another source of this program.
#include "tests/support/allocationcount.h"

namespace {

void countAllocations(benchmark::State& state, long before)
{
    zztest::countAllocations = false;
    const double allocations = static_cast<double>(zztest::allocationCount.load() - before);
    state.counters["allocations"] = benchmark::Counter(allocations / static_cast<double>(state.iterations()));
}

void BM_MetricStatOnUpdate(benchmark::State& state)
{
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    PlatformLib::InitTelemetry();
    // Mid-window: an hour-long window; at a window's end: each frame closes
    // a window far shorter than itself (no listener hears the report).
    const float window = state.range(0) ? 0.001f : 3600.0f;
    PlatformLib::GameServerTelemetryParameters::ParameterFPS_report_window_length().SetLocalValue(window);
    cFPSStatModule fps;
    cPlayMarkStatModule playMark;
    fps.OnUpdate(0.016f);
    playMark.OnUpdate(0.016f);
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state) {
        fps.OnUpdate(0.016f);
        playMark.OnUpdate(0.016f);
    }
    countAllocations(state, before);
}
BENCHMARK(BM_MetricStatOnUpdate)->Arg(0)->Arg(1);

void BM_GameplayThroughTheListener(benchmark::State& state)
{
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    PlatformLib::InitTelemetry();
    cCommonMetricEventListener listener;
    listener.PostSerialize();
    const char* names[] = {"Kickback", "FrondEvent", "NoSuchEvent"};
    const Qv::PureString name(names[state.range(0)]);
    cWYNGameplayEvent(name, "left", Qv::PureString(), Qv::PureString(), Qv::PureString()).Trigger();
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state)
        cWYNGameplayEvent(name, "left", Qv::PureString(), Qv::PureString(), Qv::PureString()).Trigger();
    countAllocations(state, before);
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_GameplayThroughTheListener)->Arg(0)->Arg(1)->Arg(2);

} // namespace
