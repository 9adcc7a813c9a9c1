/*
 * Sets the height of balls' shadow planes and the speed thresholds of their trail emitters. A
 * shadow box reads its node when the slot is called and writes the height into the physics ball. A
 * trail keeps a bit mask of chosen balls and combines it with the table's arcade effect flags, and
 * Apply works out the threshold anew when either is changed through the methods here.
 */
#include "CFrond/WYN/Balls/BallLooks.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/Balls/BallEffects.h"
#include "CFrond/WYN/Balls/BallSpeed.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "play_table.h"
#include "scene/space.h"

namespace {
// A threshold no ball reaches.
constexpr float kTrailOff = 1000.0f;
constexpr unsigned kTrailFlag = 2u;
} // namespace

// ---------------------------------------------------------------------------
// ShadowBox

void ShadowBox::InitializeGeometry()
{
    auto* host = dynamic_cast<FRTable*>(m_Engine);
    // A name the model lacks leaves the box inert (logged by the lookup).
    node = host ? host->GetSpaceByName(geometry.View()) : nullptr;
}

void ShadowBox::Initialize()
{
    auto* host = dynamic_cast<FRTable*>(m_Engine);
    ballManager = host ? host->ballManager : nullptr;
}

void ShadowBox::OnsetShadowLevel(const Qv::s64& index)
{
    if (!node)
        return;
    FRBall* ball = FindLogicBall(*this, index);
    if (!ball || !ball->physicsBall)
        return;
    // The height is copied, so a node that moves afterwards does not take the shadow along until
    // the slot is called again.
    ball->physicsBall->m_shadowHeight = node->getWorldMatrix().m[13];
}

void ShadowBox::OnresetShadowLevel(const Qv::s64& index)
{
    FRBall* ball = FindLogicBall(*this, index);
    // The node is not needed here, so an inert box can still restore a ball. Without a resolved
    // default level the height set last stays.
    if (!ball || !ball->physicsBall || ball->defaultShadowLevel.IsEmpty() || !ball->hasShadowLevel)
        return;
    ball->physicsBall->m_shadowHeight = ball->resolvedShadowLevel;
}

FR_NODE_BEGIN(ShadowBox, "ShadowBox")
    FR_PROP(geometry, FRGeometryPVPTable, "", 2);
    FR_SLOT("setShadowLevel", OnsetShadowLevel);
    FR_SLOT("resetShadowLevel", OnresetShadowLevel);
FR_NODE_END()

// ---------------------------------------------------------------------------
// VapourTrail

void VapourTrail::Initialize()
{
    auto* host = dynamic_cast<FRTable*>(m_Engine);
    ballManager = host ? host->ballManager : nullptr;
}

void VapourTrail::Reset()
{
    // The mask must be cleared as well: with flags 0 alone the trails would come back at the next
    // SetArcadeFXs that carries the trail bit.
    States = 0;
    SetArcadeFXs(0);
}

unsigned int VapourTrail::TableFlags() const
{
    auto* host = dynamic_cast<FRTable*>(m_Engine);
    PlayTable* scene = host ? host->GetPlayTable() : nullptr;
    return scene ? scene->arcadeFxFlags() : 0u;
}

void VapourTrail::Apply(int index, unsigned int flags)
{
    Physics::Ball* body = FindPhysicsBall(*this, index, false);
    if (!body)
        return;
    Physics::EmitterSlot* slot = nullptr;
    for (Physics::EmitterSlot& candidate : body->m_speedEmitters) {
        if (candidate.node && candidate.node->getName() == fxname.View()) {
            slot = &candidate;
            break;
        }
    }
    if (!slot) {
        // Apply runs for many balls and at every change, so the problem is logged once per object;
        // Reset does not clear the mark.
        if (!m_missingLogged)
            LogElementProblem(*this, "the ball model has no emitter of the trail's name; no trail is shown");
        m_missingLogged = true;
        return;
    }
    // With States 5 (balls 0 and 2) and the trail bit set, index 2 gives 5 >> 2 & 1 = 1 and gets
    // thresholdVelocity, while index 1 gives 0 and gets kTrailOff.
    const bool on = (flags & kTrailFlag) != 0 && (Qv::u32(States) >> index & 1u) != 0;
    slot->threshold = on ? thresholdVelocity : kTrailOff;
}

void VapourTrail::SetArcadeFXs(unsigned int flags)
{
    for (int i = 0; i < FRTable::kMaxBalls; ++i)
        Apply(i, flags);
}

void VapourTrail::OnapplyToBall(const Qv::s64& ball)
{
    // The range test keeps the shift defined, and the unsigned type lets ball 31 use the top bit.
    // The bit is kept even while the player's effect is off, so the trail appears once
    // SetArcadeFXs brings the flag.
    if (ball >= 0 && ball < 32)
        States = int(Qv::u32(States) | (1u << ball));
    Apply(int(Qv::s32(ball)), TableFlags());
}

void VapourTrail::OnremoveFromBall(const Qv::s64& ball)
{
    if (ball >= 0 && ball < 32)
        States = int(Qv::u32(States) & ~(1u << ball));
    Apply(int(Qv::s32(ball)), TableFlags());
}

FR_NODE_BEGIN(VapourTrail, "VapourTail")
    FR_PROP(States, FRIntPVP, 0, 3);
    FR_PROP(fxname, FRStringPVP, "", 2);
    FR_PROP(thresholdVelocity, FRFloatPVP, 1.0f, 2);
    FR_SLOT("applyToBall", OnapplyToBall);
    FR_SLOT("removeFromBall", OnremoveFromBall);
FR_NODE_END()
