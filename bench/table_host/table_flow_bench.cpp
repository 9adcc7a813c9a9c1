// One frame of the table flow object on the packed sample table (single
// play, no graphics context): the time, and the heap allocations per frame
// after a warm-up, which should be none.
#include <benchmark/benchmark.h>

#include "base/system.h"
#include "sampleflowbench.h"
#include "table_flow.h"
#include "tests/support/allocationcount.h"

namespace {

// The engine shuts down (its exit hooks release the renderer's repositories)
// before the libraries' own objects go at exit.
struct EngineShutdown {
    ~EngineShutdown()
    {
        if (Qv::isSystemInitialized())
            Qv::shutdownSystem();
    }
} engineShutdown;

void BM_TableFlowFrame(benchmark::State& state)
{
    const zzbench::SampleTableFlow sample(state);
    GameFlowObject_Table* flow = sample.flow();
    if (!flow)
        return;
    for (int i = 0; i < 120; ++i)
        flow->process(1.0f / 60.0f);
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state)
        flow->process(1.0f / 60.0f);
    zztest::countAllocations = false;
    state.counters["allocs_per_frame"] =
        static_cast<double>(zztest::allocationCount.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TableFlowFrame);

} // namespace
