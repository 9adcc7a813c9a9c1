#include "headless_game.h"

#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/Balls/TelemetryHandler.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "base/matrix.h"
#include "play_table.h"

namespace {
// Where a ball is launched (above the third bumper) and its first velocity
// (m/s): down the table onto that bumper.
const float kLaunchPoint[3] = {-0.005f, 0.0135f, -0.24f};
const float kLaunchVelocity[3] = {0.0f, 0.0f, 0.3f};
} // namespace

HeadlessGame::HeadlessGame(int startFrame, std::FILE* out)
    : m_startFrame(startFrame), m_out(out),
      m_ballOutHandler(TelemetryHandler::Get()->ballOut,
                       Qv::Delegate<void()>::create<&HeadlessGame::onBallOut>(this))
{
}

void HeadlessGame::launch(FRTable& host, float seconds)
{
    BallManager* manager = host.ballManager;
    FRBall* ball = host.GetBall(0);
    if (!manager || !ball || !ball->physicsBall)
        return;
    Qv::Matrix_float place = Qv::Matrix_float::identity;
    place.m[12] = kLaunchPoint[0];
    place.m[13] = kLaunchPoint[1];
    place.m[14] = kLaunchPoint[2];
    ball->SetMatrix(place);
    Physics::Ball& body = *ball->physicsBall;
    body.m_velocity = {kLaunchVelocity[0], kLaunchVelocity[1], kLaunchVelocity[2]};
    body.m_angularVelocity = {0.0f, 0.0f, 0.0f};
    ball->Onphysics(true);
    const Qv::s64 number = manager->noBalls + 1 - manager->BallsLeft;
    std::fprintf(m_out, "ball %lld of %lld launched at %.2fs\n", static_cast<long long>(number),
                 static_cast<long long>(manager->noBalls), double(seconds));
}

void HeadlessGame::step(FRTable& host, int frame, float seconds)
{
    BallManager* manager = host.ballManager;
    if (!manager || m_ended)
        return;
    if (!m_started && frame >= m_startFrame) {
        m_started = true;
        std::fprintf(m_out, "game start at %.2fs: 1 player, %lld balls\n", double(seconds),
                     static_cast<long long>(manager->noBalls));
        manager->OnstartGame(1);
        m_launchDue = true;
    }
    if (!m_started)
        return;
    const Qv::s64 score = host.scoreBoard ? host.scoreBoard->Score : 0;
    if (score != m_lastScore) {
        std::fprintf(m_out, "score %lld at %.2fs\n", static_cast<long long>(score), double(seconds));
        m_lastScore = score;
    }
    if (m_ballOuts != m_ballOutsSeen) {
        m_ballOutsSeen = m_ballOuts;
        std::fprintf(m_out, "ball out at %.2fs\n", double(seconds));
        // The frame moved on to the next ball already, or prepared the end.
        m_launchDue = manager->BallsLeft > 0;
        return;
    }
    if (host.IsGameOver()) {
        m_ended = true;
        m_finalScore = score;
        std::fprintf(m_out, "game over at %.2fs, score %lld\n", double(seconds), static_cast<long long>(score));
        return;
    }
    if (m_launchDue && manager->PlayerChange < 0) {
        m_launchDue = false;
        launch(host, seconds);
    }
}
