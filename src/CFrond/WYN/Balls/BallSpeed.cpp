/*
 * Reads and corrects the velocities of physics balls for the table logic. All three nodes turn a
 * logic ball index into a physics ball through FindPhysicsBall, the keeper silently because it
 * asks every frame, the reporters with logging. The keeper's list of balls drives its processing:
 * attaching enables it, and losing the last ball disables it. Reset has to run after the speed
 * properties are set, because Process uses the pull target computed there.
 */
#include "CFrond/WYN/Balls/BallSpeed.h"

#include <cmath>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallEffects.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "base/embeddedstring.h"
#include "scene/space.h"

Physics::Ball* FindPhysicsBall(FRTarget& asker, Qv::s64 argument, bool log)
{
    const Qv::s32 index = static_cast<Qv::s32>(argument);
    if (log) {
        FRBall* ball = FindLogicBall(asker, index);
        if (ball && !ball->physicsBall)
            LogElementProblem(asker, "the ball has no physics ball; nothing is done");
        return ball ? ball->physicsBall : nullptr;
    }
    // The silent path checks the range itself before asking the table, so an index such as -1
    // gives null without a log line.
    auto* host = dynamic_cast<FRTable*>(asker.GetEngine());
    FRBall* ball = host && index >= 0 && index < FRTable::kMaxBalls ? host->GetBall(index) : nullptr;
    return ball ? ball->physicsBall : nullptr;
}

// ---------------------------------------------------------------------------
// WackySpeedKeeper

void WackySpeedKeeper::Reset()
{
    Balls.removeAll();
    // This is the constant part of the blend in Process. With speed 0.3 and smooth_change 0.25 it
    // is 0.225.
    pullTarget = speed * (1.0f - smooth_change);
    ResetProcess();
}

bool WackySpeedKeeper::PostLoad()
{
    // Processing follows the loaded list of balls.
    EnableProcess();
    return true;
}

void WackySpeedKeeper::EnableProcess()
{
    if (Balls.isEmpty())
        DisableProcessInternal();
    else
        EnableProcessInternal();
}

void WackySpeedKeeper::DisableProcess()
{
    Balls.removeAll();
    DisableProcessInternal();
}

void WackySpeedKeeper::Process(float)
{
    for (Qv::s32 i = 0; i < Balls.getCount(); ++i) {
        Physics::Ball* ball = FindPhysicsBall(*this, Balls[i], false);
        if (!ball)
            continue;
        Qv::Vector3_float v = ball->m_velocity;
        const float s = v.length();
        // Written as a negation so that a speed that is not a number, which fails both
        // comparisons, is skipped too.
        if (!(s < min_speed || s > max_speed))
            continue;
        if (s == 0.0f)
            v = Qv::Vector3_float(1.0f, 1.0f, 0.0f);
        // With min_speed 0.2, speed 0.3 and smooth_change 0.25, a ball at 0.1 gets 0.025 + 0.225 =
        // 0.25. That is inside the band, so the next frame leaves it alone. A smooth_change of 0
        // jumps straight to speed.
        const float wanted = smooth_change * s + pullTarget;
        ball->m_velocity = v * (wanted / v.length());
    }
}

void WackySpeedKeeper::Onattach(const Qv::s64& ball)
{
    // Stored cut to 32 bits, the same way FindPhysicsBall reads it, so two arguments naming the
    // same ball count as a duplicate.
    const Qv::s64 index = static_cast<Qv::s32>(ball);
    for (Qv::s64 entry : Balls)
        if (entry == index)
            return;
    Balls.add(index);
    EnableProcess();
}

void WackySpeedKeeper::Ondetach(const Qv::s64& ball)
{
    for (Qv::s32 i = 0; i < Balls.getCount(); ++i) {
        if (Balls[i] == ball)
            Balls.removeAt(i);
    }
    if (Balls.isEmpty())
        DisableProcess();
}

FR_NODE_BEGIN(WackySpeedKeeper, "WackySpeedKeeper")
    FR_PROP_NAMED("originalProcessEnabled", m_OriginalProcessEnabled, FRBoolPVP, false, 3);
    FR_PROP_NAMED("processEnabled", m_ProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP(Balls, FRInt64ArrayPVP, FRKeepDefault(), 3);
    FR_PROP(min_speed, FRFloatPVP, 0.2f, 2);
    FR_PROP(speed, FRFloatPVP, 0.3f, 2);
    FR_PROP(max_speed, FRFloatPVP, 5.0f, 2);
    FR_PROP(smooth_change, FRFloatPVP, 0.0f, 2);
    FR_SLOT("enableProcess", OnenableProcess);
    FR_SLOT("disableProcess", OndisableProcess);
    FR_SLOT("attach", Onattach);
    FR_SLOT("detach", Ondetach);
FR_NODE_END()

// ---------------------------------------------------------------------------
// BallInformator

void BallInformator::OngetSpeed(const Qv::s64& ball)
{
    if (Physics::Ball* b = FindPhysicsBall(*this, ball))
        EmitSignal(s_ballSpeed, b->m_velocity.length());
}

FR_NODE_BEGIN(BallInformator, "BallInformator")
    FR_SLOT("getSpeed", OngetSpeed);
    FR_SIGNAL(s_ballSpeed, "ballSpeed", "float");
FR_NODE_END()

// ---------------------------------------------------------------------------
// DirectionalSpeed

void DirectionalSpeed::PostInitialize()
{
    auto* host = dynamic_cast<FRTable*>(m_Engine);
    // A name the model lacks leaves the node inert (logged by the lookup).
    node = host ? host->GetSpaceByName(geometry.View()) : nullptr;
}

void DirectionalSpeed::OngetSpeed(const Qv::s64& ball)
{
    if (!node)
        return;
    if (Physics::Ball* b = FindPhysicsBall(*this, ball))
        EmitSignal(s_speed, b->m_velocity.dot(node->getWorldMatrix().getAxisX()));
}

FR_NODE_BEGIN(DirectionalSpeed, "DirectionalSpeed")
    FR_PROP(geometry, FRStringPVP, "", 2);
    FR_SLOT("getSpeed", OngetSpeed);
    FR_SIGNAL(s_speed, "speed", "float");
FR_NODE_END()
