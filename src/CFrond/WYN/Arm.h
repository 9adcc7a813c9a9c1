#pragma once
// FRArm ("Arm"): the logic object of one flipper.
//
// When the geometry is built it makes the flipper's body (Arm, the physics
// flipper), has the table place it at the model node named by "geometry" and
// copies the motion properties into it; later changes of those properties
// reach the body only when the geometry is built again. From then on the
// logic switches the coil with "PowerOn", "PowerOff", "setPower" and
// "forceSetPower"; the stroke itself is the body's, in the physics steps.
//
// Power commands are obeyed while "Enabled" (forced true by Initialize, false
// while the table is tilted); a command that changes the power fires
// "PowerOn__" or "PowerOff__" before it is applied. "forceSetPower" ignores
// Enabled and fires nothing. A flipper whose model node is missing has no
// body: it still keeps its power and fires its signals.
#include "CFrond/Common/FRTarget.h"
#include "CFrond/WYN/Tiltable.h"

class Arm;

class FRArm : public FRTarget, public Tiltable {
    FR_NODE(FRArm, FRTarget);

    FRArm() = default;
    ~FRArm() override;

    void InitializeGeometry() override;
    void DestroyGeometry() override;
    // Enabled becomes true, whatever the logic file gave.
    void Initialize() override;
    // The power follows the coil of the body's restored physics state (the
    // power itself is not part of the saved graph).
    bool PostLoad() override;
    // TiltEnable.
    void Reset() override;

    // Stores the power (0 or 1) and switches the body's coil on above 0.5,
    // which also starts an up stroke; no signal, no test of Enabled.
    virtual void SetPower(float power);
    // Enabled, power 0.
    void TiltEnable() override;
    // Disabled; power 1 with moveUpOnTilt, else 0.
    void TiltDisable() override;

    // Slots.
    void OnPowerOn();
    void OnPowerOff();
    void OnsetPower(const bool& on);
    void OnforceSetPower(const bool& on);
    void OndisableRandom(const bool& unused) {}

    float GetPower() const { return power; }
    Arm* GetBody() const { return body; }

    static inline int s_PowerOn__ = -1;
    static inline int s_PowerOff__ = -1;

    // Properties, in their order.
    bool Enabled = false;
    FRStr geometry;
    float angle = 0.9599311f;
    float velocityMax = 120.0f;
    float accelerationUp = 9000.0f;
    float accelerationUpRandomness = 0.1f;
    float accelerationUpDelta = 6000.0f;
    float accelerationDown = 150.0f;
    float MomentOfInertiaInverse = 6000.0f;
    float MomentOfInertiaInverseRandomness = 0.0f;
    bool moveUpOnTilt = false;

private:
    Arm* body = nullptr;
    float power = 0.0f;
};
