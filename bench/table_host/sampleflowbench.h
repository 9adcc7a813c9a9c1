#pragma once
// The set-up the benchmarks on the packed sample table share: the engine
// started (once per program) and the table flow object of single play
// loaded without a graphics context (when the table does not load, the
// benchmark is skipped with the reason and flow() is null); a game with a
// number of balls in play kept over the upper playfield.
#include <benchmark/benchmark.h>

#include <cmath>

#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "base/matrix.h"
#include "base/system.h"
#include "play_table.h"
#include "support/table/sampleflow.h"

class GameFlowObject_Table;

namespace zzbench {

class SampleTableFlow {
public:
    explicit SampleTableFlow(benchmark::State& state) : m_sample(ZZ_SAMPLE_TABLE_PACKAGE, nullptr)
    {
        if (!m_sample.flow())
            state.SkipWithError("the sample table did not load");
    }

    GameFlowObject_Table* flow() const { return m_sample.flow(); }

private:
    // Before the table: the engine runs.
    struct EngineStarted {
        EngineStarted()
        {
            if (!Qv::isSystemInitialized())
                Qv::initializeSystem(0, nullptr);
        }
    } m_engine;
    zztest::SampleFlow m_sample;
};

// Balls in play over the upper playfield, rolling down it; put back up
// when they near the flippers, so that the same balls stay in play.
inline void keepBallsUp(FRTable& host, int balls)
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

// Starts a game unless one runs; the balls of the table to keep in play:
// the number wanted, at most as many as the table has.
inline int startGameWithBalls(FRTable& host, int wanted)
{
    if (host.ballManager && !host.GetPlayTable()->gameStarted)
        host.ballManager->OnstartGame(1);
    int balls = 0;
    while (balls < wanted && balls < FRTable::kMaxBalls && host.GetBall(balls))
        ++balls;
    return balls;
}

} // namespace zzbench
