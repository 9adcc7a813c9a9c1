// The program's table step on the packed sample table during a game, with
// one ball in play and with four (as many as the table has, counter
// "balls"): the controller's step, the table flow object's frame (logic,
// physics, elements, display, lamps, sounds) and the sound manager's, per
// frame of 1/60 s; and the heap allocations per frame after a minute of
// play, which should be none. Goal: under 150 us with four balls on one core.
// The render is measured by BM_TableRenderFrame, with the same balls.
#include <benchmark/benchmark.h>

#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/Input/controller.h"
#include "play_table.h"
#include "sampleflowbench.h"
#include "sfx_manager.h"
#include "table_flow.h"
#include "tests/support/allocationcount.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 3600;

void programFrame(GameFlowObject_Table& flow)
{
    controller.process(kDt);
    flow.process(kDt);
    sfxManager.process(kDt);
}

void BM_ProgramTableStep(benchmark::State& state)
{
    const zzbench::SampleTableFlow sample(state);
    GameFlowObject_Table* flow = sample.flow();
    if (!flow)
        return;
    FRTable& host = *flow->getHost();
    for (int i = 0; i < 60; ++i)
        programFrame(*flow);
    const int balls = zzbench::startGameWithBalls(host, int(state.range(0)));
    // A minute of play first: the lists that the table's elements and
    // rules fill as they are hit (contacts, listeners, the score window,
    // display texts, pooled messages) reach the sizes they keep, so that
    // what is counted is the frame's own allocation, not their growth.
    for (int i = 0; i < kWarmUpFrames; ++i) {
        zzbench::keepBallsUp(host, balls);
        programFrame(*flow);
    }
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state) {
        // Putting the balls back is the benchmark's, neither timed nor
        // counted.
        state.PauseTiming();
        zztest::countAllocations = false;
        zzbench::keepBallsUp(host, balls);
        zztest::countAllocations = true;
        state.ResumeTiming();
        programFrame(*flow);
    }
    zztest::countAllocations = false;
    state.counters["allocs_per_frame"] =
        static_cast<double>(zztest::allocationCount.load() - before) / static_cast<double>(state.iterations());
    state.counters["balls"] = balls;
}
BENCHMARK(BM_ProgramTableStep)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace
