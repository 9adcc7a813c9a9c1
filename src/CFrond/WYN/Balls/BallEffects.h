#pragma once
// Logic objects that act on the balls without placing them: the explosion
// ("Explosion"), speed damping ("SlowBox"), the ball-ball collision
// parameters of two ball materials ("BallCollisionParameters") and the
// logic's capture switch ("BallCaptureInterface").
//
// Table data never stops the table: an explosion whose node the model lacks
// is inert, a ball index without a logic ball (or without its physics ball)
// is passed over, materials outside 0-3 and a seventeenth sound of a pair
// are refused; one log line each.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"
#include "base/qvtypes.h"

namespace Qv {
namespace Fp {
class Transformable;
}
} // namespace Qv
namespace Physics {
class Scene;
}
class BallManager;
class FRBall;
class FRController;
class SampleBase;

// "SlowBox": six damping coefficients, installed on a ball by "setup".
class SlowBox : public FRTarget {
    FR_NODE(SlowBox, FRTarget);

    void Onsetup(const Qv::s64& ball);

    float v0 = 0.0f;
    float v1 = 0.0f;
    float v2 = 0.0f;
    float angular_v0 = 0.0f;
    float angular_v1 = 0.0f;
    float angular_v2 = 0.025f;
};

FR_OBJECT_PVP(FRObjectPVPSlowBox, SlowBox, "SlowBox");

// "Explosion": "explode" pushes every ball within Radius of the node away
// from it, by (Radius - distance) x Power, and vibrates once per ball.
class Explosion : public FRTarget {
    FR_NODE(Explosion, FRTarget);

    // Takes the host's ball manager and controller.
    void PreInitialize() override;
    void InitializeGeometry() override;
    void Onexplode();

    FRStr Geometry;
    float MaxZ_distance = 999.0f;
    float Power = 1.0f;
    float Radius = 1.0f;

    Qv::Fp::Transformable* node = nullptr;
    BallManager* ballManager = nullptr;
    FRController* controller = nullptr;
};

// "BallCollisionParameters": the pair entries (a, b) and (b, a) of the
// physics scene's ball-material table.
class BallCollisionParameters : public FRTarget {
    FR_NODE(BallCollisionParameters, FRTarget);

    void Initialize() override;
    // The current sound leaves the current pair, then Initialize.
    void ReInitialize();

    void OnsetMaterial_0(const Qv::s64& value);
    void OnsetMaterial_1(const Qv::s64& value);
    void OnsetRestitutionCoefficient(const float& value);
    void OnsetSfxMinVelocity(const float& value);
    void OnsetSfxMaxVelocity(const float& value);
    void OnsetSfxMinVolume(const float& value);
    void OnsetcollisionSfx(SampleBase* const& value);

    Qv::s64 material_0 = 0;
    Qv::s64 material_1 = 0;
    float RestitutionCoefficient = 0.9f;
    float SfxMinVelocity = 0.05f;
    float SfxMaxVelocity = 2.0f;
    float SfxMinVolume = 0.05f;
    SampleBase* collisionSfx = nullptr;

private:
    // The physics scene and the pair, or null (logged) for materials
    // outside 0-3 or a table without a scene.
    Physics::Scene* PairScene(int& a, int& b);
};

// "BallCaptureInterface": the logic's switch for a ball's captured state.
class BallCaptureInterface : public FRTarget {
    FR_NODE(BallCaptureInterface, FRTarget);

    void OnsetCaptured(const Qv::s64& ball);
    void OnunSetCaptured(const Qv::s64& ball);
    void OngetCaptured(const Qv::s64& ball);

    static inline int s_ballCaptured = -1;
};

// The logic ball of the index on the engine's table; null (logged for the
// object) when there is none.
FRBall* FindLogicBall(FRTarget& asker, Qv::s64 index);
