// The table scene's frame (Table::process and postProcess) on a playfield
// with walls, with 1, 4 and 8 balls rolling, at frame times of 1/60 s, 1/30 s
// and 0.025 s. Reports the physics sub-steps per frame and the heap
// allocations per frame after warm-up (there should be none).
#include <benchmark/benchmark.h>

#include "Physics/ball.h"
#include "base/system.h"
#include "support/table/scenetable.h"
#include "tests/support/allocationcount.h"

namespace {

void BM_TableProcess(benchmark::State& state)
{
    const int balls = static_cast<int>(state.range(0));
    const float dt = 1.0f / static_cast<float>(state.range(1));
    // The engine's file system streams read the ball's model.
    static const bool system = (Qv::initializeSystem(0, nullptr), true);
    (void)system;
    zztest::SceneTable t;
    t.writeBallModel();
    t.addPlayfield();
    t.table->addModelRepository(Qv::PureString("ball.qvm"));
    t.loadFiles();
    t.start();
    for (int i = 0; i < balls; ++i)
        t.addBall({-0.2f + 0.05f * static_cast<float>(i), 0.02f, -0.3f + 0.04f * static_cast<float>(i)},
                  {0.4f - 0.1f * static_cast<float>(i), 0.0f, -0.6f});
    t.step(30, dt);
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state)
        t.step(1, dt);
    zztest::countAllocations = false;
    state.counters["allocs_per_frame"] =
        static_cast<double>(zztest::allocationCount.load() - before) / static_cast<double>(state.iterations());
    state.counters["substeps"] = t.table->m_lastSubSteps;
}
// Frame rates 60, 30 and 40 (0.025 s).
BENCHMARK(BM_TableProcess)->ArgsProduct({{1, 4, 8}, {60, 30, 40}});

} // namespace
