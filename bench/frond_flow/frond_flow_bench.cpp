// Routing through the flow-control nodes: one input fanned out by a
// replicator into 32 switches, each scanning all its members.
#include <benchmark/benchmark.h>

#include <string>

#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/Flow/Switch.h"
// Every heap allocation of the process, to show that routing makes none.
#include "tests/support/countingnew.h"

namespace {

// An input through a ReplicatorINT into 32 "SwitchINT32": every member's
// limit is set and only the first is reached, so each switch scans all 32
// before member 1 fires (into a switch of its own whose outputs are
// unconnected, so the work stays the routing).
void BM_FlowReplicatorIntoSwitches(benchmark::State& state)
{
    FREngine engine(128, 14, 0, "bench");
    FRTarget* replicator = engine.AddObject("ReplicatorINT", "rep", "rep", false);
    SwitchINT* last = nullptr;
    for (int i = 1; i <= 32; ++i) {
        const std::string name = "sw" + std::to_string(i);
        auto* sw = static_cast<SwitchINT*>(engine.AddObject("SwitchINT32", name.c_str(), name.c_str(), false));
        for (int m = 0; m < 32; ++m)
            sw->limit_[m] = static_cast<float>(m * 10);
        sw->Value = 5.0f;
        const std::string signal = "Signal" + std::to_string(i);
        FRTarget::Connect(replicator, signal.c_str(), sw, "input", static_cast<unsigned>(engine.GetConnectorCount()));
        const std::string sink = "sink" + std::to_string(i);
        FRTarget* end = engine.AddObject("SwitchINT", sink.c_str(), sink.c_str(), false);
        FRTarget::Connect(sw, "Signal1", end, "input", static_cast<unsigned>(engine.GetConnectorCount()));
        last = sw;
    }
    engine.Initialize();
    const FRSlotDesc input = replicator->GetSlot(0);
    Qv::s64 value = 3;
    zztest::countAllocations = true;
    const long long before = zztest::allocationCount.load();
    for (auto _ : state) {
        input.m_Handler._Call(replicator, &value);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * 32);
    state.counters["allocs_per_input"] =
        static_cast<double>(zztest::allocationCount.load() - before) / static_cast<double>(state.iterations());
    benchmark::DoNotOptimize(last);
}
BENCHMARK(BM_FlowReplicatorIntoSwitches);

} // namespace
