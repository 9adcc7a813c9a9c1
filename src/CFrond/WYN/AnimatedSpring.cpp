/*
 * Connects the logic object to its physics body, which is built from the node "geometry" and the
 * animation player of mecha. Strength and acceleration live in the logic object and are copied to
 * the body when it is built and at each accepted change. The target position goes straight to the
 * body and is not stored, so one set while there is no body is lost.
 */
#include "CFrond/WYN/AnimatedSpring.h"

#include <cfloat>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "CFrond/WYN/Mechanics.h"
#include "Physics/spring.h"
#include "animation_player.h"
#include "base/embeddedstring.h"
#include "base/format.h"

namespace {

FR_OBJECT_PVP(FRAnimationObjectPVP, FRAnimation, "Animation");

// The spring travels down at this rate; 0, a negative or an endless one
// would give it no speed a number can hold.
bool IsUsableAcceleration(float value)
{
    // A NaN fails both comparisons, so it is refused along with zero, negative values and
    // infinity.
    return value > 0.0f && value <= FLT_MAX;
}

} // namespace

bool FRAnimatedSpring::AcceptAcceleration(float value, float kept)
{
    if (IsUsableAcceleration(value))
        return true;
    Qv::EmbeddedString<256> text;
    text.format("\"accleration\" %n is not a positive number; it keeps %n", value, kept);
    LogElementProblem(*this, text);
    return false;
}

FRAnimatedSpring::~FRAnimatedSpring()
{
    FRAnimatedSpring::DestroyGeometry();
}

void FRAnimatedSpring::InitializeGeometry()
{
    DuplicateCheck(geometry);
    if (!mecha) {
        LogElementProblem(*this, "no \"mecha\" is set; it does nothing");
        return;
    }
    body = ElementHost::NewBody<AnimatedSpring>(*this, geometry);
    if (!body)
        return;
    ElementHost* host = ElementHost::Of(m_Engine);
    body->m_springNode = host ? host->FindTransformable(geometry.View())
                              : nullptr;
    // The player and the values below are handed over before initialize(), so the body has them
    // when it starts.
    if (AnimationPlayer* player = mecha->GetPlayer())
        body->setAnimationPlayer(*player);
    body->m_strength = strength;
    // The property itself is overwritten as well, so the value that a later refused
    // "setAcceleration" falls back on is a usable one.
    if (!AcceptAcceleration(accleration, kDefaultAcceleration))
        accleration = kDefaultAcceleration;
    body->m_acceleration = accleration;
    body->initialize();
}

void FRAnimatedSpring::DestroyGeometry()
{
    delete body;
    body = nullptr;
}

void FRAnimatedSpring::OnsetTargetPosition(const float& position)
{
    if (body)
        body->setTargetPosition(position);
}

void FRAnimatedSpring::OnsetStrength(const float& value)
{
    strength = value;
    if (body)
        body->m_strength = value;
}

void FRAnimatedSpring::OnsetAcceleration(const float& value)
{
    // A refused value returns before either copy changes, so the property and the body stay in
    // step.
    if (!AcceptAcceleration(value, accleration))
        return;
    accleration = value;
    if (body)
        body->m_acceleration = value;
}

FR_NODE_BEGIN(FRAnimatedSpring, "AnimatedSpring")
    FR_PROP(geometry, FRGeometryPVPTable, "", 2);
    FR_PROP(strength, FRFloatPVP, 4.0f, 2);
    FR_PROP(accleration, FRFloatPVP, FRAnimatedSpring::kDefaultAcceleration, 2);
    FR_PROP(mecha, FRAnimationObjectPVP, nullptr, 2);
    FR_SLOT("setTargetPosition", OnsetTargetPosition);
    FR_SLOT("setStrength", OnsetStrength);
    FR_SLOT("setAcceleration", OnsetAcceleration);
FR_NODE_END()
