// The ball manager: a hot-seat change of player over a logic graph of 2,000
// number objects (the store of the leaving player and the load of the next
// one), and a frame of the table
// flow object on the packed sample table while a game runs with its three
// balls in play. Both count the heap allocations after a warm-up (there
// should be none).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "base/matrix.h"
#include "base/system.h"
#include "support/table/sampleflow.h"
#include "numbergraph.h"
#include "support/table/hosttable.h"
#include "table_flow.h"
#include "tests/support/allocationcount.h"

namespace {

void BM_HotSeatSwitch(benchmark::State& state)
{
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    zztest::TableFolder folder;
    folder.addLogic("game/FR", "skeleton_00.py", numberGraphLines(2000));
    auto host = zztest::makeHost(folder, 2);
    BallManager* manager = host->ballManager;
    if (!manager || host->GetObjectCount() < 2000) {
        state.SkipWithError("the logic file was not read");
        return;
    }
    manager->noBalls = 1000000000;
    manager->OnstartGame(2);
    // A few changes first (the slots hold the graph's state from the start).
    for (int i = 0; i < 4; ++i) {
        manager->OnballoutFinished();
        manager->Process(1.0f / 60.0f);
    }
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state) {
        manager->OnballoutFinished();
        manager->Process(1.0f / 60.0f);
    }
    zztest::countAllocations = false;
    state.counters["allocs_per_switch"] =
        static_cast<double>(zztest::allocationCount.load() - before) / static_cast<double>(state.iterations());
    state.counters["slot_kib"] = double(manager->slots[0].length) / 1024.0;
    host->Shutdown();
}
BENCHMARK(BM_HotSeatSwitch);

// Puts the sample table's three balls on the playfield, moving.
void releaseBalls(FRTable& host)
{
    for (int i = 0; i < 3; ++i) {
        FRBall* ball = host.GetBall(i);
        if (!ball || !ball->physicsBall)
            continue;
        ball->BallCaptured(false);
        Qv::Matrix_float place = Qv::Matrix_float::identity;
        place.m[12] = -0.1f + 0.1f * float(i);
        place.m[13] = 0.0135f;
        place.m[14] = -0.4f;
        ball->SetMatrix(place);
        ball->physicsBall->m_velocity = {0.3f - 0.3f * float(i), 0.0f, 0.1f};
        ball->Onphysics(true);
    }
}

void BM_SampleTableGameFrame(benchmark::State& state)
{
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, nullptr);
    GameFlowObject_Table* flow = sample.flow();
    FRTable* host = flow ? flow->getHost() : nullptr;
    if (!host || !host->ballManager) {
        state.SkipWithError("the sample table did not load");
        return;
    }
    for (int i = 0; i < 60; ++i)
        flow->process(1.0f / 60.0f);
    // A game with an endless supply of balls: every drained ball starts a
    // ball-out, and the balls go back on the playfield every second.
    host->ballManager->noBalls = 1000000000;
    host->ballManager->OnstartGame(1);
    releaseBalls(*host);
    for (int i = 0; i < 60; ++i)
        flow->process(1.0f / 60.0f);
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    long frames = 0;
    for (auto _ : state) {
        // Releasing the balls is the benchmark's, neither timed nor counted.
        if (++frames % 60 == 0) {
            state.PauseTiming();
            zztest::countAllocations = false;
            releaseBalls(*host);
            zztest::countAllocations = true;
            state.ResumeTiming();
        }
        flow->process(1.0f / 60.0f);
    }
    zztest::countAllocations = false;
    state.counters["allocs_per_frame"] =
        static_cast<double>(zztest::allocationCount.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SampleTableGameFrame);

} // namespace
