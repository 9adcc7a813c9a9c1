// The frame step with an empty flow object current in the game flow and no
// display: one sub-step (a frame of 0.02 s) and two (0.04 s).
// "allocations" per frame after start-up, expected 0.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "frame_step.h"
#include "game_flow.h"
#include "render/flowmanager.h"
#include "tests/support/allocationcount.h"

namespace {

class EmptyObject : public GameFlowObject {
public:
    Qv::s32 addTo(Qv::LoadRepository&) override { return 0; }
    void initialize(Qv::UploadRepository&) override {}
    void process(float) override {}
    void render(Qv::Graphics&) override {}
};

void frameStep(benchmark::State& state)
{
    const float dt = float(state.range(0)) / 1000.0f;
    gameFlow.initialize();
    gameFlow.changeTo(new EmptyObject);
    while (gameFlow.process(0.01f) == Qv::FlowManager::Result_Changing)
        std::this_thread::yield();
    // Start-up: whatever the first frames make once.
    for (int i = 0; i < 10; ++i)
        Qv::step(dt);
    long allocations = 0;
    for (auto _ : state) {
        const long before = zztest::allocationCount.load();
        zztest::countAllocations = true;
        const bool stepped = Qv::step(dt);
        zztest::countAllocations = false;
        allocations += zztest::allocationCount.load() - before;
        benchmark::DoNotOptimize(stepped);
    }
    state.counters["allocations"] = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
    gameFlow.end();
}
// Milliseconds of frame time: 20 runs one sub-step, 40 two.
BENCHMARK(frameStep)->Arg(20)->Arg(40);

} // namespace
