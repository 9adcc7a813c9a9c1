/*
 * Joins each logic ball to a physics ball and carries state between the two. InitializeGeometry
 * claims a slot in the host's ball array and queues the ball, and RegisterBall later makes the
 * physics ball when its index is due. Capture passes through BallCaptured, which updates the logic
 * flag, the physics flag, the stick timer and the host's in-play mask together. Much of the code
 * accepts a missing physics ball, so a ball that got none stays harmless to the logic.
 */
#include "CFrond/WYN/Balls/Ball.h"

#include <cfloat>
#include <cmath>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/Balls/BallEffects.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/BallRegistration.h"
#include "CFrond/WYN/PhysicsDescriptors.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "BallTracker.h"
#include "CFrond/WYN/Balls/StickBarrier.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "play_table.h"
#include "scene/space.h"

FRStr FRGeometryPVPBall::GetDefinition(int)
{
    return FRStr::Ref("GeometrySelector(\"ball.qvm\")");
}

// ---------------------------------------------------------------------------
// ArcadeFX

void ArcadeFX::SetArcadeFXs(unsigned int)
{
    LogElementProblem(*this, "a plain ArcadeFX object takes no arcade effects; it does nothing");
}

FR_NODE_BEGIN(ArcadeFX, "ArcadeFX")
FR_NODE_END()

// ---------------------------------------------------------------------------
// The registration list

void BallRegistrationList::Add(FRBall* ball)
{
    pending.add(ball);
    RegisterDue();
}

void BallRegistrationList::RegisterDue()
{
    // The search restarts after each hit, since a new value of next may match a ball passed over
    // earlier. If balls arrive as 2, 0, 1, ball 2 waits, ball 0 registers at once, and the arrival
    // of 1 registers 1 and then 2, leaving next at 3.
    for (bool found = true; found;) {
        found = false;
        for (Qv::s32 i = 0; i < pending.getCount(); ++i) {
            if (pending[i]->index == next) {
                FRBall* due = pending[i];
                // Removed before the call, while i still names this entry; the loop is then left,
                // because the later entries have moved.
                pending.removeAt(i);
                due->RegisterBall();
                ++next;
                found = true;
                break;
            }
        }
    }
}

void BallRegistrationList::Clear()
{
    pending.removeAll();
    // Numbering starts again at 0, so the next set of balls can register from its first index.
    next = 0;
}

