// The program's table step on the packed sample table during a game, with
// one ball in play and with four (as many as the table has, counter
// "balls"): the controller's step, the table flow object's frame (logic,
// physics, elements, display, lamps, sounds) and the sound manager's, per
// frame of 1/60 s; and the heap allocations per frame after a warm-up,
// which should be none. Goal: under 150 us with four balls on one core.
// The render is measured by BM_TableRenderFrame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "base/matrix.h"
#include "base/system.h"
#include "controller.h"
#include "play_table.h"
#include "sfx_manager.h"
#include "support/table/sampleflow.h"
#include "table_flow.h"
#include "tests/support/allocationcount.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

void programFrame(GameFlowObject_Table& flow)
{
    controller.process(kDt);
    flow.process(kDt);
    sfxManager.process(kDt);
}

// Balls in play over the upper playfield, rolling down it; put back up
// when they near the flippers, so that the same balls stay in play.
void keepBallsUp(FRTable& host, int balls)
{
    for (int i = 0; i < balls; ++i) {
        FRBall* ball = host.GetBall(i);
        if (!ball || !ball->physicsBall)
            continue;
        Physics::Ball& body = *ball->physicsBall;
        if (body.m_active && body.m_position.z < 0.3f && std::fabs(body.m_position.x) < 0.2f)
            continue;
        Qv::Matrix_float place = Qv::Matrix_float::identity;
        place.m[12] = -0.12f + 0.08f * float(i);
        place.m[13] = 0.0135f;
        place.m[14] = -0.3f;
        ball->SetMatrix(place);
        body.m_velocity = {0.05f * float(i % 2 ? 1 : -1), 0.0f, 0.4f};
        body.m_angularVelocity = {0.0f, 0.0f, 0.0f};
        ball->Onphysics(true);
    }
}

void BM_ProgramTableStep(benchmark::State& state)
{
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, nullptr);
    GameFlowObject_Table* flow = sample.flow();
    if (!flow) {
        state.SkipWithError("the sample table did not load");
        return;
    }
    FRTable& host = *flow->getHost();
    for (int i = 0; i < 60; ++i)
        programFrame(*flow);
    if (host.ballManager && !host.GetPlayTable()->gameStarted)
        host.ballManager->OnstartGame(1);
    int balls = 0;
    while (balls < int(state.range(0)) && balls < FRTable::kMaxBalls && host.GetBall(balls))
        ++balls;
    for (int i = 0; i < 120; ++i) {
        keepBallsUp(host, balls);
        programFrame(*flow);
    }
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state) {
        state.PauseTiming();
        keepBallsUp(host, balls);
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
