/*
 * Connects a game mode to one kicker: switching an interface on enters it in the kicker's
 * Callbacks, and the kicker's Activated and Contact calls then come out as the interface's own
 * signals. SBInterfaceBase holds the shared switching and the pause state, and reaches the
 * concrete kicker through the virtual GetKicker. BumperInterface also pushes its three settings
 * into the bumper when switched on and has the bumper restore its own when switched off. Whether
 * the owner runs decides if a change reaches the kicker.
 */
#include <cfloat>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/Bumper.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/ElementInterface.h"
#include "Physics/rigidbody.h"

// ---------------------------------------------------------------------------
// "SBInterfaceBase"

bool SBInterfaceBase::IsOwnerRunning()
{
    // The leading :: selects the free function; plain name lookup would stop at this member, which
    // takes no argument.
    return ::IsOwnerRunning(*this);
}

void SBInterfaceBase::PreInitialize()
{
    BindElementInterface(*this, GetKicker() != nullptr);
}

void SBInterfaceBase::Reset()
{
    DisableProcess();
}

void SBInterfaceBase::Onset(const bool& on)
{
    SwitchOrKeep(*this, on, LastProcessEnabled);
}

void SBInterfaceBase::Pause(bool)
{
    // The state must be read before DisableProcess clears it, or Continue would find every
    // interface off.
    LastProcessEnabled = IsProcessActive();
    DisableProcess();
}

void SBInterfaceBase::Continue()
{
    // Here the parameter of Onset refers to LastProcessEnabled itself, so a write to the field
    // changes the request too.
    Onset(LastProcessEnabled);
}

FR_NODE_BEGIN(SBInterfaceBase, "SBInterfaceBase")
    FR_PROP(LastProcessEnabled, FRBoolPVP, false, 3);
    FR_SLOT("setOn", OnsetOn);
    FR_SLOT("setOff", OnsetOff);
    FR_SLOT("set", Onset);
    FR_SIGNAL(s_hit, "hit", "void");
FR_NODE_END()

// ---------------------------------------------------------------------------
// "BumperInterface"

namespace {

// The value of an interface setting left unset: take the bumper's.
constexpr float kUnset = -FLT_MAX;

} // namespace

void BumperInterface::PreInitialize()
{
    if (Resource) {
        // The exact comparison works because the descriptor's default is the same constant. An
        // unset velocity on a bumper with 0.01 becomes 0.01, while a given 0.02 stays.
        if (velocity == kUnset)
            velocity = Resource->velocity;
        if (strength == kUnset)
            strength = Resource->strength;
        if (randomness == kUnset)
            randomness = Resource->randomness;
    }
    // Saved after the gaps are filled, so Reset returns to usable values and not to the unset
    // marker.
    initialVelocity = velocity;
    initialStrength = strength;
    initialRandomness = randomness;
    SBInterfaceBase::PreInitialize();
}

void BumperInterface::Reset()
{
    DisableProcess();
    OnsetVelocity(initialVelocity);
    OnsetStrength(initialStrength);
    OnsetRandomness(initialRandomness);
}

bool BumperInterface::MayChangeBumper()
{
    // Resource is tested first because the tilt check dereferences it.
    return Resource && IsOwnerRunning() && Resource->IsTiltEnabled();
}

void BumperInterface::OnsetVelocity(const float& value)
{
    // The interface keeps the value even when the bumper may not take it yet; EnableProcess passes
    // it on later.
    velocity = value;
    if (MayChangeBumper())
        Resource->SetVelocity(value);
}

void BumperInterface::OnsetStrength(const float& value)
{
    strength = value;
    if (MayChangeBumper())
        Resource->SetStrength(value);
}

void BumperInterface::OnsetRandomness(const float& value)
{
    randomness = value;
    if (MayChangeBumper())
        Resource->SetRandomness(value);
}

void BumperInterface::EnableProcess()
{
    if (!Resource)
        return;
    FRResourceInterfaceBase::EnableProcess();
    if (!IsOwnerRunning())
        return;
    Resource->RegisterInterface(this);
    if (Resource->IsTiltEnabled()) {
        // The interface switched on last wins, since each one overwrites the bumper's settings.
        Resource->SetVelocity(velocity);
        Resource->SetStrength(strength);
        Resource->SetRandomness(randomness);
    }
}

void BumperInterface::DisableProcess()
{
    DisableProcessInternal();
    if (!Resource || !IsOwnerRunning())
        return;
    Resource->UnregisterInterface(this);
    // The bumper's saved settings are 0 until its PreInitialize has run, so an earlier restore
    // could hand it zeros. With A at 0.02 and B at 0.03 on a bumper of 0.01, switching B off gives
    // 0.01, not A's 0.02.
    if (GetPhaseFlags() & kPhaseInitialized)
        Resource->RestoreOriginalSettings();
}

void BumperInterface::Deallocate(FRResource* resource)
{
    SBInterfaceBase::Deallocate(resource);
    if (!Resource)
        return;
    // Unlike DisableProcess this does not ask whether the owner runs, so a release also removes an
    // entry left behind by a stopped owner.
    Resource->UnregisterInterface(this);
    if (GetPhaseFlags() & kPhaseInitialized)
        Resource->RestoreOriginalSettings();
}

void BumperInterface::Activated()
{
    EmitSignal(s_hit);
}

void BumperInterface::Contact(Physics::Contact& contact)
{
    EmitSignal(s_contact, contact);
}

// The -FLT_MAX defaults must stay equal to kUnset, or PreInitialize would take an unset value for
// a real one.
FR_NODE_BEGIN(BumperInterface, "BumperInterface")
    FR_PROP(velocity, FRFloatPVP, -FLT_MAX, 2);
    FR_PROP(strength, FRFloatPVP, -FLT_MAX, 2);
    FR_PROP(randomness, FRFloatPVP, -FLT_MAX, 2);
    FR_PROP(Locked, FRBoolPVP, false, 2);
    FR_PROP(Resource, FRBumperPVP, nullptr, 2);
    FR_SLOT("setVelocity", OnsetVelocity);
    FR_SLOT("setStrength", OnsetStrength);
    FR_SLOT("setRandomness", OnsetRandomness);
    FR_SIGNAL(s_contact, "contact", "Physics::Contact");
FR_NODE_END()

// ---------------------------------------------------------------------------
// "SlingShotInterface"

void SlingShotInterface::EnableProcess()
{
    // Both checks come before the base call, so a refused request changes nothing.
    if (!Resource || !IsOwnerRunning())
        return;
    FRResourceInterfaceBase::EnableProcess();
    Resource->RegisterInterface(this);
}

void SlingShotInterface::DisableProcess()
{
    DisableProcessInternal();
    if (Resource)
        Resource->UnregisterInterface(this);
}

void SlingShotInterface::Activated()
{
    EmitSignal(s_hit);
}

void SlingShotInterface::Contact(Physics::Contact& contact)
{
    EmitSignal(s_contact, contact);
}

FR_NODE_BEGIN(SlingShotInterface, "SlingShotInterface")
    FR_PROP(Resource, FRSlingShotPVP, nullptr, 2);
    FR_SIGNAL(s_contact, "contact", "Physics::Contact");
FR_NODE_END()
