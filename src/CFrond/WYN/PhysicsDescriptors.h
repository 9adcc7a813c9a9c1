#pragma once
// The table's physics tuning as logic objects of its logic file.
//
// "MaterialPhysicsDescriptor" describes one surface material: restitution,
// friction, up to three collision sounds with their speed and volume range,
// a rolling sound with its seven rolling values, and the particle emitter a
// ball shows at impacts. "TablePyhicsDescriptor" (one per table) names the
// gravity node, the physics sub-step, the three iteration counts, the ball
// speed above which the controller vibrates, and nineteen material slots.
// The slots take the material ids 2 to 20 in their order, filled or not
// (Plastic 2, Rubber 3, ... SpecMat5 20); those are the material numbers of
// the collision shapes.
//
// TableFactoryInterface is the table host's second base: it holds the
// table's descriptor and scene, writes the descriptor's materials into the
// physics scene once per table load, and finds the table model's nodes for
// the logic objects. Table data never stops the program: a missing node is
// answered with null (the strict forms log one line).
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/WYN/Sound.h"
#include "base/purestring.h"

class Table;

namespace Qv {
namespace Fp {
class Transformable;
}
} // namespace Qv

class MaterialPhysicsDescriptor : public FRTarget {
    FR_NODE(MaterialPhysicsDescriptor, FRTarget);

    FRStr collisionParticleFxName;
    float collisionParticleThresholdVelocity = 0.0f;
    float RestitutionCoefficient = 0.15f;
    float StaticFriction = 0.12f;
    float KineticFriction = 0.1f;
    SampleBase* ContactSound_A = nullptr;
    SampleBase* ContactSound_B = nullptr;
    SampleBase* ContactSound_C = nullptr;
    float SfxMinVelocity = 0.05f;
    float SfxMaxVelocity = 2.0f;
    float SfxMinVolume = 0.05f;
    SampleBase* RollingSfx = nullptr;
    float RollingSfxVelocityDotNormalMax = 0.05f;
    float RollingSfxMinVelocity = 0.2f;
    float RollingSfxVolumeDelta = 1.0f;
    float RollingSfxMaxVolume = 0.6f;
    float RollingSfxPitchOffset = -0.4f;
    float RollingSfxPitchMultiplier = 0.8f;
    float RollingSfxContactNormalYMax = -0.5f;
    float RollingSfxDecayCounter = 100.0f;

    // The physics material id it was last applied as; -1 until then.
    int materialId = -1;
};

FR_OBJECT_PVP(FRObjectPVPMaterialPhysicsDescriptor, MaterialPhysicsDescriptor, "MaterialPhysicsDescriptor");

class TablePyhicsDescriptor : public FRTarget {
    FR_NODE(TablePyhicsDescriptor, FRTarget);

    enum { kSlotCount = 19, kFirstMaterialId = 2 };

    FRStr gravity;
    MaterialPhysicsDescriptor* Plastic = nullptr;
    MaterialPhysicsDescriptor* Rubber = nullptr;
    MaterialPhysicsDescriptor* Arms = nullptr;
    MaterialPhysicsDescriptor* Glass = nullptr;
    MaterialPhysicsDescriptor* Metal = nullptr;
    MaterialPhysicsDescriptor* BluntPlastic = nullptr;
    MaterialPhysicsDescriptor* BluntRubber = nullptr;
    MaterialPhysicsDescriptor* BluntMetal = nullptr;
    MaterialPhysicsDescriptor* Blunt = nullptr;
    MaterialPhysicsDescriptor* Wood = nullptr;
    MaterialPhysicsDescriptor* BluntWood = nullptr;
    MaterialPhysicsDescriptor* RampPlastic = nullptr;
    MaterialPhysicsDescriptor* RampMetal = nullptr;
    MaterialPhysicsDescriptor* SuperRubber = nullptr;
    MaterialPhysicsDescriptor* SpecMat1 = nullptr;
    MaterialPhysicsDescriptor* SpecMat2 = nullptr;
    MaterialPhysicsDescriptor* SpecMat3 = nullptr;
    MaterialPhysicsDescriptor* SpecMat4 = nullptr;
    MaterialPhysicsDescriptor* SpecMat5 = nullptr;
    float PhysicsSlice = 0.0012f;
    Qv::s64 NSnappingIterations = 3;
    Qv::s64 NBluntIterations = 3;
    Qv::s64 NSeparationIterations = 3;
    float BallCollisionNudgeLimit = 1.5f;

    // The material of slot i (0 to 18, id i + 2); null for an empty slot.
    MaterialPhysicsDescriptor* GetSlot(int i) const;
};

class TableFactoryInterface {
public:
    // The table model's node of that name; null (and one log line) when the
    // model has none.
    Qv::Fp::Transformable* GetTransformableByName(const Qv::PureString& name);
    Qv::Fp::Transformable* GetSpaceByName(const Qv::PureString& name) { return GetTransformableByName(name); }
    // The node, or null without a log line.
    Qv::Fp::Transformable* FindSpaceByName(const Qv::PureString& name);

    // Every material slot of the table descriptor into the physics scene:
    // the slots whose type is a material descriptor take the ids 2, 3, ...
    // in property order, an empty slot using up its id. Nothing without a
    // descriptor or a scene.
    void SetPhysicsParameters();
    // One material record of the physics scene from the descriptor (nothing
    // for a null descriptor or an id outside the scene's table).
    void SetPhysicsParameter(MaterialPhysicsDescriptor* descriptor, int id);

    TablePyhicsDescriptor* m_PhysicsDescriptor = nullptr;
    Table* m_Table = nullptr;
};
