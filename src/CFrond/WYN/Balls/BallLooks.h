#pragma once
// How a ball looks: "ShadowBox" moves a ball's shadow plane to the height of
// a node (a raised ramp) and back to the ball's default; "VapourTail"
// (VapourTrail) switches a particle trail behind chosen balls, shown only
// while the player's ball-trail effect (arcade flag bit 1) is on.
//
// A shadow box whose node the table model lacks is inert; a trail emitter
// name the ball model lacks changes no emitter; one log line each.
#include "CFrond/Common/FRTarget.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "base/qvtypes.h"

namespace Qv {
namespace Fp {
class Transformable;
}
} // namespace Qv
class BallManager;

class ShadowBox : public FRTarget {
    FR_NODE(ShadowBox, FRTarget);

    void InitializeGeometry() override;
    void Initialize() override;

    // The ball's shadow plane at the node's world height.
    void OnsetShadowLevel(const Qv::s64& ball);
    // The ball's default level, when it has one; otherwise nothing.
    void OnresetShadowLevel(const Qv::s64& ball);

    FRStr geometry;

    Qv::Fp::Transformable* node = nullptr;
    BallManager* ballManager = nullptr;
};

class VapourTrail : public ArcadeFX {
    FR_NODE(VapourTrail, ArcadeFX);

    void Initialize() override;
    // Game start: no ball shows the trail.
    void Reset() override;
    void SetArcadeFXs(unsigned int flags) override;

    // Ball i's trail emitter: thresholdVelocity when the flags have the trail
    // bit and the ball is in States, else 1000 (never reached).
    void Apply(int ball, unsigned int flags);

    void OnapplyToBall(const Qv::s64& ball);
    void OnremoveFromBall(const Qv::s64& ball);

    int States = 0;
    FRStr fxname;
    float thresholdVelocity = 1.0f;

    BallManager* ballManager = nullptr;

private:
    unsigned int TableFlags() const;
    bool m_missingLogged = false;
};
