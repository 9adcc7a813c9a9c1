#pragma once
// The logic balls ("Ball") and the base of the objects that take part in the
// player's arcade effects ("ArcadeFX").
//
// A logic ball owns one physics ball, created once every lower index has its
// own (so ball i always has physics mask bit 1 << i), keeps the physics
// ball's parameters, capture, physics switch and damping in step with the
// logic, and drives its collision sparks from the arcade-effect flags.
//
// Table data never stops the table: a ball whose index is 32 or more, or
// that sits above a gap in the numbering, gets no physics ball (one log
// line) and its slots do nothing; a shadow node or a spark emitter the
// models lack is left out with one log line.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "base/fixedarrays.h"
#include "base/matrix.h"
#include "base/qvtypes.h"

#include <climits>

namespace Physics {
class Ball;
}
class FRTable;
class MaterialPhysicsDescriptor;
class SlowBox;
class StickBarrier;

// The ball model's node (a geometry selector over the ball model file).
class FRGeometryPVPBall : public FRStringPVP {
public:
    FR_PVP_OVERLOADS(FRStringPVP);

    FRStr GetDefinition(int unused) override;
};

// "ArcadeFX": the host hands every such object the effect flags (bit 0
// collision sparks, bit 1 vapour trails, bit 2 score pop-ups).
class ArcadeFX : public FRTarget {
    FR_NODE(ArcadeFX, FRTarget);

    // Every class that takes part overrides it; a plain "ArcadeFX" object of
    // a logic file only logs.
    virtual void SetArcadeFXs(unsigned int flags);
};

// "Ball".
class FRBall : public ArcadeFX {
    FR_NODE(FRBall, ArcadeFX);

    static constexpr Qv::s64 kUnsetIndex = LLONG_MIN;

    ~FRBall() override;

    // The ball model's pool is loaded with the table.
    void AddToLoadRepository() override;
    // Takes a slot of the host's ball array and joins the registration list.
    void InitializeGeometry() override;
    void DestroyGeometry() override;
    // The in-play ball mask from Captured.
    void Initialize() override;
    void PostInitialize() override;
    void Reset() override;
    void PreSave() override;
    bool PostLoad() override;
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    void SetArcadeFXs(unsigned int flags) override;

    // Creates the physics ball and joins it to the table scene (in index
    // order, through the registration list).
    void RegisterBall();
    // The only way the captured state changes.
    void BallCaptured(bool captured);
    // Teleports the ball to the world matrix (velocities are kept).
    void SetMatrix(const Qv::Matrix_float& m);
    Qv::s64 Getindex() const { return index; }
    // The speed of the physics ball (m/s); 0 without one.
    float GetSpeed() const;

    // Slots.
    void OngetIndex();
    void Onphysics(const bool& on);
    void Onwpeffects(const bool& on);
    void OngetMass();
    void OnsetMass(const float& kilograms);
    void OnsetGravityMultiplier(const float& factor);

    // The defaults of "Mass" (grams) and "Radius" (metres).
    static constexpr float kDefaultMass = 120.0f;
    static constexpr float kDefaultRadius = 0.0135f;

    // Properties, in their order.
    bool Captured = false;
    bool ActiveSave = true;
    bool DefaultWPEffects = true;
    Qv::s64 index = kUnsetIndex;
    Qv::s64 ballMaterialID = 0;
    float defaultRestitutionCoefficient = 1.0f;
    float gravityMultiplier = 1.0f;
    SlowBox* defaultSlow = nullptr;
    FRStr Geometry;
    FRStr defaultShadowLevel;
    bool defaultPhysics = true;
    float Mass = kDefaultMass;
    float Radius = kDefaultRadius;

    StickBarrier* stickBarrier = nullptr;
    Physics::Ball* physicsBall = nullptr;
    float resolvedShadowLevel = 0.0f;
    bool hasShadowLevel = false;
    bool sparksFound = false;
    // The material descriptors whose sparks this ball emits.
    Qv::DynamicArray<MaterialPhysicsDescriptor*> sparkDescriptors;

    static inline int s_Index = -1;
    static inline int s_mass = -1;
    static inline int s_BallContact = -1;

private:
    FRTable* Host() const;
    // Bit index of the host's in-play ball mask: set while not captured.
    void UpdateInPlayBit();
    void FindSparks();
    // "Mass" and "Radius" the physics can divide by: any other keeps its
    // default, with one log line.
    void KeepUsablePhysics();
};

FR_OBJECT_PVP(FRObjectPVPFRBall, FRBall, "Ball");
