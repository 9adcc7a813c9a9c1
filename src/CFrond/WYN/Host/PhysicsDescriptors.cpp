/*
 * Carries the material settings made in the table's data over to the physics scene, and finds
 * nodes of the table model by name. SetPhysicsParameters walks the properties of the table's
 * descriptor and gives each material slot the next id. SetPhysicsParameter then copies that slot's
 * friction, bounce and sounds into the scene record with this id. The defaults registered at the
 * end apply to whatever the data leaves unset.
 */
#include "CFrond/WYN/PhysicsDescriptors.h"

#include <cmath>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/ElementHost.h"
#include "Physics/scene.h"
#include "table.h"
#include "base/format.h"

// The slots stand in the same order as the properties registered below, which is also the order in
// which ids are given out. Null means either an index out of range or a slot left empty.
MaterialPhysicsDescriptor* TablePyhicsDescriptor::GetSlot(int i) const
{
    MaterialPhysicsDescriptor* const all[kSlotCount] = {Plastic, Rubber, Arms, Glass, Metal, BluntPlastic, BluntRubber, BluntMetal, Blunt, Wood, BluntWood, RampPlastic, RampMetal, SuperRubber, SpecMat1, SpecMat2, SpecMat3, SpecMat4, SpecMat5};
    return i >= 0 && i < kSlotCount ? all[i] : nullptr;
}

// The quiet lookup, for nodes that may be absent; GetTransformableByName logs a warning for a
// missing node but returns null all the same.
Qv::Fp::Transformable* TableFactoryInterface::FindSpaceByName(const Qv::PureString& name)
{
    return m_Table ? m_Table->FindTransformable(name) : nullptr;
}

Qv::Fp::Transformable* TableFactoryInterface::GetTransformableByName(const Qv::PureString& name)
{
    Qv::Fp::Transformable* node = FindSpaceByName(name);
    if (!node && log_wyn.isLogging(Qv::LogWarning))
        log_wyn.log_(Qv::LogWarning, "the table model has no node \"%n\"", name);
    return node;
}

void TableFactoryInterface::SetPhysicsParameters()
{
    if (!m_PhysicsDescriptor || !m_Table)
        return;
    FRTargetDesc* desc = m_PhysicsDescriptor->GetDesc();
    int id = TablePyhicsDescriptor::kFirstMaterialId;
    for (int i = 0; i < desc->GetPropertyCount(); ++i) {
        FRPropertyDesc& property = m_PhysicsDescriptor->GetProperty(static_cast<unsigned>(i));
        // Materials are recognised by their type text, so gravity and the solver settings are
        // passed over without using up an id.
        if (!(property.m_TypeText.View() == Qv::PureString("MaterialPhysicsDescriptor")))
            continue;
        void* value = property.m_Getter._Call(m_PhysicsDescriptor);
        // The getter gives the address of the descriptor's pointer field, not the pointer itself,
        // hence the double indirection.
        SetPhysicsParameter(value ? *static_cast<MaterialPhysicsDescriptor**>(value) : nullptr, id);
        // An empty slot uses up its id too, so the ids of later materials do not depend on which
        // slots are filled: Plastic gets the first id and Rubber the next, even if Plastic is
        // null.
        ++id;
    }
}

void TableFactoryInterface::SetPhysicsParameter(MaterialPhysicsDescriptor* d, int id)
{
    // An empty slot leaves the scene's record as it was, and an id outside the material table is
    // not written.
    if (!d || !m_Table || id < 0 || id >= Physics::materialCount)
        return;
    // A descriptor used in several slots fills each of their records but remembers only the last
    // id.
    d->materialId = id;
    Physics::MaterialProperties& m = m_Table->m_physicsScene.m_materials[id];
    m.restitution = d->RestitutionCoefficient;
    m.staticFriction = d->StaticFriction;
    m.kineticFriction = d->KineticFriction;
    SampleBase* contacts[3] = {d->ContactSound_A, d->ContactSound_B, d->ContactSound_C};
    bool anyContact = false;
    for (SampleBase* sound : contacts) {
        if (!sound)
            continue;
        // Set before the room check, so the speed and volume values below are written even if the
        // sound list is already full.
        anyContact = true;
        // A record holds sixteen sounds; a fresh scene gets at most three
        // from one descriptor, a reused one no more than fit.
        if (m.contactSoundCount < static_cast<int>(sizeof(m.contactSounds) / sizeof(m.contactSounds[0])))
            m.contactSounds[m.contactSoundCount++] = sound->sfx;
    }
    if (anyContact) {
        m.soundMinimumSpeed = d->SfxMinVelocity;
        m.soundMaximumSpeed = d->SfxMaxVelocity;
        const float span = d->SfxMaxVelocity - d->SfxMinVelocity;
        // The slope spreads the speed range over 0 to 1: the defaults 0.05 and 2.0 give a span of
        // 1.95 and a slope of about 0.51. Equal speeds give 0 instead of a division by zero.
        m.soundVolumeSlope = std::fabs(span) <= 1e-10f ? 0.0f : 1.0f / span;
        m.soundMinimumVolume = d->SfxMinVolume;
    }
    // Without a rolling sound the record's rolling values stay untouched.
    if (d->RollingSfx) {
        m.rollingSound = d->RollingSfx->sfx;
        m.rollingMaximumNormalSpeed = d->RollingSfxVelocityDotNormalMax;
        m.rollingMinimumSpeed = d->RollingSfxMinVelocity;
        m.rollingVolumeSlope = d->RollingSfxVolumeDelta;
        m.rollingMaximumVolume = d->RollingSfxMaxVolume;
        m.rollingPitchOffset = d->RollingSfxPitchOffset;
        m.rollingPitchSlope = d->RollingSfxPitchMultiplier;
        m.rollingMaximumNormalY = d->RollingSfxContactNormalYMax;
        // Adding a half before the cut rounds to the nearest whole count: 99.6 becomes 100, where
        // a plain cast would give 99.
        m.rollingHoldCount = static_cast<int>(d->RollingSfxDecayCounter + 0.5f);
    }
}

