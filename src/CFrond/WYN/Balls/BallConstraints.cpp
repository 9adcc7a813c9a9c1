/*
 * Three logic objects that work on balls by index: one hangs balls on a pendulum constraint, one
 * puts them on a named rail, and one measures their distance from a node. The pendulum owns a
 * single physics constraint shared by its balls and records them as bits in Attached. That mask
 * decides what is detached on reset and attached again after a load. The two holding objects can
 * also mark the ball captured, which takes it out of the host's in-play mask until it is released.
 */
#include "CFrond/WYN/Balls/BallConstraints.h"

#include <cmath>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallEffects.h"
#include "CFrond/WYN/Balls/BallSpeed.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "CFrond/WYN/Host/TableHost.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ballspline.h"
#include "Physics/pendulum.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "play_table.h"
#include "scene/space.h"

namespace {

using WYNHost::HostOf;

} // namespace

// ---------------------------------------------------------------------------
// FRPendulumBallConstraint

FRPendulumBallConstraint::~FRPendulumBallConstraint()
{
    delete constraint;
}

void FRPendulumBallConstraint::InitializeGeometry()
{
    FRTable* host = HostOf(*this);
    if (!host)
        return;
    DuplicateCheck(geometry);
    // A node the model lacks is logged by the lookup.
    Qv::Fp::Transformable* node = geometry.IsEmpty() ? nullptr : host->GetSpaceByName(geometry.View());
    // The pivot ball counts only if its physics ball exists at this moment; one created later is
    // not picked up.
    Physics::Ball* pivotBall = ballCenter ? ballCenter->physicsBall : nullptr;
    if (!node && !pivotBall) {
        // Logged only when no node was named, since a named node that is missing already has its
        // line from the lookup.
        if (geometry.IsEmpty())
            LogElementProblem(*this, "neither a pivot node nor a pivot ball with physics; it holds nothing");
        return;
    }
    delete constraint;
    constraint = new PendulumBallConstraint;
    if (node)
        constraint->setCenter(*node);
    constraint->m_minimumLength = minLength;
    constraint->m_maximumLength = maxLength;
    if (pivotBall)
        constraint->setCenter(*pivotBall);
}

void FRPendulumBallConstraint::DestroyGeometry()
{
    // The balls that still carry the constraint let it go first.
    if (FRTable* host = HostOf(*this); host && constraint) {
        for (int i = 0; i < kMaxBalls; ++i) {
            FRBall* ball = (Attached >> i) & 1 ? host->GetBall(i) : nullptr;
            if (ball && ball->physicsBall)
                Physics::removeBallConstraint(*ball->physicsBall, *constraint);
        }
    }
    delete constraint;
    constraint = nullptr;
}

void FRPendulumBallConstraint::Initialize()
{
    FRTable* host = HostOf(*this);
    ballManager = host ? host->ballManager : nullptr;
    // Starts with no ball marked, whatever value the logic file gave the property.
    Attached = 0;
}

void FRPendulumBallConstraint::Attach(Qv::s64 argument)
{
    const Qv::s32 index = static_cast<Qv::s32>(argument);
    if (index < 0 || index >= kMaxBalls) {
        Qv::EmbeddedString<96> text;
        text.format("ball %n is not 0 to 31; it is not attached", Qv::fs32(index));
        LogElementProblem(*this, text);
        return;
    }
    const int bit = 1 << index;
    // A ball already marked is left alone, so it does not spend a second of its four constraint
    // places on the same pendulum.
    if (Attached & bit)
        return;
    if (!constraint)
        return;
    FRBall* ball = FindLogicBall(*this, index);
    if (!ball || !ball->physicsBall)
        return;
    if (!Physics::addBallConstraint(*ball->physicsBall, *constraint)) {
        LogElementProblem(*this, "the ball holds four constraints already; it is not attached");
        return;
    }
    // Marked and captured only after the physics has taken the constraint, so a refused ball stays
    // free and Detach has nothing to undo for it.
    Attached |= bit;
    ball->BallCaptured(true);
}

void FRPendulumBallConstraint::Detach(int index)
{
    // A ball without a mark is passed over. Reset depends on this: it calls Detach for the whole
    // range, and a ball captured by some other object must not be released here.
    if (index < 0 || index >= kMaxBalls || !(Attached & (1 << index)))
        return;
    // The mark goes first, so it is cleared even when the host no longer has a ball of that
    // number.
    Attached &= ~(1 << index);
    FRTable* host = HostOf(*this);
    FRBall* ball = host ? host->GetBall(index) : nullptr;
    if (!ball)
        return;
    if (ball->physicsBall && constraint && !Physics::removeBallConstraint(*ball->physicsBall, *constraint))
        LogElementProblem(*this, "a ball marked attached did not carry the constraint");
    ball->BallCaptured(false);
}

void FRPendulumBallConstraint::Onattach(const Qv::s64& ball)
{
    Attach(ball);
}

void FRPendulumBallConstraint::Ondetach(const Qv::s64& ball)
{
    Detach(static_cast<Qv::s32>(ball));
}

void FRPendulumBallConstraint::Reset()
{
    for (int i = 0; i < kMaxBalls; ++i)
        Detach(i);
}

bool FRPendulumBallConstraint::IsPropertySerializable(const FRPropertyDesc&)
{
    return !IsHotseatSaveMode();
}

