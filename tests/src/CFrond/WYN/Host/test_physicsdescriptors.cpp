// The table's physics descriptors reaching the physics scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/WYN/PhysicsDescriptors.h"
#include "table.h"
#include "support/logic/logicengine.h"
#include "support/logic/logictext.h"

namespace {

// Applies a descriptor to a bare table without a host or a model. The logic must define the table
// descriptor under the id "t", since the constructor looks it up by that name. The factory points
// into this same object, so it must not be copied or moved.
struct DescriptorTable {
    zztest::TestLogicEngine engine{13, 2};
    Table table{nullptr};
    TableFactoryInterface factory;

    explicit DescriptorTable(const std::vector<std::string>& lines)
    {
        EXPECT_TRUE(zztest::loadLogic(engine, lines));
        // Both pointers must be set before SetPhysicsParameters, which carries the descriptor's
        // values into the table's physics scene.
        factory.m_Table = &table;
        factory.m_PhysicsDescriptor = static_cast<TablePyhicsDescriptor*>(engine.node("t"));
        factory.SetPhysicsParameters();
    }
    Physics::MaterialProperties& material(int id) { return table.m_physicsScene.m_materials[id]; }
};

} // namespace

TEST(PhysicsDescriptors, OnlyRubberTakesId3AndId2KeepsTheDefaults)
{
    // A fresh properties object supplies the expected defaults, so the test need not repeat their
    // numbers.
    const Physics::MaterialProperties defaults;
    DescriptorTable t({"m = MaterialPhysicsDescriptor('Rubbery')", "m.RestitutionCoefficient = 0.7",
                       "m.StaticFriction = 0.3", "m.KineticFriction = 0.2", "t = TablePyhicsDescriptor('Table')",
                       "t.Rubber = m"});
    auto* m = static_cast<MaterialPhysicsDescriptor*>(t.engine.node("m"));
    // The slot decides the id, which is written back into the descriptor: Rubber gives 3. The
    // neighbouring material 2 must stay untouched.
    EXPECT_EQ(m->materialId, 3);
    EXPECT_FLOAT_EQ(t.material(3).restitution, 0.7f);
    EXPECT_FLOAT_EQ(t.material(3).staticFriction, 0.3f);
    EXPECT_FLOAT_EQ(t.material(3).kineticFriction, 0.2f);
    EXPECT_EQ(t.material(2).restitution, defaults.restitution);
    // No contact sounds: the sound speeds and volume stay the scene's.
    EXPECT_EQ(t.material(3).contactSoundCount, 0);
    EXPECT_EQ(t.material(3).soundMinimumSpeed, defaults.soundMinimumSpeed);
    EXPECT_EQ(t.material(3).soundMaximumSpeed, defaults.soundMaximumSpeed);
    EXPECT_EQ(t.material(3).rollingSound, defaults.rollingSound);
}

TEST(PhysicsDescriptors, SoundsSpeedsAndTheRollingDecay)
{
    struct Case {
        const char* decay;
        int holdCount;
    };
    // The counter is rounded to the nearest whole number, with halves going up: 2.4 gives 2 and
    // 2.5 gives 3. A negative value ends at 0, so -0.7 does not become -1.
    for (const Case& c : {Case{"2.4", 2}, Case{"2.5", 3}, Case{"-0.7", 0}}) {
        DescriptorTable t({"a = SampleBase('A')", "c = SampleBase('C')", "r = SampleBase('R')",
                           "m = MaterialPhysicsDescriptor('M')", "m.ContactSound_A = a", "m.ContactSound_C = c",
                           "m.SfxMinVelocity = 0.5", "m.SfxMaxVelocity = 0.5", "m.SfxMinVolume = 0.25",
                           "m.RollingSfx = r", std::string("m.RollingSfxDecayCounter = ") + c.decay,
                           "t = TablePyhicsDescriptor('Table')", "t.Metal = m"});
        Physics::MaterialProperties& metal = t.material(6);
        EXPECT_EQ(metal.rollingHoldCount, c.holdCount) << c.decay;
        // The sounds sit in slots A and C, and the count is the number of sounds set, not the
        // highest slot used.
        EXPECT_EQ(metal.contactSoundCount, 2);
        // Equal speeds: no volume slope rather than a division by zero.
        EXPECT_EQ(metal.soundVolumeSlope, 0.0f);
        EXPECT_FLOAT_EQ(metal.soundMinimumSpeed, 0.5f);
        EXPECT_FLOAT_EQ(metal.soundMinimumVolume, 0.25f);
        // No logic line sets these two, so they are the descriptor's own defaults reaching the
        // scene.
        EXPECT_FLOAT_EQ(metal.rollingPitchOffset, -0.4f);
        EXPECT_FLOAT_EQ(metal.rollingMaximumNormalY, -0.5f);
    }
}

TEST(PhysicsDescriptors, OneDescriptorInTwoSlotsEndsWithTheLaterId)
{
    DescriptorTable t({"m = MaterialPhysicsDescriptor('Shared')", "m.KineticFriction = 0.4",
                       "t = TablePyhicsDescriptor('Table')", "t.Plastic = m", "t.SpecMat5 = m"});
    // The descriptor has a single id field, so the later slot overwrites the 2 from Plastic with
    // 20. The friction of 0.4 was copied into both materials.
    EXPECT_EQ(static_cast<MaterialPhysicsDescriptor*>(t.engine.node("m"))->materialId, 20);
    EXPECT_FLOAT_EQ(t.material(2).kineticFriction, 0.4f);
    EXPECT_FLOAT_EQ(t.material(20).kineticFriction, 0.4f);
}

TEST(PhysicsDescriptors, TableValuesAndTheirDefaults)
{
    // The number is 2^32 + 1, which would shrink to 1 if the field or the parser held only 32
    // bits.
    DescriptorTable t({"t = TablePyhicsDescriptor('Table')", "t.NSnappingIterations = 4294967297"});
    auto* d = static_cast<TablePyhicsDescriptor*>(t.engine.node("t"));
    EXPECT_EQ(d->NSnappingIterations, 4294967297LL);
    EXPECT_EQ(d->NBluntIterations, 3);
    EXPECT_FLOAT_EQ(d->PhysicsSlice, 0.0012f);
    EXPECT_FLOAT_EQ(d->BallCollisionNudgeLimit, 1.5f);
    EXPECT_EQ(d->GetSlot(1), nullptr);
    // Without a model every node lookup answers null.
    EXPECT_EQ(t.factory.FindSpaceByName("camera"), nullptr);
    EXPECT_EQ(t.factory.GetTransformableByName("camera"), nullptr);
}

TEST(PhysicsDescriptors, ASlotOfAnotherClassIsRefused)
{
    // Loading still succeeds, as the constructor checks; the sound is dropped and the slot stays
    // null.
    DescriptorTable t({"s = SampleBase('Sound')", "t = TablePyhicsDescriptor('Table')", "t.Glass = s"});
    EXPECT_EQ(static_cast<TablePyhicsDescriptor*>(t.engine.node("t"))->Glass, nullptr);
}
