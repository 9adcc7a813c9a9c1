/*
 * Builds the physics body of a moving target from the table's properties and turns the body's
 * state into signals once a frame. FRVariTarget owns the body from InitializeGeometry until
 * DestroyGeometry or its destructor. VariTargetInterface keeps only the target and asks it for the
 * body at each use, so a target without a body costs it no more than a null check. Its slots write
 * straight into the body, and Process reads the body back, with Hitted and Locked carrying the
 * state from one frame to the next.
 */
#include "CFrond/WYN/VariTarget.h"

#include <cmath>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/ElementInterface.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "Physics/target.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "scene/space.h"

// ---------------------------------------------------------------------------
// "VariTarget"

FRVariTarget::~FRVariTarget()
{
    delete body;
    body = nullptr;
}

bool FRVariTarget::HasUsableAxis()
{
    // The body moves along its node's x axis made unit length: a zero or
    // broken axis gives it no direction.
    ElementHost* host = ElementHost::Of(GetEngine());
    const Qv::Fp::Transformable* node = host ? host->FindTransformable(geometry.View()) : nullptr;
    if (!node)
        return true; // the table's own refusal names the missing node
    const Qv::Vector3_float x = node->getWorldMatrix().getAxis(0);
    const float lengthSquared = x.lengthSquared();
    // An axis of length 2 gives 4 and passes; a zero axis gives 0, and a NaN or infinite component
    // fails isfinite.
    if (std::isfinite(lengthSquared) && lengthSquared > 0.0f)
        return true;
    Qv::EmbeddedString<384> text;
    text.format("the model node \"%n\" has no x axis to move along; it goes without its body", geometry.View());
    LogElementProblem(*this, text);
    return false;
}

void FRVariTarget::InitializeGeometry()
{
    DuplicateCheck(geometry);
    if (!HasUsableAxis())
        return;
    body = ElementHost::NewBody<VariTarget>(*this, geometry);
    if (!body)
        return;
    // The settings are copied before initialize(), so they are in place when it runs. This is the
    // only point where the properties reach the body.
    body->m_strength = strength;
    body->m_friction[0] = friction0;
    body->m_friction[1] = friction1;
    body->m_friction[2] = friction2;
    body->m_inverseMass = massInverse;
    body->m_maximumDistance = maxDistance;
    body->m_registrationSpeed = velocity;
    body->m_lockTime = lockTime;
    body->initialize();
}

void FRVariTarget::DestroyGeometry()
{
    // The pointer is cleared as well, so the destructor's own delete finds null and GetBody
    // reports no body.
    delete body;
    body = nullptr;
}

void FRVariTarget::Reset()
{
    // A negative timer means that no hold runs: Process counts a target as held only from 0
    // upwards.
    if (body)
        body->m_lockTimer = -1.0f;
}

FR_NODE_BEGIN(FRVariTarget, "VariTarget")
    FR_PROP(geometry, FRGeometryPVPTable, "", 2);
    FR_PROP(strength, FRFloatPVP, 200.0f, 2);
    FR_PROP(massInverse, FRFloatPVP, 2.0f, 2);
    FR_PROP(maxDistance, FRFloatPVP, 1.0f, 2);
    FR_PROP(friction0, FRFloatPVP, 0.0f, 2);
    FR_PROP(friction1, FRFloatPVP, 0.0f, 2);
    FR_PROP(friction2, FRFloatPVP, 0.0f, 2);
    FR_PROP(velocity, FRFloatPVP, 0.1f, 2);
    FR_PROP(lockTime, FRFloatPVP, 1.0f, 2);
FR_NODE_END()

// ---------------------------------------------------------------------------
// "VariTargetInterface"

void VariTargetInterface::PreInitialize()
{
    BindElementInterface(*this, Resource != nullptr);
}

void VariTargetInterface::Reset()
{
    DisableProcess();
    Locked = false;
}

void VariTargetInterface::EnableProcess()
{
    Hitted = false;
    FRResourceInterfaceBase::EnableProcess();
}

