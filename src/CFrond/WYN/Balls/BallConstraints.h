#pragma once
// Logic objects that tie a ball to something on the playfield:
// "PendulumBallConstraint" hangs balls on a pendulum whose pivot is a node
// of the table model (which turns to follow the ball) or another ball,
// "AttachBallToSpline" puts a ball on one of the table's rails and takes
// it off again, and "DistanceMeter" measures how far a ball is from a node.
//
// Table data never stops the table: a pivot or meter node the model lacks
// leaves the object inert, a rail name no rail bears makes "attach" do
// nothing, a ball index without a physics ball is passed over, and a fifth
// constraint on one ball or a ball index of 32 or more is refused; one log
// line each.
#include "CFrond/Common/FRTarget.h"
#include "base/qvtypes.h"

namespace Qv {
namespace Fp {
class Transformable;
}
} // namespace Qv
class BallManager;
class FRBall;
class PendulumBallConstraint;

// "PendulumBallConstraint" (class FRPendulumBallConstraint).
class FRPendulumBallConstraint : public FRTarget {
    FR_NODE(FRPendulumBallConstraint, FRTarget);

    enum { kMaxBalls = 32 };

    ~FRPendulumBallConstraint() override;

    // Claims the pivot node and makes the physics constraint with the
    // lengths as they are now.
    void InitializeGeometry() override;
    void DestroyGeometry() override;
    void Initialize() override;
    // Outside hot-seat saves the attached balls travel with the stored
    // state: the load lets every ball go, then takes the loaded ones.
    void PreLoad() override;
    bool PostLoad() override;
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    // Lets every ball go.
    void Reset() override;

    void Onattach(const Qv::s64& ball);
    void Ondetach(const Qv::s64& ball);
    void Onreset() { Reset(); }

    // Properties, in their order.
    int Attached = 0;
    FRStr geometry;
    FRBall* ballCenter = nullptr;
    float minLength = 1.0f;
    float maxLength = 1.0f;

    // Null while inert (no pivot).
    PendulumBallConstraint* constraint = nullptr;
    BallManager* ballManager = nullptr;

private:
    void Attach(Qv::s64 ball);
    void Detach(int index);
};

// "AttachBallToSpline".
class AttachBallToSpline : public FRTarget {
    FR_NODE(AttachBallToSpline, FRTarget);

    void Onattach(const Qv::s64& ball);
    void Ondetach(const Qv::s64& ball);

    FRStr spline;
    bool setCaptured = false;
};

// "DistanceMeter".
class DistanceMeter : public FRTarget {
    FR_NODE(DistanceMeter, FRTarget);

    void InitializeGeometry() override;
    void OngetDistance(const Qv::s64& ball);
    void OngetDistanceSquared(const Qv::s64& ball);

    FRStr geometry;
    Qv::Fp::Transformable* node = nullptr;

    static inline int s_distance = -1;
    static inline int s_distanceSquared = -1;

private:
    // The squared distance of the ball from the node; false when either is
    // missing.
    bool DistanceSquared(Qv::s64 ball, float& squared);
};
