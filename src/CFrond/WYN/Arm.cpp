/*
 * Turns the logic's coil commands into calls on the flipper body. The PowerOn and PowerOff slots
 * test Enabled, fire a signal if the power changes and then go through SetPower, the single place
 * where a new power is stored and passed to the body. Tilt handling and the forced slot call
 * SetPower directly, so they work while Enabled is false.
 */
#include "CFrond/WYN/Arm.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "Physics/flipper.h"

FRArm::~FRArm()
{
    delete body;
    body = nullptr;
}

void FRArm::InitializeGeometry()
{
    DuplicateCheck(geometry);
    Arm* made = new Arm();
    // The new body is kept only if the table accepts it; otherwise it is deleted here and the
    // slots go on without one.
    if (!ElementHost::AddToTable(*this, geometry, *made)) {
        delete made;
        return;
    }
    body = made;
    body->m_maximumAngle = angle;
    body->m_upAcceleration = accelerationUp;
    body->m_upAccelerationRandomness = accelerationUpRandomness;
    body->m_upAccelerationDelta = accelerationUpDelta;
    body->m_downAcceleration = accelerationDown;
    body->m_maximumVelocity = velocityMax;
    body->m_inverseMomentOfInertia = MomentOfInertiaInverse;
    // Comes after m_inverseMomentOfInertia has its value, and initialize() comes last, when the
    // properties are all in place.
    body->setInertiaTensorInverse();
    // Every contact with a flipper is recorded.
    body->m_registrationSpeed = 0.0f;
    body->m_inverseMomentOfInertiaRandomness = MomentOfInertiaInverseRandomness;
    body->initialize();
}

void FRArm::DestroyGeometry()
{
    delete body;
    body = nullptr;
}

void FRArm::Initialize()
{
    Enabled = true;
}

bool FRArm::PostLoad()
{
    // The body holds only on or off, so the power comes back as exactly 1 or 0.
    if (body)
        power = body->m_power ? 1.0f : 0.0f;
    return false;
}

void FRArm::Reset()
{
    TiltEnable();
}

void FRArm::SetPower(float value)
{
    power = value;
    if (!body)
        return;
    body->setPower(value);
}

void FRArm::TiltEnable()
{
    Enabled = true;
    SetPower(0.0f);
}

void FRArm::TiltDisable()
{
    // Clearing Enabled does not block the next line, because SetPower does not test it; from here
    // on the ordinary slots are ignored until TiltEnable.
    Enabled = false;
    SetPower(moveUpOnTilt ? 1.0f : 0.0f);
}

void FRArm::OnPowerOn()
{
    if (!Enabled)
        return;
    // Compared with the power before the change: a second PowerOn fires no signal but still
    // reaches SetPower.
    if (power < 1.0f)
        EmitSignal(s_PowerOn__);
    SetPower(1.0f);
}

void FRArm::OnPowerOff()
{
    if (!Enabled)
        return;
    if (power > 0.0f)
        EmitSignal(s_PowerOff__);
    SetPower(0.0f);
}

void FRArm::OnsetPower(const bool& on)
{
    if (on)
        OnPowerOn();
    else
        OnPowerOff();
}

void FRArm::OnforceSetPower(const bool& on)
{
    SetPower(on ? 1.0f : 0.0f);
}

FR_NODE_BEGIN(FRArm, "Arm")
    FR_INTERFACE(Tiltable);
    FR_PROP(Enabled, FRBoolPVP, false, 2);
    FR_PROP(geometry, FRGeometryPVPTable, "", 2);
    FR_PROP(angle, FRFloatPVP, 0.9599311f, 2);
    FR_PROP(velocityMax, FRFloatPVP, 120.0f, 2);
    FR_PROP(accelerationUp, FRFloatPVP, 9000.0f, 2);
    FR_PROP(accelerationUpRandomness, FRFloatPVP, 0.1f, 2);
    FR_PROP(accelerationUpDelta, FRFloatPVP, 6000.0f, 2);
    FR_PROP(accelerationDown, FRFloatPVP, 150.0f, 2);
    FR_PROP(MomentOfInertiaInverse, FRFloatPVP, 6000.0f, 2);
    FR_PROP(MomentOfInertiaInverseRandomness, FRFloatPVP, 0.0f, 2);
    FR_PROP(moveUpOnTilt, FRBoolPVP, false, 2);
    FR_SLOT("PowerOn", OnPowerOn);
    FR_SLOT("PowerOff", OnPowerOff);
    FR_SLOT("setPower", OnsetPower);
    FR_SLOT("forceSetPower", OnforceSetPower);
    FR_SLOT("disableRandom", OndisableRandom);
    FR_SIGNAL(s_PowerOn__, "PowerOn__", "void");
    FR_SIGNAL(s_PowerOff__, "PowerOff__", "void");
FR_NODE_END()