void VariTargetInterface::DisableProcess()
{
    // Locked is left alone. If the hold ends while the interface is off, the first Process after
    // switching on still finds Locked set and fires targetUnlocked.
    Hitted = false;
    DisableProcessInternal();
}

void VariTargetInterface::Onset(const bool& on)
{
    SwitchOrKeep(*this, on, LastProcessEnabled);
}

void VariTargetInterface::Pause(bool)
{
    PauseInterface(*this, LastProcessEnabled);
}

void VariTargetInterface::Continue()
{
    Onset(LastProcessEnabled);
}

void VariTargetInterface::Deallocate(FRResource* resource)
{
    FRResourceInterface::Deallocate(resource);
    DisableProcess();
}

VariTarget* VariTargetInterface::RunningBody()
{
    if (!Resource || !IsOwnerRunning(*this))
        return nullptr;
    return Resource->GetBody();
}

void VariTargetInterface::Onunlock()
{
    if (VariTarget* body = RunningBody()) {
        // No signal is fired here; the next Process sees the negative timer and reports
        // targetUnlocked if the target was locked. Hitted is cleared so that the old hit cannot
        // start another lock.
        body->m_lockTimer = -1.0f;
        Hitted = false;
    }
}

void VariTargetInterface::OnsetStrength(const float& value)
{
    // Only the body changes, not the target's strength property, so a body built later starts from
    // the property again.
    if (VariTarget* body = RunningBody())
        body->m_strength = value;
}

void VariTargetInterface::OnsetLockTime(const float& value)
{
    if (VariTarget* body = RunningBody())
        body->m_lockTime = value;
}

void VariTargetInterface::Process(float)
{
    const VariTarget* body = Resource ? Resource->GetBody() : nullptr;
    if (!body)
        return;
    // The count is only tested against zero, so three contacts in one frame still fire a single
    // hit.
    if (body->m_contacts.getCount() > 0) {
        EmitSignal(s_hit);
        Hitted = true;
    }
    // Held: the hold runs and the target stands still. A hit starts a lock;
    // the lock lasts as long as the hold, whatever hits follow.
    const bool held = body->m_lockTimer >= 0.0f && body->m_speed == 0.0f;
    // Example: a hit sets Hitted while the target still moves, so nothing locks yet; some frames
    // later the speed is 0 with 0.4 left on the timer, and the lock starts. Clearing Hitted makes
    // the next lock need a new contact.
    if (held && Hitted && !Locked) {
        Locked = true;
        Hitted = false;
        EmitSignal(s_targetLocked);
        EmitSignal(s_peek, body->m_displacement);
    } else if (!held && Locked) {
        Locked = false;
        EmitSignal(s_targetUnlocked);
    }
    if (body->m_displacement > 0.0f)
        EmitSignal(s_posUpTo0, body->m_displacement);
}

FR_NODE_BEGIN(VariTargetInterface, "VariTargetInterface")
    FR_PROP(LastProcessEnabled, FRBoolPVP, false, 3);
    FR_SLOT("setOn", OnsetOn);
    FR_SLOT("setOff", OnsetOff);
    FR_SLOT("set", Onset);
    FR_PROP(Locked, FRBoolPVP, false, 3);
    FR_PROP(Hitted, FRBoolPVP, false, 3);
    FR_PROP(Resource, FRVariTargetPVP, nullptr, 2);
    FR_SLOT("unlock", Onunlock);
    FR_SLOT("setStrength", OnsetStrength);
    FR_SLOT("setLockTime", OnsetLockTime);
    FR_SIGNAL(s_posUpTo0, "posUpTo0", "float");
    FR_SIGNAL(s_peek, "peek", "float");
    FR_SIGNAL(s_targetLocked, "targetLocked", "void");
    FR_SIGNAL(s_targetUnlocked, "targetUnlocked", "void");
    FR_SIGNAL(s_hit, "hit", "void");
FR_NODE_END()