FR_NODE_BEGIN(MaterialPhysicsDescriptor, "MaterialPhysicsDescriptor")
    FR_PROP(collisionParticleFxName, FRStringPVP, "", 0);
    FR_PROP(collisionParticleThresholdVelocity, FRFloatPVP, 0.0f, 0);
    // Bounce and friction are copied whenever a descriptor is present, so these defaults reach the
    // scene even if the data names no sounds.
    FR_PROP(RestitutionCoefficient, FRFloatPVP, 0.15f, 0);
    FR_PROP(StaticFriction, FRFloatPVP, 0.12f, 0);
    FR_PROP(KineticFriction, FRFloatPVP, 0.1f, 0);
    FR_PROP(ContactSound_A, FRObjectPVPSampleBase, nullptr, 0);
    FR_PROP(ContactSound_B, FRObjectPVPSampleBase, nullptr, 0);
    FR_PROP(ContactSound_C, FRObjectPVPSampleBase, nullptr, 0);
    FR_PROP(SfxMinVelocity, FRFloatPVP, 0.05f, 0);
    FR_PROP(SfxMaxVelocity, FRFloatPVP, 2.0f, 0);
    FR_PROP(SfxMinVolume, FRFloatPVP, 0.05f, 0);
    FR_PROP(RollingSfx, FRObjectPVPSampleBase, nullptr, 0);
    FR_PROP(RollingSfxVelocityDotNormalMax, FRFloatPVP, 0.05f, 0);
    FR_PROP(RollingSfxMinVelocity, FRFloatPVP, 0.2f, 0);
    FR_PROP(RollingSfxVolumeDelta, FRFloatPVP, 1.0f, 0);
    FR_PROP(RollingSfxMaxVolume, FRFloatPVP, 0.6f, 0);
    FR_PROP(RollingSfxPitchOffset, FRFloatPVP, -0.4f, 0);
    FR_PROP(RollingSfxPitchMultiplier, FRFloatPVP, 0.8f, 0);
    FR_PROP(RollingSfxContactNormalYMax, FRFloatPVP, -0.5f, 0);
    FR_PROP(RollingSfxDecayCounter, FRFloatPVP, 100.0f, 0);
FR_NODE_END()

FR_NODE_BEGIN(TablePyhicsDescriptor, "TablePyhicsDescriptor")
    FR_PROP(gravity, FRStringPVP, "", 0);
    // The order of the material properties from here to SpecMat5 decides their ids. Moving one or
    // inserting another between them shifts the ids after it, and GetSlot has to follow.
    FR_PROP(Plastic, FRObjectPVPMaterialPhysicsDescriptor, nullptr, 0);
    FR_PROP(Rubber, FRObjectPVPMaterialPhysicsDescriptor, nullptr, 0);
    FR_PROP(Arms, FRObjectPVPMaterialPhysicsDescriptor, nullptr, 0);
    FR_PROP(Glass, FRObjectPVPMaterialPhysicsDescriptor, nullptr, 0);
    FR_PROP(Metal, FRObjectPVPMaterialPhysicsDescriptor, nullptr, 0);
    FR_PROP(BluntPlastic, FRObjectPVPMaterialPhysicsDescriptor, nullptr, 0);
    FR_PROP(BluntRubber, FRObjectPVPMaterialPhysicsDescriptor, nullptr, 0);
    FR_PROP(BluntMetal, FRObjectPVPMaterialPhysicsDescriptor, nullptr, 0);
    FR_PROP(Blunt, FRObjectPVPMaterialPhysicsDescriptor, nullptr, 0);
    FR_PROP(Wood, FRObjectPVPMaterialPhysicsDescriptor, nullptr, 0);
    FR_PROP(BluntWood, FRObjectPVPMaterialPhysicsDescriptor, nullptr, 0);
    FR_PROP(RampPlastic, FRObjectPVPMaterialPhysicsDescriptor, nullptr, 0);
    FR_PROP(RampMetal, FRObjectPVPMaterialPhysicsDescriptor, nullptr, 0);
    FR_PROP(SuperRubber, FRObjectPVPMaterialPhysicsDescriptor, nullptr, 0);
    FR_PROP(SpecMat1, FRObjectPVPMaterialPhysicsDescriptor, nullptr, 0);
    FR_PROP(SpecMat2, FRObjectPVPMaterialPhysicsDescriptor, nullptr, 0);
    FR_PROP(SpecMat3, FRObjectPVPMaterialPhysicsDescriptor, nullptr, 0);
    FR_PROP(SpecMat4, FRObjectPVPMaterialPhysicsDescriptor, nullptr, 0);
    FR_PROP(SpecMat5, FRObjectPVPMaterialPhysicsDescriptor, nullptr, 0);
    // From here on the properties are plain numbers and take no material id.
    FR_PROP(PhysicsSlice, FRFloatPVP, 0.0012f, 0);
    FR_PROP(NSnappingIterations, FRInt64PVP, Qv::s64(3), 0);
    FR_PROP(NBluntIterations, FRInt64PVP, Qv::s64(3), 0);
    FR_PROP(NSeparationIterations, FRInt64PVP, Qv::s64(3), 0);
    FR_PROP(BallCollisionNudgeLimit, FRFloatPVP, 1.5f, 0);
FR_NODE_END()
