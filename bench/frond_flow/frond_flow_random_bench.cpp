// The circular random switch at its costliest: every output but one was
// picked lately, so a pick takes about as many draws as there are outputs.
#include <benchmark/benchmark.h>

#include <string>

#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/Flow/CircularRandomSwitch.h"
#include "tests/support/allocationcount.h"

namespace {

// A "CircularRandomSwitchVOID32" with all 32 outputs connected (into
// switches without members, which do nothing) and minDistance 31.
void BM_FlowCircularRandomSwitchFarApart(benchmark::State& state)
{
    FREngine engine(64, 14, 0, "bench");
    engine.SetRandomSeed(1);
    auto* sw = static_cast<CircularRandomSwitchVOID*>(
        engine.AddObject("CircularRandomSwitchVOID32", "crs", "crs", false));
    sw->minDistance = 31;
    for (int i = 1; i <= 32; ++i) {
        const std::string sink = "sink" + std::to_string(i);
        FRTarget* end = engine.AddObject("SwitchVOID", sink.c_str(), sink.c_str(), false);
        const std::string signal = "Signal" + std::to_string(i);
        FRTarget::Connect(sw, signal.c_str(), end, "input", static_cast<unsigned>(engine.GetConnectorCount()));
    }
    engine.Initialize();
    // Two cycles first, so that the memory of recent picks is full.
    for (int i = 0; i < 64; ++i)
        sw->HandleInput(nullptr);
    zztest::countAllocations = true;
    const long long before = zztest::allocationCount.load();
    for (auto _ : state)
        sw->HandleInput(nullptr);
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs_per_input"] =
        static_cast<double>(zztest::allocationCount.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FlowCircularRandomSwitchFarApart);

} // namespace
