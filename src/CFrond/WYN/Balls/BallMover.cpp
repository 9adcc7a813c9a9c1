/*
 * Puts balls at a node or position, launches them, and gives a collider a surface velocity, all in
 * answer to slot calls. The two node-based movers look their node up by name in InitializeGeometry
 * and read its world matrix at each call, so a node that has moved or turned since then aims from
 * its present pose. Ball indices pass through one lookup that yields a logic ball with a physics
 * ball or null, and the slots test for null before writing. Poses go through the logic ball,
 * velocities straight into the physics ball. The velocity controller touches no ball: it owns a
 * collider body and changes that body's motion fields.
 */
#include "CFrond/WYN/Balls/BallMover.h"

#include <cmath>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallEffects.h"
#include "CFrond/WYN/Collider.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "CFrond/WYN/Sound.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/WYNController.h"
#include "Physics/ball.h"
#include "Physics/collider.h"
#include "BallTracker.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "scene/space.h"
#include "sfx_manager.h"

namespace {

const Qv::Vector3_float kZero(0.0f, 0.0f, 0.0f);

// The logic ball of the argument (index in its low 32 bits) when it has a
// physics ball; null (logged) otherwise, and the slot does nothing.
FRBall* MovedBall(FRTarget& mover, Qv::s64 ball)
{
    // The double cast keeps the low 32 bits and extends their sign, so 0x100000002 becomes ball 2
    // and 0xFFFFFFFF becomes -1. When the lookup finds no logic ball, null is passed on without a
    // message from here.
    FRBall* logic = FindLogicBall(mover, Qv::s64(Qv::s32(ball)));
    if (logic && !logic->physicsBall) {
        Qv::EmbeddedString<128> text;
        text.format("ball %n has no physics ball; nothing is done", Qv::fs32(Qv::s32(ball)));
        LogElementProblem(mover, text);
        return nullptr;
    }
    return logic;
}

// The x axis of the vector's matrix made unit length; false for an axis
// without length (no direction).
bool UnitAxis(Qv::Vector3_float x, Qv::Vector3_float& direction)
{
    const float lengthSquared = x.lengthSquared();
    // Writing the test as a negated "greater than" also catches NaN, which fails every comparison.
    // Infinity, including a square that overflows, is caught by isfinite. On false, direction is
    // left untouched. An axis (0, 3, 4) has squared length 25 and gives (0, 0.6, 0.8).
    if (!(lengthSquared > 0.0f) || !std::isfinite(lengthSquared))
        return false;
    direction = x.getNormalized();
    return true;
}

bool LaunchDirection(const Qv::Fp::Transformable& node, Qv::Vector3_float& direction)
{
    // Making the axis unit length drops the node's scale, so the launch speed depends on the power
    // alone.
    return UnitAxis(node.getWorldMatrix().getAxis(0), direction);
}

void LaunchVibration(FRTarget& mover)
{
    auto* host = dynamic_cast<FRTable*>(mover.GetEngine());
    if (FRController* controller = host ? host->GetController() : nullptr)
        controller->SetLeftVibration(0.1f, 1.0f);
}

// The sound at the node; the play's handle is released at once.
void PlayAt(SampleBase* sound, Qv::Fp::Transformable* node)
{
    if (sound)
        sound->PositionedPlay(node);
}

Qv::Fp::Transformable* FindNode(FRTarget& mover, const FRStr& name)
{
    auto* host = dynamic_cast<FRTable*>(mover.GetEngine());
    // A name the model lacks leaves the mover inert (logged by the lookup).
    return host ? host->GetSpaceByName(name.View()) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// BallMoverNG

void BallMoverNG::InitializeGeometry()
{
    // The node belongs to the table's model; the mover just keeps the pointer and does not delete
    // it.
    node = FindNode(*this, Geometry);
}

void BallMoverNG::Initialize()
{
    // Remembers the configured power before the logic can change it. Configured 5, set to 8 by the
    // logic, the power is 5 again after Reset. Initialize has to run before the first Reset, or
    // the member's default of 1 would come back.
    initialLaunchPower = launchPower;
}

void BallMoverNG::Reset()
{
    launchPower = initialLaunchPower;
}

void BallMoverNG::OnsetLaunchPower(const float& power)
{
    launchPower = power;
}

FRBall* BallMoverNG::StartOn(const Qv::s64& ball)
{
    // The node is tested first, so a mover without one skips the ball lookup and its log line too.
    FRBall* logic = node ? MovedBall(*this, ball) : nullptr;
    if (logic && autoStopAngularVelocity)
        logic->physicsBall->m_angularVelocity = kZero;
    return logic;
}

void BallMoverNG::Onmove(const Qv::s64& ball)
{
    FRBall* logic = StartOn(ball);
    if (!logic)
        return;
    // With the switch off the ball keeps its speed and carries on from the node in its old
    // direction.
    if (autoStopVelocity)
        logic->physicsBall->m_velocity = kZero;
    logic->SetMatrix(node->getWorldMatrix());
    PlayAt(sound, node);
}

void BallMoverNG::OnstopVelocity(const Qv::s64& ball)
{
    // The two stop slots go straight to the ball lookup and do not need a node, so they work on a
    // mover whose geometry name was not found.
    if (FRBall* logic = MovedBall(*this, ball))
        logic->physicsBall->m_velocity = kZero;
}

void BallMoverNG::OnstopAngularVelocity(const Qv::s64& ball)
{
    if (FRBall* logic = MovedBall(*this, ball))
        logic->physicsBall->m_angularVelocity = kZero;
}

void BallMoverNG::Onlaunch(const Qv::s64& ball)
{
    FRBall* logic = StartOn(ball);
    if (!logic)
        return;
    Physics::Ball& b = *logic->physicsBall;
    if (autoMoveBeforeLaunch)
        logic->SetMatrix(node->getWorldMatrix());
    Qv::Vector3_float direction;
    if (LaunchDirection(*node, direction)) {
        const Qv::Vector3_float kick = direction * launchPower;
        // The kick either replaces the velocity or is added to it. A ball moving at (1, 0, 0),
        // kicked with power 2 along (0, 1, 0), leaves at (0, 2, 0) with autoStopVelocity on and at
        // (1, 2, 0) with it off.
        b.m_velocity = autoStopVelocity ? kick : b.m_velocity + kick;
    }
    if (launchVibration)
        LaunchVibration(*this);
    PlayAt(sound, node);
}

// ---------------------------------------------------------------------------
// BallMover

void BallMover::InitializeGeometry()
{
    node = FindNode(*this, Geometry);
}

// Power 0 is the code for "move": the ball is always teleported and brought to rest. Any other
// power launches, teleporting first unless justLaunch is set, and a negative one launches against
// the x axis. The launch velocity replaces the old one, and the spin is stopped in both cases.
void BallMover::Move(int ball, float power)
{
    FRBall* logic = node ? MovedBall(*this, ball) : nullptr;
    if (!logic)
        return;
    if (power == 0.0f || !justLaunch)
        logic->SetMatrix(node->getWorldMatrix());
    Physics::Ball& b = *logic->physicsBall;
    b.m_angularVelocity = kZero;
    Qv::Vector3_float direction;
    if (power == 0.0f)
        b.m_velocity = kZero;
    else if (LaunchDirection(*node, direction))
        b.m_velocity = direction * power;
}

void BallMover::Onmove(const Qv::s64& ball)
{
    Move(int(Qv::s32(ball)), 0.0f);
}

void BallMover::Onlaunch(const Qv::s64& ball)
{
    Move(int(Qv::s32(ball)), Power);
    // Move has treated power 0 as a plain teleport, so there is no launch to vibrate or play a
    // sound for.
    if (Power == 0.0f || !node)
        return;
    LaunchVibration(*this);
    PlayAt(sound, node);
}

// ---------------------------------------------------------------------------
// DBG_BallMover

void DBG_BallMover::Onmove(const Qv::s64& ball)
{
    FRBall* logic = MovedBall(*this, ball);
    if (!logic)
        return;
    Physics::Ball& b = *logic->physicsBall;
    b.m_angularVelocity = kZero;
    b.m_velocity = kZero;
    auto* host = dynamic_cast<FRTable*>(m_Engine);
    // The position is written directly below and does not pass through the logic ball, so the
    // tracker has to be told of the jump here, before it happens.
    if (host && host->ballTracker)
        host->ballTracker->OnBallTeleported(int(Qv::s32(ball)));
    // The properties are in centimetres and the physics position in metres: 250 becomes 2.5.
    b.m_position = Qv::Point3_float(Pos_X / 100.0f, Pos_Y / 100.0f, Pos_Z / 100.0f);
}

void DBG_BallMover::Onlaunch(const Qv::s64& ball)
{
    // The ball is placed at rest, exactly as by a move. Power gives it no velocity here; it just
    // decides whether the controller vibrates.
    Onmove(ball);
    if (Power > 0.0f)
        LaunchVibration(*this);
}

// ---------------------------------------------------------------------------
// RawVelocityController

RawVelocityController::~RawVelocityController()
{
    // This object owns the body. DestroyGeometry sets the pointer to null after deleting, so a
    // destructor that runs later deletes null, which does nothing.
    delete body;
    body = nullptr;
}

void RawVelocityController::InitializeGeometry()
{
    // The body may come back null, and the slots below then do nothing. The pointer is overwritten
    // here, so an earlier body must go through DestroyGeometry first.
    body = ElementHost::NewBody<Collider>(*this, geometry);
    if (body)
        body->m_registrationSpeed = 0.0f;
}

void RawVelocityController::DestroyGeometry()
{
    delete body;
    body = nullptr;
}

void RawVelocityController::OnsetVelocity(const float& s)
{
    if (!body)
        return;
    Qv::Vector3_float direction;
    if (!UnitAxis(body->m_matrix.getAxis(0), direction))
        return;
    // s is a factor, not a speed: with maxVelocity 4, an s of 0.5 gives 2 along the x axis and
    // -0.5 gives 2 the other way. It is not clamped, so values beyond 1 exceed maxVelocity.
    body->m_linearVelocity = direction * (s * maxVelocity);
    // A surface that carries the balls, not a body that moves: it stays on
    // its node.
    body->m_followsTransformable = 0;
    // Clears these two bits and keeps the other flags. The cast is needed because ~ works on an
    // int, wider than the 8-bit mask wanted here.
    body->m_changeFlags &= static_cast<Qv::u8>(~(Physics::RigidBodyBase::translates | Physics::RigidBodyBase::rotates));
}

void RawVelocityController::Onreset()
{
    if (!body)
        return;
    body->m_linearVelocity = kZero;
    // This is the difference from setVelocity with 0, which also stops the surface but leaves the
    // body detached from its node's motion.
    body->m_followsTransformable = 1;
}

void RawVelocityController::Reset()
{
    Onreset();
}

// ---------------------------------------------------------------------------
// Descriptors

FR_NODE_BEGIN(RawVelocityController, "RawVelocityController")
    FR_PROP(geometry, FRGeometryPVPTable, "", 2);
    // With the default of 0 every setVelocity results in zero velocity, so the table data has to
    // supply a value.
    FR_PROP(maxVelocity, FRFloatPVP, 0.0f, 2);
    FR_SLOT("setVelocity", OnsetVelocity);
    FR_SLOT("reset", Onreset);
FR_NODE_END()

FR_NODE_BEGIN(BallMoverNG, "BallMoverNG")
    FR_PROP(sound, FRObjectPVPSampleBase, nullptr, 0);
    FR_PROP(Geometry, FRGeometryPVPTable, "", 0);
    FR_PROP(autoMoveBeforeLaunch, FRBoolPVP, true, 0);
    FR_PROP(autoStopVelocity, FRBoolPVP, true, 0);
    FR_PROP(autoStopAngularVelocity, FRBoolPVP, true, 0);
    FR_PROP(launchVibration, FRBoolPVP, true, 0);
    FR_PROP(launchPower, FRFloatPVP, 1.0f, 0);
    FR_SLOT("move", Onmove);
    FR_SLOT("stopVelocity", OnstopVelocity);
    FR_SLOT("stopAngularVelocity", OnstopAngularVelocity);
    FR_SLOT("launch", Onlaunch);
    FR_SLOT("setLaunchPower", OnsetLaunchPower);
FR_NODE_END()

FR_NODE_BEGIN(BallMover, "BallMover")
    FR_PROP(sound, FRObjectPVPSampleBase, nullptr, 0);
    FR_PROP(Geometry, FRGeometryPVPTable, "", 0);
    FR_PROP(justLaunch, FRBoolPVP, false, 0);
    // At the default of 0 the launch slot behaves just like move.
    FR_PROP(Power, FRFloatPVP, 0.0f, 0);
    FR_SLOT("move", Onmove);
    FR_SLOT("launch", Onlaunch);
FR_NODE_END()

FR_NODE_BEGIN(DBG_BallMover, "DBG_BallMover")
    FR_PROP(Pos_X, FRFloatPVP, 0.0f, 2);
    FR_PROP(Pos_Y, FRFloatPVP, 0.0f, 2);
    FR_PROP(Pos_Z, FRFloatPVP, 0.0f, 2);
    FR_PROP(justLaunch, FRBoolPVP, false, 2);
    FR_PROP(Power, FRFloatPVP, 0.0f, 2);
    FR_SLOT("move", Onmove);
    FR_SLOT("launch", Onlaunch);
FR_NODE_END()
