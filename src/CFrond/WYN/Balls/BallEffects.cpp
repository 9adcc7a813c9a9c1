/*
 * Carries out the logic's commands that change how balls move, collide and count as captured.
 * Where a slot takes a ball index, FindLogicBall turns it into the table's ball; damping and
 * explosion values then go straight into that ball's physics object. The explosion takes no index
 * and walks the table's ball list instead. The collision parameters touch no ball: they write the
 * scene's table of material pairs, and their setters run the whole removal and installation again.
 */
#include "CFrond/WYN/Balls/BallEffects.h"

#include <cmath>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/PhysicsDescriptors.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/WYNController.h"
#include "Physics/ball.h"
#include "Physics/scene.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "scene/space.h"

// The range is tested on the 64-bit value before it is narrowed, so an index such as 4294967296 is
// refused and does not wrap to ball 0. A ball returned here may still lack its physics ball, so
// callers that write physics values test for that themselves.
FRBall* FindLogicBall(FRTarget& asker, Qv::s64 index)
{
    auto* host = dynamic_cast<FRTable*>(asker.GetEngine());
    FRBall* ball = host && index >= 0 && index < FRTable::kMaxBalls ? host->GetBall(int(index)) : nullptr;
    if (!ball) {
        Qv::EmbeddedString<128> text;
        text.format("no logic ball has the index %n; nothing is done", Qv::fs64(index));
        LogElementProblem(asker, text);
    }
    return ball;
}

// ---------------------------------------------------------------------------
// SlowBox

void SlowBox::Onsetup(const Qv::s64& index)
{
    FRBall* ball = FindLogicBall(*this, index);
    if (!ball || !ball->physicsBall)
        return;
    // The coefficients are copied into the physics ball. Changing this object's properties later
    // has no effect on the ball until "setup" runs for it again, and nothing here puts the former
    // damping back.
    Physics::Ball& b = *ball->physicsBall;
    b.m_linearDamping[0] = v0;
    b.m_linearDamping[1] = v1;
    b.m_linearDamping[2] = v2;
    b.m_angularDamping[0] = angular_v0;
    b.m_angularDamping[1] = angular_v1;
    b.m_angularDamping[2] = angular_v2;
}

FR_NODE_BEGIN(SlowBox, "SlowBox")
    FR_PROP(v0, FRFloatPVP, 0.0f, 2);
    FR_PROP(v1, FRFloatPVP, 0.0f, 2);
    FR_PROP(v2, FRFloatPVP, 0.0f, 2);
    FR_PROP(angular_v0, FRFloatPVP, 0.0f, 2);
    FR_PROP(angular_v1, FRFloatPVP, 0.0f, 2);
    FR_PROP(angular_v2, FRFloatPVP, 0.025f, 2);
    FR_SLOT("setup", Onsetup);
FR_NODE_END()

// ---------------------------------------------------------------------------
// Explosion

void Explosion::PreInitialize()
{
    // Without an FRTable as engine both pointers stay null; Onexplode then does nothing, and it
    // tests the controller separately.
    auto* host = dynamic_cast<FRTable*>(m_Engine);
    ballManager = host ? host->ballManager : nullptr;
    controller = host ? host->GetController() : nullptr;
}

void Explosion::InitializeGeometry()
{
    auto* host = dynamic_cast<FRTable*>(m_Engine);
    // A name the model lacks leaves the explosion inert (logged by the
    // lookup).
    node = host ? host->GetSpaceByName(Geometry.View()) : nullptr;
}

void Explosion::Onexplode()
{
    auto* host = dynamic_cast<FRTable*>(m_Engine);
    if (!host || !node)
        return;
    for (FRBall* ball : host->balls) {
        if (!ball || !ball->physicsBall)
            continue;
        Physics::Ball& b = *ball->physicsBall;
        // The node's place is read when the explosion happens, so a node that moves explodes where
        // it is now.
        const Qv::Point3_float c = node->getWorldMatrix().getTranslation();
        const Qv::Vector3_float d(b.m_position.x - c.x, b.m_position.y - c.y, b.m_position.z - c.z);
        const float a = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // The test a > 0 keeps the division below from dividing by zero when a ball sits exactly
        // on the node. A ball at exactly Radius gets nothing, and the height difference has its
        // own limit besides the distance.
        if (!(a > 0.0f && a < Radius && std::fabs(d.z) < MaxZ_distance))
            continue;
        // Since d has length a, the speed added is (Radius - a) * Power, directed away from the
        // node. With Radius 2, Power 3 and a distance of 0.5 the gain is 9 and the added speed
        // 4.5; it falls evenly to 0 at Radius. It is added to the ball's velocity and does not
        // replace it.
        const float gain = (Radius - a) * Power / a;
        b.m_velocity.x += d.x * gain;
        b.m_velocity.y += d.y * gain;
        b.m_velocity.z += d.z * gain;
        if (controller)
            controller->SetLeftVibration(0.1f, 1.0f);
    }
}

FR_NODE_BEGIN(Explosion, "Explosion")
    FR_PROP(Geometry, FRGeometryPVPTable, "", 2);
    FR_PROP(MaxZ_distance, FRFloatPVP, 999.0f, 2);
    FR_PROP(Power, FRFloatPVP, 1.0f, 2);
    FR_PROP(Radius, FRFloatPVP, 1.0f, 2);
    FR_SLOT("explode", Onexplode);
FR_NODE_END()

// ---------------------------------------------------------------------------
// BallCollisionParameters

