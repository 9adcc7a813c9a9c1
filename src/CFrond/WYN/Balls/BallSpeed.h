#pragma once
// Logic nodes over the balls' speeds: "WackySpeedKeeper" holds the balls
// attached to it inside a speed band every frame, "BallInformator" reports
// one ball's speed and "DirectionalSpeed" its speed along the x axis of a
// node of the table model.
//
// Table data never stops the table: a ball index that names no registered
// ball with a physics ball is passed over (the reporters answer nothing),
// and a node the model lacks leaves the directional speed inert; one log
// line each.
#include "CFrond/Common/FRProcessable.h"
#include "CFrond/Common/FRTarget.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

namespace Physics {
class Ball;
}
namespace Qv {
namespace Fp {
class Transformable;
}
} // namespace Qv

// The physics ball of the logic ball whose index is the argument's low 32
// bits, or null; a miss is logged for the asker when log is set.
Physics::Ball* FindPhysicsBall(FRTarget& asker, Qv::s64 argument, bool log = true);

// "WackySpeedKeeper" (queue 4): processed only while balls are attached.
class WackySpeedKeeper : public FRProcessableTarget<4> {
    FR_NODE(WackySpeedKeeper, FRProcessableTarget<4>);

    // No balls; the pull target from "speed" and "smooth_change" as they
    // are now (later changes wait for the next reset).
    void Reset() override;
    bool PostLoad() override;
    // Enables processing only with balls attached.
    void EnableProcess() override;
    // Lets every ball go.
    void DisableProcess() override;
    // Balls outside the band get "smooth_change" of their own speed plus
    // the pull target, along their direction (a ball at rest along
    // (1, 1, 0)).
    void Process(float dt) override;

    void Onattach(const Qv::s64& ball);
    // One scan from the front: of two adjacent equal entries one stays.
    void Ondetach(const Qv::s64& ball);
    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }

    // Properties, in their order (the processing states first).
    Qv::DynamicArray<Qv::s64> Balls;
    float min_speed = 0.2f;
    float speed = 0.3f;
    float max_speed = 5.0f;
    float smooth_change = 0.0f;

    float pullTarget = 0.3f;
};

// "BallInformator".
class BallInformator : public FRTarget {
    FR_NODE(BallInformator, FRTarget);

    void OngetSpeed(const Qv::s64& ball);

    static inline int s_ballSpeed = -1;
};

// "DirectionalSpeed": the ball's velocity along the node's x axis as the
// world sees it, not normalised (a scaled node scales the answer).
class DirectionalSpeed : public FRTarget {
    FR_NODE(DirectionalSpeed, FRTarget);

    void PostInitialize() override;
    void OngetSpeed(const Qv::s64& ball);

    FRStr geometry;
    Qv::Fp::Transformable* node = nullptr;

    static inline int s_speed = -1;
};