void FRPendulumBallConstraint::PreLoad()
{
    // Lets the present balls go before loading replaces Attached; with the mask overwritten,
    // Detach would no longer know that they carry the constraint.
    if (!IsHotseatSaveMode())
        Reset();
}

bool FRPendulumBallConstraint::PostLoad()
{
    if (IsHotseatSaveMode())
        return true;
    // The loaded mask is set aside and Attached cleared, because Attach returns at once for a bit
    // already set. A loaded 5 attaches balls 0 and 2, and the bits come back one by one as each
    // attach succeeds. The unsigned copy keeps the shift plain for bit 31.
    const Qv::u32 loaded = static_cast<Qv::u32>(Attached);
    Attached = 0;
    for (int i = 0; i < kMaxBalls; ++i)
        if ((loaded >> i) & 1u)
            Attach(i);
    return true;
}

FR_NODE_BEGIN(FRPendulumBallConstraint, "PendulumBallConstraint")
    FR_PROP(Attached, FRIntPVP, 0, 3);
    FR_PROP(geometry, FRGeometryPVPTable, "", 2);
    FR_PROP(ballCenter, FRObjectPVPFRBall, nullptr, 2);
    FR_PROP(minLength, FRFloatPVP, 1.0f, 2);
    FR_PROP(maxLength, FRFloatPVP, 1.0f, 2);
    FR_SLOT("attach", Onattach);
    FR_SLOT("detach", Ondetach);
    FR_SLOT("reset", Onreset);
FR_NODE_END()

// ---------------------------------------------------------------------------
// AttachBallToSpline

void AttachBallToSpline::Onattach(const Qv::s64& argument)
{
    const Qv::s32 index = static_cast<Qv::s32>(argument);
    FRTable* host = HostOf(*this);
    FRBall* ball = FindLogicBall(*this, index);
    if (!host || !host->scene || !ball || !ball->physicsBall)
        return;
    bool found = false;
    for (const Physics::BallSpline* rail : host->scene->m_ballSplines)
        found = found || rail->m_name == spline.View();
    // Tested before the capture below, so a wrong rail name does not leave the ball captured with
    // nothing holding it.
    if (!found) {
        Qv::EmbeddedString<160> text;
        text.format("the table has no rail \"%n\"; the ball stays free", spline.View());
        LogElementProblem(*this, text);
        return;
    }
    if (setCaptured)
        ball->BallCaptured(true);
    host->scene->attachBallToSpline(index, spline.View());
}

void AttachBallToSpline::Ondetach(const Qv::s64& argument)
{
    const Qv::s32 index = static_cast<Qv::s32>(argument);
    FRTable* host = HostOf(*this);
    FRBall* ball = FindLogicBall(*this, index);
    if (!host || !host->scene || !ball || !ball->physicsBall)
        return;
    if (setCaptured)
        ball->BallCaptured(false);
    // The scene is given only the ball's index, so the rail named by "spline" plays no part in
    // detaching.
    host->scene->detachBallFromSpline(index);
}

FR_NODE_BEGIN(AttachBallToSpline, "AttachBallToSpline")
    FR_PROP(spline, FRGeometryPVPTable, "", 2);
    FR_PROP(setCaptured, FRBoolPVP, false, 2);
    FR_SLOT("attach", Onattach);
    FR_SLOT("detach", Ondetach);
FR_NODE_END()

// ---------------------------------------------------------------------------
// DistanceMeter

void DistanceMeter::InitializeGeometry()
{
    FRTable* host = HostOf(*this);
    // A name the model lacks leaves the meter inert (logged by the lookup).
    node = host ? host->GetSpaceByName(geometry.View()) : nullptr;
}

// Returns false and leaves squared untouched when the node or the physics ball is missing; the
// slots then send no signal at all, so the logic gets no answer rather than a distance of 0.
bool DistanceMeter::DistanceSquared(Qv::s64 argument, float& squared)
{
    if (!node)
        return false;
    Physics::Ball* ball = FindPhysicsBall(*this, argument);
    if (!ball)
        return false;
    // Both positions are read at each request, so the result follows a moving node as well as the
    // ball.
    const Qv::Vector3_float d = ball->m_position - node->getWorldMatrix().getTranslation();
    squared = d.lengthSquared();
    return true;
}

void DistanceMeter::OngetDistance(const Qv::s64& ball)
{
    float squared = 0.0f;
    // An offset of (3, 4, 0) gives 25 squared and sends 5; "getDistanceSquared" sends the 25 and
    // saves the root.
    if (DistanceSquared(ball, squared))
        EmitSignal(s_distance, std::sqrt(squared));
}

void DistanceMeter::OngetDistanceSquared(const Qv::s64& ball)
{
    float squared = 0.0f;
    if (DistanceSquared(ball, squared))
        EmitSignal(s_distanceSquared, squared);
}

FR_NODE_BEGIN(DistanceMeter, "DistanceMeter")
    FR_PROP(geometry, FRGeometryPVPTable, "", 2);
    FR_SLOT("getDistance", OngetDistance);
    FR_SLOT("getDistanceSquared", OngetDistanceSquared);
    FR_SIGNAL(s_distance, "distance", "float");
    FR_SIGNAL(s_distanceSquared, "distanceSquared", "float");
FR_NODE_END()
