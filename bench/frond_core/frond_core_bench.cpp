// Signal dispatch of the table logic along a chain of nodes, fan-out through
// a replicator, and node creation by type name.
#include <benchmark/benchmark.h>

#include <string>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
// Every heap allocation of the process, to show that firing signals makes
// none.
#include "tests/support/countingnew.h"

namespace {

// Forwards the value it receives to the next node and counts it.
class BenchHop : public FRTarget {
    FR_NODE(BenchHop, FRTarget);
    static inline int s_out = -1;
    Qv::s64 Seen = 0;
    // Keeps the sum of the values, not the number of calls: the chain sends 1, so there the two
    // agree, while the fan-out sends 3 and adds 3 per signal.
    void Onin(const Qv::s64& value)
    {
        Seen += value;
        EmitSignal(s_out, value);
    }
};

// The names "out" and "in" given here are the strings the benchmarks pass to FRTarget::Connect, so
// a rename has to be made in both places.
FR_NODE_BEGIN(BenchHop, "BenchHop")
    FR_PROP(Seen, FRInt64PVP, 0, 2);
    FR_SLOT("in", Onin);
    FR_SIGNAL(s_out, "out", "Qv::s64");
FR_NODE_END()

constexpr int kChainLength = 1000;

void BM_FRSignalChain(benchmark::State& state)
{
    FREngine engine(kChainLength + 16, 0, 0, "bench");
    BenchHop* first = nullptr;
    FRTarget* previous = nullptr;
    for (int i = 0; i < kChainLength; ++i) {
        const std::string name = "hop" + std::to_string(i);
        FRTarget* node = engine.AddObject("BenchHop", name.c_str(), name.c_str(), false);
        // The first pass has no previous node and only records the head; the other 999 passes link
        // the node before to the new one, hop0 to hop1 and so on up to hop999.
        if (previous)
            FRTarget::Connect(previous, "out", node, "in", static_cast<unsigned>(engine.GetConnectorCount()));
        else
            first = static_cast<BenchHop*>(node);
        previous = node;
    }
    engine.Initialize();
    Qv::s64 value = 1;
    zztest::countAllocations = true;
    // Read after the chain is built, so the difference taken below leaves out what building it
    // allocated.
    const long long before = zztest::allocationCount.load();
    for (auto _ : state) {
        // Calls the head's handler directly, so one iteration means 1000 handler runs over 999
        // connectors.
        first->Onin(value);
        benchmark::DoNotOptimize(first->Seen);
    }
    const long long allocations = zztest::allocationCount.load() - before;
    state.SetItemsProcessed(state.iterations() * kChainLength);
    // Inverting the rate gives seconds per hop: 1,000,000 iterations of 1000 hops in 5 s come out
    // as 5e-9, which the library prints as 5n.
    state.counters["ns_per_hop"] = benchmark::Counter(static_cast<double>(state.iterations()) * kChainLength,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_emit"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    // After the loop above, previous is the last hop. Both ends start at 0 and add the same
    // values, so a difference means that a signal was lost or repeated on the way.
    if (static_cast<BenchHop*>(previous)->Seen != first->Seen)
        state.SkipWithError("the value did not reach the end of the chain");
}
BENCHMARK(BM_FRSignalChain);

void BM_FRReplicatorFanOut32(benchmark::State& state)
{
    FREngine engine(64, 0, 0, "bench");
    FRTarget* replicator = engine.AddObject("ReplicatorINT", "rep", "rep", false);
    // Counts from 1 because the replicator's outputs are addressed as Signal1 to Signal32.
    for (int i = 1; i <= 32; ++i) {
        const std::string name = "t" + std::to_string(i);
        const std::string signal = "Signal" + std::to_string(i);
        FRTarget* node = engine.AddObject("BenchHop", name.c_str(), name.c_str(), false);
        FRTarget::Connect(replicator, signal.c_str(), node, "in", static_cast<unsigned>(engine.GetConnectorCount()));
    }
    // The descriptor is fetched once, outside the loop, so the timing covers the handler call and
    // the fan-out but no slot lookup.
    const FRSlotDesc input = replicator->GetSlot(0);
    Qv::s64 value = 3;
    zztest::countAllocations = true;
    const long long before = zztest::allocationCount.load();
    for (auto _ : state) {
        input.m_Handler._Call(replicator, &value);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * 32);
    state.counters["allocs_per_emit"] =
        static_cast<double>(zztest::allocationCount.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FRReplicatorFanOut32);

// Per node, with the engine's construction and destruction spread over its
// 1000 nodes.
void BM_FRCreateByTypeName(benchmark::State& state)
{
    for (auto _ : state) {
        FREngine engine(kChainLength, 0, 0, "bench");
        // All nodes share one literal name, so no time goes into building strings.
        for (int i = 0; i < kChainLength; ++i)
            benchmark::DoNotOptimize(engine.AddObject("BenchHop", "h", "h", false));
    }
    state.SetItemsProcessed(state.iterations() * kChainLength);
}
BENCHMARK(BM_FRCreateByTypeName);

} // namespace
