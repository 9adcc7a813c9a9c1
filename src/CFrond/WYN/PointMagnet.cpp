/*
 * Carries a game mode's requests for a magnet down to the physics record that does the pulling.
 * The interface's slots store the wanted state, strength and mask first, then go through Onon or
 * Onoff, which reach the element only while the owner runs. The element drops a strength that
 * arrives while it is tilted, but passes a mask on regardless. Its record exists only after the
 * table has accepted it and until DestroyGeometry, so the later writes test it for null.
 */
#include "CFrond/WYN/PointMagnet.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/ElementInterface.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "Physics/sensor.h"

namespace {

// The pull's share of the position step.
constexpr float kPositionFactor = 0.5f;
// A new record pulls every ball; a reset leaves the balls 0 to 7.
constexpr Qv::u32 kEveryBall = 0xFFFFFFFFu;
constexpr Qv::u32 kFirstEightBalls = 0xFFu;

// The low 32 bits, widened with their sign: how the mask is kept.
Qv::s64 lowWord(Qv::s64 value)
{
    // The mask is stored signed: 0xFFFFFFFF is kept as -1, and casting that back to 32 unsigned
    // bits gives the same mask again.
    return static_cast<Qv::s32>(static_cast<Qv::u32>(value));
}

} // namespace

// ---------------------------------------------------------------------------
// "PointMagnet"

FRPointMagnet::~FRPointMagnet()
{
    delete record;
    record = nullptr;
}

void FRPointMagnet::InitializeGeometry()
{
    DuplicateCheck(geometry);
    Physics::PointMagnet* made = new Physics::PointMagnet();
    made->m_positionFactor = kPositionFactor;
    made->m_ballMask = kEveryBall;
    // The record is kept only when the table takes it; otherwise it is deleted here. The element
    // stays its owner either way, and deletes it in DestroyGeometry or the destructor.
    if (ElementHost::AddToTable(*this, geometry, *made)) {
        record = made;
        record->m_strength = 0.0f;
    } else {
        delete made;
    }
    tiltEnabled = true;
}

void FRPointMagnet::DestroyGeometry()
{
    delete record;
    // The null keeps the destructor from deleting the record twice and turns later strength and
    // mask calls into no-ops.
    record = nullptr;
}

void FRPointMagnet::Reset()
{
    currentStrength = 0.0f;
    tiltEnabled = true;
    if (record) {
        record->m_ballMask = kFirstEightBalls;
        record->m_strength = 0.0f;
    }
}

Qv::s32 FRPointMagnet::GetState()
{
    // A pushing magnet (negative strength) answers 0 here, just like one that is off.
    return currentStrength > 0.0f ? 1 : 0;
}

float FRPointMagnet::GetStateF()
{
    return currentStrength > 0.0f ? 1.0f : 0.0f;
}

void FRPointMagnet::TiltEnable()
{
    tiltEnabled = true;
    if (tiltAutoEnable && record)
        record->m_strength = currentStrength;
}

void FRPointMagnet::TiltDisable()
{
    if (!tiltAutoDisable)
        return;
    // Only the first call of a tilt has anything to clear: ApplyStrength refuses while tilted, so
    // the strength stays 0 after it.
    if (tiltEnabled) {
        currentStrength = 0.0f;
        if (record)
            record->m_strength = 0.0f;
    }
    tiltEnabled = false;
}

void FRPointMagnet::ApplyStrength(float value)
{
    // Without a record nothing pulls, so the magnet stays off for the logic
    // too.
    if (!tiltEnabled || !record)
        return;
    // Both copies change together, so GetState agrees with what the record holds.
    currentStrength = value;
    record->m_strength = value;
}

void FRPointMagnet::SetBallMask(Qv::u32 mask)
{
    if (record)
        record->m_ballMask = mask;
}

FR_NODE_BEGIN(FRPointMagnet, "PointMagnet")
    FR_INTERFACE(FRResource);
    FR_INTERFACE(Tiltable);
    FR_PROP(BallAttractBitsSave, FRInt64PVP, 0, 3).Versions(12, 16);
    FR_PROP(tiltAutoDisable, FRBoolPVP, true, 2);
    FR_PROP(tiltAutoEnable, FRBoolPVP, false, 2);
    FR_PROP(geometry, FRGeometryPVPTable, "", 2);