Physics::Scene* BallCollisionParameters::PairScene(int& a, int& b)
{
    a = int(Qv::s32(material_0));
    b = int(Qv::s32(material_1));
    // The materials index the scene's pair table, so this test must come before ballPair is
    // called. Both outputs are already written when null is returned; callers go by the pointer
    // alone.
    if (a < 0 || a >= Physics::ballMaterialCount || b < 0 || b >= Physics::ballMaterialCount) {
        Qv::EmbeddedString<128> text;
        text.format("ball materials %n and %n are not both 0 to 3; nothing is set", Qv::fs32(a), Qv::fs32(b));
        LogElementProblem(*this, text);
        return nullptr;
    }
    auto* host = dynamic_cast<FRTable*>(m_Engine);
    return host ? host->GetScene() : nullptr;
}

void BallCollisionParameters::Initialize()
{
    int a = 0;
    int b = 0;
    Physics::Scene* scene = PairScene(a, b);
    if (!scene)
        return;
    // Both orders of the pair are written, so the values do not depend on which ball is named
    // first. For equal materials the same entry is written twice, which changes nothing.
    for (Physics::BallPairProperties* pair : {&scene->ballPair(a, b), &scene->ballPair(b, a)}) {
        pair->restitution = RestitutionCoefficient;
        pair->soundMinimumSpeed = SfxMinVelocity;
        pair->soundFullVolumeSpeed = SfxMaxVelocity;
        pair->soundBaseVolume = SfxMinVolume;
    }
    // The sound is optional. The numbers above are already in force when there is none or when the
    // pair has no room for it.
    if (!collisionSfx)
        return;
    if (!scene->addBallSfx(a, b, collisionSfx->sfx))
        LogElementProblem(*this, "the pair of ball materials holds 16 sounds already; the sound is not added");
}

void BallCollisionParameters::ReInitialize()
{
    int a = 0;
    int b = 0;
    Physics::Scene* scene = PairScene(a, b);
    // When only a number changes, removing the sound first keeps Initialize from taking up a
    // second of the pair's 16 sound places with the same sound.
    if (scene && collisionSfx)
        scene->removeBallSfx(a, b, collisionSfx->sfx);
    Initialize();
}

void BallCollisionParameters::OnsetMaterial_0(const Qv::s64& value)
{
    material_0 = value;
    ReInitialize();
}

void BallCollisionParameters::OnsetMaterial_1(const Qv::s64& value)
{
    material_1 = value;
    ReInitialize();
}

void BallCollisionParameters::OnsetRestitutionCoefficient(const float& value)
{
    RestitutionCoefficient = value;
    ReInitialize();
}

void BallCollisionParameters::OnsetSfxMinVelocity(const float& value)
{
    SfxMinVelocity = value;
    ReInitialize();
}

void BallCollisionParameters::OnsetSfxMaxVelocity(const float& value)
{
    SfxMaxVelocity = value;
    ReInitialize();
}

void BallCollisionParameters::OnsetSfxMinVolume(const float& value)
{
    SfxMinVolume = value;
    ReInitialize();
}

void BallCollisionParameters::OnsetcollisionSfx(SampleBase* const& value)
{
    collisionSfx = value;
    ReInitialize();
}

FR_NODE_BEGIN(BallCollisionParameters, "BallCollisionParameters")
    FR_PROP(material_0, FRInt64PVP, Qv::s64(0), 2);
    FR_PROP(material_1, FRInt64PVP, Qv::s64(0), 2);
    FR_PROP(RestitutionCoefficient, FRFloatPVP, 0.9f, 2);
    FR_PROP(SfxMinVelocity, FRFloatPVP, 0.05f, 2);
    FR_PROP(SfxMaxVelocity, FRFloatPVP, 2.0f, 2);
    FR_PROP(SfxMinVolume, FRFloatPVP, 0.05f, 2);
    FR_PROP(collisionSfx, FRObjectPVPSampleBase, nullptr, 2);
    FR_SLOT("setMaterial_0", OnsetMaterial_0);
    FR_SLOT("setMaterial_1", OnsetMaterial_1);
    FR_SLOT("setRestitutionCoefficient", OnsetRestitutionCoefficient);
    FR_SLOT("setSfxMinVelocity", OnsetSfxMinVelocity);
    FR_SLOT("setSfxMaxVelocity", OnsetSfxMaxVelocity);
    FR_SLOT("setSfxMinVolume", OnsetSfxMinVolume);
    FR_SLOT("setcollisionSfx", OnsetcollisionSfx, "PSampleBase");
FR_NODE_END()

// ---------------------------------------------------------------------------
// BallCaptureInterface

void BallCaptureInterface::OnsetCaptured(const Qv::s64& index)
{
    if (FRBall* ball = FindLogicBall(*this, index))
        ball->BallCaptured(true);
}

void BallCaptureInterface::OnunSetCaptured(const Qv::s64& index)
{
    if (FRBall* ball = FindLogicBall(*this, index))
        ball->BallCaptured(false);
}

void BallCaptureInterface::OngetCaptured(const Qv::s64& index)
{
    // For an index without a ball no signal is sent at all, so the logic must not wait for a
    // "false" in that case.
    if (FRBall* ball = FindLogicBall(*this, index))
        EmitSignal(s_ballCaptured, ball->Captured);
}

FR_NODE_BEGIN(BallCaptureInterface, "BallCaptureInterface")
    FR_SLOT("setCaptured", OnsetCaptured);
    FR_SLOT("unSetCaptured", OnunSetCaptured);
    FR_SLOT("getCaptured", OngetCaptured);
    FR_SIGNAL(s_ballCaptured, "ballCaptured", "bool");
FR_NODE_END()
