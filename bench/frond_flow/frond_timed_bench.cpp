// Deferred and timed flow: a pass of 1,000 pending delayed calls, and the
// logic frame of a table with 1,000 running delays.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/Flow/DelayedCall.h"
#include "CFrond/Common/Flow/Delayer.h"
#include "tests/support/allocationcount.h"

namespace {

const int kNodes = 1000;

// The host's start of a table: the four phases and the reset.
void startEngine(FREngine& engine)
{
    engine.PreInitialize();
    engine.InitializeGeometry();
    engine.Initialize();
    engine.PostInitialize();
    engine.Reset();
}

// 1,000 DelayedCallINT nodes, each called once, then the end-of-step pass
// (only the pass is timed). Every emission reaches a node of its own.
void BM_DelayedCallPass(benchmark::State& state)
{
    FREngine engine(4 * kNodes, 19, 0, "bench");
    std::vector<FRTarget*> calls;
    for (int i = 0; i < kNodes; ++i) {
        const std::string name = "dc" + std::to_string(i);
        const std::string sink = "sink" + std::to_string(i);
        FRTarget* node = engine.AddObject("DelayedCallINT", name.c_str(), name.c_str(), false);
        FRTarget* end = engine.AddObject("SwitchINT", sink.c_str(), sink.c_str(), false);
        FRTarget::Connect(node, "delayedCall", end, "input", static_cast<unsigned>(engine.GetConnectorCount()));
        calls.push_back(node);
    }
    startEngine(engine);
    const FRSlotDesc call = calls[0]->GetSlot(static_cast<unsigned>(calls[0]->FindSlot("call")));
    Qv::s64 value = 3;
    auto callAll = [&]() {
        for (FRTarget* node : calls)
            call.m_Handler._Call(node, &value);
    };
    // Warm-up: the list and the type index reach their sizes.
    callAll();
    DelayedCallBase::ProcessDelayedCalls(&engine);
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state) {
        state.PauseTiming();
        callAll();
        state.ResumeTiming();
        DelayedCallBase::ProcessDelayedCalls(&engine);
    }
    const long allocations = zztest::allocationCount.load() - before;
    zztest::countAllocations = false;
    state.SetItemsProcessed(state.iterations() * kNodes);
    state.counters["allocs_per_pass"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    DelayedCallBase::ResetDelayedCalls(&engine);
}
BENCHMARK(BM_DelayedCallPass);

// One logic frame (engine time, the host's queues, the delayed-call pass)
// of a table with 1,000 delayers whose delays run: every delayer is in
// queue 2 and every inner timer in queue 7.
void BM_FrameWithRunningDelays(benchmark::State& state)
{
    FREngine engine(4 * kNodes, 19, 0, "bench");
    std::vector<FRTarget*> delayers;
    for (int i = 0; i < kNodes; ++i) {
        const std::string name = "d" + std::to_string(i);
        FRTarget* node = engine.AddObject("DelayerINT", name.c_str(), name.c_str(), false);
        static_cast<DelayerINT*>(node)->timeout = 1.0e6f;
        delayers.push_back(node);
    }
    startEngine(engine);
    const FRSlotDesc input = delayers[0]->GetSlot(static_cast<unsigned>(delayers[0]->FindSlot("input")));
    Qv::s64 value = 7;
    for (FRTarget* node : delayers)
        input.m_Handler._Call(node, &value);
    const int queues[] = {5, 7, 6, 4, 0, 2, 3};
    auto frame = [&]() {
        const float dt = 1.0f / 60.0f;
        engine.AddTime(dt);
        for (int queue : queues)
            engine.ProcessQueue(queue, dt);
        DelayedCallBase::ProcessDelayedCalls(&engine);
    };
    frame();
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state)
        frame();
    const long allocations = zztest::allocationCount.load() - before;
    zztest::countAllocations = false;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["queued"] = static_cast<double>(engine.GetProcessableQueue(2)->GetCount() +
                                                   engine.GetProcessableQueue(7)->GetCount());
}
BENCHMARK(BM_FrameWithRunningDelays);

} // namespace
