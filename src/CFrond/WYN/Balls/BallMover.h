#pragma once
// Ball movers and velocity control: logic objects that put a ball somewhere
// or give it a velocity on the logic's command, driven only through their
// slots.
//
//   "BallMoverNG"           teleports a ball to its node and launches it
//                           along the node's x axis, each step switchable
//   "BallMover"             the older mover: one routine, move or launch
//   "DBG_BallMover"         puts a ball at a fixed position (centimetres)
//   "RawVelocityController" gives a collider body of the playfield a
//                           velocity of its own for its ball contacts
//
// A "ball" argument carries the ball index in its low 32 bits. Teleports go
// through the logic ball (which tells the ball tracker first), except the
// debug mover's. A launch vibrates the controller for 0.1 s at full strength
// and plays the mover's sound at its node.
//
// Table data never stops the table: a node the model lacks leaves the
// object inert (logged by the lookup); an index without a physics ball does
// nothing (one log line); a node whose x axis has no length gives no launch
// direction (the velocity stays as it was).
#include "CFrond/Common/FRTarget.h"
#include "base/qvtypes.h"

class Collider;
class FRBall;
class SampleBase;
namespace Qv {
namespace Fp {
class Transformable;
} // namespace Fp
} // namespace Qv

// "BallMoverNG". Not saved with the logic state.
class BallMoverNG : public FRTarget {
    FR_NODE(BallMoverNG, FRTarget);

    void InitializeGeometry() override;
    void Initialize() override;
    // The launch power set at initialisation comes back.
    void Reset() override;

    void Onmove(const Qv::s64& ball);
    void OnstopVelocity(const Qv::s64& ball);
    void OnstopAngularVelocity(const Qv::s64& ball);
    void Onlaunch(const Qv::s64& ball);
    void OnsetLaunchPower(const float& power);

    SampleBase* sound = nullptr;
    FRStr Geometry;
    bool autoMoveBeforeLaunch = true;
    bool autoStopVelocity = true;
    bool autoStopAngularVelocity = true;
    bool launchVibration = true;
    float launchPower = 1.0f;

private:
    // The ball to act on (null: nothing to do), its spin stopped first when
    // set to.
    FRBall* StartOn(const Qv::s64& ball);

    Qv::Fp::Transformable* node = nullptr;
    float initialLaunchPower = 1.0f;
};

// "BallMover". Not saved with the logic state.
class BallMover : public FRTarget {
    FR_NODE(BallMover, FRTarget);

    void InitializeGeometry() override;

    // Power 0 (or justLaunch off): teleported to the node; then the
    // angular velocity stopped and the velocity power x the node's x axis.
    void Move(int ball, float power);

    void Onmove(const Qv::s64& ball);
    void Onlaunch(const Qv::s64& ball);

    SampleBase* sound = nullptr;
    FRStr Geometry;
    bool justLaunch = false;
    float Power = 0.0f;

private:
    Qv::Fp::Transformable* node = nullptr;
};

// "DBG_BallMover": the position is in world centimetres; the rotation is
// kept.
class DBG_BallMover : public FRTarget {
    FR_NODE(DBG_BallMover, FRTarget);

    void Onmove(const Qv::s64& ball);
    void Onlaunch(const Qv::s64& ball);

    float Pos_X = 0.0f;
    float Pos_Y = 0.0f;
    float Pos_Z = 0.0f;
    bool justLaunch = false;
    float Power = 0.0f;
};

// "RawVelocityController": "setVelocity" s gives the body s x maxVelocity
// along its x axis, kept until changed; "reset" (and every game start)
// stops it and lets the body take its velocity from its node's animation
// again.
class RawVelocityController : public FRTarget {
    FR_NODE(RawVelocityController, FRTarget);

    ~RawVelocityController() override;

    void InitializeGeometry() override;
    void DestroyGeometry() override;
    void Reset() override;

    void OnsetVelocity(const float& s);
    void Onreset();

    Collider* GetBody() const { return body; }

    FRStr geometry;
    float maxVelocity = 0.0f;

private:
    Collider* body = nullptr;
};