FR_NODE_END()

// ---------------------------------------------------------------------------
// "PointMagnetInterface"

void PointMagnetInterface::PreInitialize()
{
    BindElementInterface(*this, Resource != nullptr);
}

void PointMagnetInterface::Initialize()
{
    State = false;
    // The slots overwrite the live strength and mask, so Reset needs these copies to return to.
    initialStrength = strength;
    initialBallAttractBits = ballAttractBits;
}

void PointMagnetInterface::Reset()
{
    State = false;
    strength = initialStrength;
    ballAttractBits = lowWord(initialBallAttractBits);
    ResetProcess();
}

// A strength refused here is not queued. Callers have already stored State, from which Continue
// later decides what to apply.
void PointMagnetInterface::ApplyWhileRunning(float value)
{
    if (Resource && IsOwnerRunning(*this))
        Resource->ApplyStrength(value);
}

void PointMagnetInterface::Onon()
{
    State = true;
    if (!Resource || !IsOwnerRunning(*this))
        return;
    Resource->ApplyStrength(strength);
    // The mask is sent even if the strength was just refused by a tilt, so the element already has
    // the right balls when a strength next gets through.
    Resource->SetBallMask(static_cast<Qv::u32>(ballAttractBits));
}

void PointMagnetInterface::Onoff()
{
    State = false;
    ApplyWhileRunning(0.0f);
}

void PointMagnetInterface::OnsetBallAttractBits(const Qv::s64& bits)
{
    ballAttractBits = lowWord(bits);
    if (State)
        Onon();
}

void PointMagnetInterface::ChangeBall(const Qv::s64& ball, bool on)
{
    // Ball numbers are the balls' mask bits; any other number (negative, or
    // 32 and up) names no ball, but a magnet that is on is still applied.
    if (ball >= 0 && ball < 32) {
        const Qv::u32 bit = 1u << static_cast<unsigned>(ball);
        const Qv::u32 mask = static_cast<Qv::u32>(ballAttractBits);
        // With mask 255, taking out ball 2 clears bit value 4 and leaves 251. Adding ball 31 sets
        // the top bit, so the stored value turns negative while its 32 bits stay right.
        ballAttractBits = lowWord(on ? (mask | bit) : (mask & ~bit));
    }
    if (State)
        Onon();
}

void PointMagnetInterface::OnsetAttractOnBall(const Qv::s64& ball)
{
    ChangeBall(ball, true);
}

void PointMagnetInterface::OnunsetAttractOnBall(const Qv::s64& ball)
{
    ChangeBall(ball, false);
}

void PointMagnetInterface::OnsetStrength(const float& value)
{
    strength = value;
    if (State)
        Onon();
}

void PointMagnetInterface::Pause(bool)
{
    // The wanted state is put back after the stop, because Continue reads it to choose between
    // Onon and Onoff.
    const bool wanted = State;
    State = false;
    ApplyWhileRunning(0.0f);
    State = wanted;
}

void PointMagnetInterface::Continue()
{
    if (State)
        Onon();
    else
        Onoff();
}

void PointMagnetInterface::Deallocate(FRResource* resource)
{
    FRResourceInterface::Deallocate(resource);
    // This calls the element directly, as ApplyWhileRunning would do nothing for an owner that no
    // longer runs.
    if (Resource)
        Resource->ApplyStrength(0.0f);
}

FR_NODE_BEGIN(PointMagnetInterface, "PointMagnetInterface")
    FR_PROP(State, FRBoolPVP, false, 3).Versions(12, FRTargetDesc::kAllVersions);
    FR_PROP(ballAttractBits, FRInt64PVP, 255, 2);
    FR_PROP(Resource, FRPointMagnetPVP, nullptr, 2);
    FR_PROP(strength, FRFloatPVP, 1.0f, 2);
    FR_SLOT("setBallAttractBits", OnsetBallAttractBits);
    FR_SLOT("setAttractOnBall", OnsetAttractOnBall);
    FR_SLOT("unsetAttractOnBall", OnunsetAttractOnBall);
    FR_SLOT("setStrength", OnsetStrength);
    FR_SLOT("on", Onon);
    FR_SLOT("off", Onoff);
    FR_SLOT("setOn", Onon);
    FR_SLOT("setOff", Onoff);
FR_NODE_END()
