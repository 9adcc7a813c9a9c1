// The telemetry catalogue: a getter after the start-up (a guard test and an
// address; no lock, no allocation) and the start-up's InitTelemetry, which
// builds and registers the whole catalogue once (its time is the start-up's
// budget, reported by the first measurement; later calls find it built).
#include <benchmark/benchmark.h>

#include <chrono>

#include "Events/Telemetry/TelemetryCatalogue.h"
// The counting operators are defined by another source of this program.
#include "tests/support/allocationcount.h"

namespace {

void BM_InitTelemetryOnce(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        PlatformLib::InitTelemetry();
        const auto took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
    }
}
// One run: the first call builds everything.
BENCHMARK(BM_InitTelemetryOnce)->UseManualTime()->Iterations(1);

template<class Get>
void MeasureGetter(benchmark::State& state, Get get)
{
    PlatformLib::InitTelemetry();
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(get());
    zztest::countAllocations = false;
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(zztest::allocationCount.load() - before) / static_cast<double>(state.iterations()));
}

void BM_EventTypeGetter(benchmark::State& state)
{
    MeasureGetter(state, [] { return &PlatformLib::GameServerFPS_reportEvent::GetType(); });
}
BENCHMARK(BM_EventTypeGetter);

void BM_ParameterGetterAndValue(benchmark::State& state)
{
    MeasureGetter(state, [] {
        return PlatformLib::GameServerTelemetryParameters::ParameterFPS_report_window_length().Get();
    });
}
BENCHMARK(BM_ParameterGetterAndValue);

void BM_StateGetter(benchmark::State& state)
{
    MeasureGetter(state, [] { return &PlatformLib::GameServerTelemetryStates::StatePlayMark(); });
}
BENCHMARK(BM_StateGetter);

} // namespace