bool BallRegistrationList::IsPending(const FRBall* ball) const
{
    for (const FRBall* waiting : pending) {
        if (waiting == ball)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// FRBall

FRBall::~FRBall()
{
    DestroyGeometry();
}

FRTable* FRBall::Host() const
{
    // Gives null when the engine is not a table, which is why the callers test the result.
    return dynamic_cast<FRTable*>(m_Engine);
}

float FRBall::GetSpeed() const
{
    if (!physicsBall)
        return 0.0f;
    const Qv::Vector3_float& v = physicsBall->m_velocity;
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

void FRBall::AddToLoadRepository()
{
    if (FRTable* host = Host(); host && host->scene)
        host->scene->addModelRepository(Geometry.View());
}

void FRBall::InitializeGeometry()
{
    FRTable* host = Host();
    if (!host)
        return;
    host->RegisterBall(this);
    // The range is tested on the 64-bit index before it is narrowed to int. The comparison with
    // GetBall stops a ball that did not get the slot, for example because another ball holds the
    // same index.
    if (index < 0 || index >= FRTable::kMaxBalls || host->GetBall(int(index)) != this)
        return;
    if (host->ballManager)
        host->ballManager->AddBallToReorderList(this);
    else
        host->ballRegistration->Add(this);
}

void FRBall::RegisterBall()
{
    FRTable* host = Host();
    // An existing physics ball ends the call, so a repeated registration cannot replace or leak
    // it.
    if (!host || !host->scene || physicsBall)
        return;
    auto* ball = new Physics::Ball();
    if (!host->scene->addBall(Geometry.View(), *ball)) {
        delete ball;
        return;
    }
    physicsBall = ball;
    // Must run before the divisions below, which rely on a usable Mass and Radius.
    KeepUsablePhysics();
    ball->m_radius = Radius;
    // The inverse of a solid sphere's 2/5 r² for unit mass: a radius of 0.0135 gives about 13717.
    ball->m_spinFactor = 1.0f / (0.4f * Radius * Radius);
    // Mass is in grams and the inverse is per kilogram: 120 g gives 1000 / 120, about 8.33.
    ball->m_inverseMass = 1000.0f / Mass;
    ball->m_material = int(Qv::s32(ballMaterialID));
    ball->m_restitutionFactor = defaultRestitutionCoefficient;
    ball->m_gravityFactor = gravityMultiplier;
    hasShadowLevel = false;
    if (!defaultShadowLevel.IsEmpty()) {
        // A name the model lacks gives no default level (logged by the
        // lookup).
        if (Qv::Fp::Transformable* node = host->GetSpaceByName(defaultShadowLevel.View())) {
            // Read once here; Reset hands this stored value to the physics ball, so a later move
            // of the node has no effect on it.
            resolvedShadowLevel = node->getWorldMatrix().m[13];
            hasShadowLevel = true;
        }
    }
    // The sparks are found at the first arcade-effect flags, once the
    // physics descriptors have their material numbers.
    sparksFound = false;
}

void FRBall::KeepUsablePhysics()
{
    // A mass or radius of 0 makes the inverse mass or the spin factor
    // infinite, and the ball falls through the table.
    auto positive = [](float value) { return value > 0.0f && value <= FLT_MAX; };
    // The second test catches positive masses so small that the division overflows: 1e-36 passes
    // the first, but 1000 / 1e-36 does not fit a float. The radius below is tested in the same way
    // through its spin factor.
    if (!positive(Mass) || !(1000.0f / Mass <= FLT_MAX)) {
        Qv::EmbeddedString<256> text;
        text.format("\"Mass\" %n is not a positive weight; it keeps %n", Mass, kDefaultMass);
        LogElementProblem(*this, text);
        Mass = kDefaultMass;
    }
    if (!positive(Radius) || !(1.0f / (0.4f * Radius * Radius) <= FLT_MAX)) {
        Qv::EmbeddedString<256> text;
        text.format("\"Radius\" %n is not a positive size; it keeps %n", Radius, kDefaultRadius);
        LogElementProblem(*this, text);
        Radius = kDefaultRadius;
    }
}

// Pairs each material descriptor that names a particle effect with the ball model's emitter of
// that name, and assigns the emitter's node to the slot of the descriptor's material. If two
// descriptors share a material number, the later one's node stays in the slot.
void FRBall::FindSparks()
{
    sparkDescriptors.removeAll();
    auto it = m_Engine->GetTypeManager().GetIterator(Qv::PureString("MaterialPhysicsDescriptor"));
    FRTarget* node = nullptr;
    while (it.GetNext(node)) {
        auto* descriptor = static_cast<MaterialPhysicsDescriptor*>(node);
        if (descriptor->collisionParticleFxName.IsEmpty())
            continue;
        const int material = descriptor->materialId;
        // The material number indexes m_materialEmitters below, so one outside the array must be
        // dropped here.
        if (material < 0 || material >= Physics::speedEmitterSlotCount) {
            Qv::EmbeddedString<256> text;
            text.format("material descriptor \"%n\" has no material number; its sparks are left out",
                        descriptor->GetName().View());
            LogElementProblem(*this, text);
            continue;
        }
        const Physics::EmitterSlot* found = nullptr;
        for (const Physics::EmitterSlot& slot : physicsBall->m_speedEmitters) {
            if (slot.node && slot.node->getName() == descriptor->collisionParticleFxName.View()) {
                found = &slot;
                break;
            }
        }
        if (!found) {
            Qv::EmbeddedString<256> text;
            text.format("the ball model has no particle emitter \"%n\"; its sparks are left out",
                        descriptor->collisionParticleFxName.View());
            LogElementProblem(*this, text);
            continue;
        }
        physicsBall->m_materialEmitters[material].node = found->node;
        // Only descriptors with a checked material number and a found emitter get into the list,
        // which lets SetArcadeFXs index the slots without testing again.
        sparkDescriptors.add(descriptor);
    }
}

void FRBall::DestroyGeometry()
{
    delete physicsBall;
    physicsBall = nullptr;
}

void FRBall::UpdateInPlayBit()
{
    FRTable* host = Host();
    // The mask has 32 bits, and a shift by 32 or more would be undefined.
    if (!host || index < 0 || index >= 32)
        return;
    // Ball 2 owns bit 4: capture clears it and release sets it, while the other balls' bits stay
    // as they are.
    const Qv::u32 bit = 1u << unsigned(index);
    if (Captured)
        host->inPlayBallMask &= ~bit;
    else
        host->inPlayBallMask |= bit;
}

void FRBall::Initialize()
{
    stickBarrier = static_cast<StickBarrier*>(m_Engine->GetTypeManager().GetSingleton(Qv::PureString("StickBarrier")));
    UpdateInPlayBit();
    FRTable* host = Host();
    // By this point the registration is expected to be through, so a ball with a valid index and
    // no physics ball was left waiting or was refused by the scene.
    if (host && !physicsBall && index >= 0 && index < FRTable::kMaxBalls)
        LogElementProblem(*this, "the ball numbers below this one have a gap; it gets no physics ball");
}

void FRBall::PostInitialize()
{
    BallCaptured(false);
}

// Callable without a physics ball or a stick barrier: the logic flag and the in-play mask are
// still updated. UpdateInPlayBit comes after the assignment because it reads Captured.
void FRBall::BallCaptured(bool captured)
{
    Captured = captured;
    if (physicsBall)
        physicsBall->m_captured = captured ? 1 : 0;
    if (stickBarrier)
        stickBarrier->OnresetBallStickTimer(index);
    UpdateInPlayBit();
}

void FRBall::Reset()
{
    if (!physicsBall)
        return;
    // Cleared first, so damping left from play does not survive a reset when defaultSlow is not
    // set.
    for (int i = 0; i < 3; ++i)
        physicsBall->m_linearDamping[i] = 0.0f;
    if (defaultSlow) {
        physicsBall->m_linearDamping[0] = defaultSlow->v0;
        physicsBall->m_linearDamping[1] = defaultSlow->v1;
        physicsBall->m_linearDamping[2] = defaultSlow->v2;
    }
    if (!defaultShadowLevel.IsEmpty() && hasShadowLevel)
        physicsBall->m_shadowHeight = resolvedShadowLevel;
    BallCaptured(false);
    physicsBall->m_active = defaultPhysics ? 1 : 0;
}

bool FRBall::IsPropertySerializable(const FRPropertyDesc&)
{
    FRTable* host = Host();
    // During a hotseat save no property of the ball is written. PostLoad makes the matching test
    // and leaves the ball's present state alone.
    return !(host && host->hotseatSaveFlag);
}

void FRBall::PreSave()
{
    // The physics switch lives in the physics ball, so it is copied into a property to be saved;
    // PostLoad copies it back.
    if (physicsBall)
        ActiveSave = physicsBall->m_active != 0;
}

bool FRBall::PostLoad()
{
    FRTable* host = Host();
    if (host && host->hotseatSaveFlag)
        return true;
    if (physicsBall)
        physicsBall->m_active = ActiveSave ? 1 : 0;
    // Loading sets only the property; passing it through BallCaptured brings the physics flag and
    // the in-play mask into line with it.
    BallCaptured(Captured);
    return true;
}

void FRBall::SetMatrix(const Qv::Matrix_float& m)
{
    FRTable* host = Host();
    // The tracker is told before the position changes, and also when there is no physics ball to
    // move.
    if (host && host->ballTracker)
        host->ballTracker->OnBallTeleported(int(Qv::s32(index)));
    if (!physicsBall)
        return;
    physicsBall->m_position = m.getTranslation();
    m.setRotationTo(physicsBall->m_orientation);
}

void FRBall::SetArcadeFXs(unsigned int flags)
{
    if (!physicsBall)
        return;
    if (!sparksFound) {
        FindSparks();
        sparksFound = true;
    }
    for (MaterialPhysicsDescriptor* descriptor : sparkDescriptors) {
        // With bit 0 clear the threshold is 1000 instead of the descriptor's velocity. The emitter
        // node stays assigned, so switching the sparks on again needs no new search.
        physicsBall->m_materialEmitters[descriptor->materialId].threshold =
            (flags & 1u) ? descriptor->collisionParticleThresholdVelocity : 1000.0f;
    }
}

void FRBall::OngetIndex()
{
    EmitSignal(s_Index, index);
}

void FRBall::Onphysics(const bool& on)
{
    if (physicsBall)
        physicsBall->m_active = on ? 1 : 0;
}

void FRBall::Onwpeffects(const bool& on)
{
    DefaultWPEffects = on;
}

void FRBall::OngetMass()
{
    // Answers in kilograms: an inverse mass of 8.33 gives 0.12 for the default 120 g.
    if (physicsBall)
        EmitSignal(s_mass, 1.0f / physicsBall->m_inverseMass);
}

void FRBall::OnsetMass(const float& kilograms)
{
    if (!physicsBall)
        return;
    // As for "Mass": no weight, or one whose inverse does not fit, would let
    // the ball fall through the table.
    if (kilograms > 0.0f && kilograms <= FLT_MAX && 1.0f / kilograms <= FLT_MAX) {
        physicsBall->m_inverseMass = 1.0f / kilograms;
        return;
    }
    Qv::EmbeddedString<256> text;
    text.format("\"setMass\" %n kg is not a positive weight; the ball keeps %n g", kilograms, kDefaultMass);
    LogElementProblem(*this, text);
    // A refused weight sets the default mass, not the one the ball had before the call.
    physicsBall->m_inverseMass = 1000.0f / kDefaultMass;
}

void FRBall::OnsetGravityMultiplier(const float& factor)
{
    if (physicsBall)
        physicsBall->m_gravityFactor = factor;
}

FR_NODE_BEGIN(FRBall, "Ball")
    FR_PROP(Captured, FRBoolPVP, false, 3);
    FR_PROP(ActiveSave, FRBoolPVP, true, 3);
    FR_PROP(DefaultWPEffects, FRBoolPVP, true, 2).Versions(42, FRTargetDesc::kAllVersions);
    FR_PROP(index, FRInt64PVP, FRBall::kUnsetIndex, 2);
    FR_PROP(ballMaterialID, FRInt64PVP, Qv::s64(0), 2);
    FR_PROP(defaultRestitutionCoefficient, FRFloatPVP, 1.0f, 2);
    FR_PROP(gravityMultiplier, FRFloatPVP, 1.0f, 2);
    FR_PROP(defaultSlow, FRObjectPVPSlowBox, nullptr, 2);
    FR_PROP(Geometry, FRGeometryPVPBall, "", 2);
    FR_PROP(defaultShadowLevel, FRGeometryPVPTable, "default_shadow", 2);
    FR_PROP(defaultPhysics, FRBoolPVP, true, 2);
    FR_PROP(Mass, FRFloatPVP, FRBall::kDefaultMass, 2);
    FR_PROP(Radius, FRFloatPVP, FRBall::kDefaultRadius, 2);
    FR_SLOT("getIndex", OngetIndex);
    FR_SLOT("physics", Onphysics);
    FR_SLOT("wpeffects", Onwpeffects);
    FR_SLOT("getMass", OngetMass);
    FR_SLOT("setMass", OnsetMass);
    FR_SLOT("setGravityMultiplier", OnsetGravityMultiplier);
    FR_SIGNAL(s_Index, "Index", "Qv::s64");
    FR_SIGNAL(s_mass, "mass", "float");
    FR_SIGNAL(s_BallContact, "BallContact", "Physics::Contact");
FR_NODE_END()
