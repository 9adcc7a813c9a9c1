// Lights: the records of model files, the animated parameters and copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memoryinputstream.h"
#include "base/typeinfo.h"
#include "render/light.h"
#include "scene/model.h"
#include "tools/modelwriter/modelwriter.h"

namespace {

using Qv::Fp::AmbientLight;
using Qv::Fp::DirectionalLight;

// The registry links its records at start-up; the tests run without the
// engine's start-up, so they link it themselves.
class RenderTestRegistryEnvironment : public ::testing::Environment {
public:
    // Google Test calls this before the first test and deletes the environment object itself, so
    // no test here links the registry or frees anything.
    void SetUp() override { Qv::TypeInfo::update(); }
};
::testing::Environment* const renderTestRegistry =
    ::testing::AddGlobalTestEnvironment(new RenderTestRegistryEnvironment);

// Writes the floats one after another with no count or names, so their order alone decides which
// field each one fills. An empty list gives an empty record. The node stands at height 5, which
// the copy test looks for again.
ModelTool::NodeDescription lightTestNode(Qv::u32 typeId, const char* name, const std::vector<float>& values)
{
    ModelTool::ByteWriter record;
    for (float v : values)
        record.f32_(v);
    ModelTool::NodeDescription node;
    node.typeId = typeId;
    node.named(name).translated(0, 5, 0);
    node.kindRecord = record.get();
    return node;
}

// Two lights below one root. The sun's thirteen floats are three colours of four channels, then
// the multiplier: 4 + 4 + 4 + 1. Nearly every channel differs from its neighbours, so swapped
// channels or colours show up in the checks.
std::vector<Qv::u8> lightTestModel()
{
    ModelTool::NodeDescription ambient;
    ambient.typeId = Qv::Fp::kTypeAmbientLight;
    ambient.named("ambient");
    ModelTool::ByteWriter value;
    // The ambient record is one packed integer instead of floats, so it cannot go through
    // lightTestNode. Its four bytes differ, which would reveal a changed byte order.
    value.u32_(0x11223344u);
    ambient.kindRecord = value.get();
    ModelTool::ModelDescription description;
    description.root.named("root");
    description.root.add(lightTestNode(Qv::Fp::kTypeDirectionalLight, "sun",
                                {0.1f, 0.2f, 0.3f, 0.4f, 1.0f, 0.9f, 0.8f, 0.7f, 0.5f, 0.6f, 0.7f, 0.25f, 2.5f}));
    description.root.add(ambient);
    return ModelTool::writeModel(description);
}

// The stream gets only a pointer and a size, so the caller's bytes must stay alive until the load
// returns.
void lightTestLoad(Qv::Fp::Model& model, const std::vector<Qv::u8>& bytes)
{
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    model.loadWithHeader("lights.qvm", stream, nullptr, nullptr);
}

void expectColour(const Qv::ColorRgba4f& c, float r, float g, float b, float a, const char* what)
{
    EXPECT_FLOAT_EQ(c.r, r) << what;
    EXPECT_FLOAT_EQ(c.g, g) << what;
    EXPECT_FLOAT_EQ(c.b, b) << what;
    EXPECT_FLOAT_EQ(c.a, a) << what;
}

TEST(LightTest, RecordsLoadAndChannelsChangeColourAndMultiplier)
{
    Qv::Fp::Model model;
    lightTestLoad(model, lightTestModel());
    // Casting the address gives null for a node of another kind, where casting the reference would
    // throw.
    auto* sun = dynamic_cast<DirectionalLight*>(&model.getSpaceByName("sun"));
    ASSERT_NE(sun, nullptr);
    // The record written above has no field for this: its thirteen floats are used up by the
    // colours and the multiplier.
    EXPECT_EQ(sun->m_on, 1);
    expectColour(sun->m_firstColor, 0.1f, 0.2f, 0.3f, 0.4f, "first");
    expectColour(sun->m_lightColor, 1.0f, 0.9f, 0.8f, 0.7f, "light");
    expectColour(sun->m_secondLightColor, 0.5f, 0.6f, 0.7f, 0.25f, "second");
    EXPECT_FLOAT_EQ(sun->m_multiplier, 2.5f);
    auto* ambient = dynamic_cast<AmbientLight*>(&model.getSpaceByName("ambient"));
    ASSERT_NE(ambient, nullptr);
    EXPECT_EQ(ambient->m_ambient, 0x11223344u);
    EXPECT_EQ(ambient->m_on, 1);

    // A colour channel changes both light colours alike; the first colour
    // and every alpha stay as loaded.
    sun->animatableSet(DirectionalLight::parameterColor, Qv::Point3_float(0.3f, 0.2f, 0.1f));
    expectColour(sun->m_lightColor, 0.3f, 0.2f, 0.1f, 0.7f, "light");
    expectColour(sun->m_secondLightColor, 0.3f, 0.2f, 0.1f, 0.25f, "second");
    expectColour(sun->m_firstColor, 0.1f, 0.2f, 0.3f, 0.4f, "first");
    // The colour's x was 0.3, so a colour that also reached the node's position would show here.
    EXPECT_FLOAT_EQ(sun->getMatrix().m[12], 0.0f);
    // A point on another parameter moves the node.
    sun->animatableSet(3, Qv::Point3_float(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(sun->getMatrix().m[13], 2.0f);
    // A float on 1040 changes only the multiplier; on 0 it moves along x.
    sun->animatableSet(DirectionalLight::parameterMultiplier, 0.75f);
    EXPECT_FLOAT_EQ(sun->m_multiplier, 0.75f);
    // The 1 is the x of the point set on parameter 3, so the multiplier's 0.75 has not moved the
    // node.
    EXPECT_FLOAT_EQ(sun->getMatrix().m[12], 1.0f);
    sun->animatableSet(0, 4.0f);
    EXPECT_FLOAT_EQ(sun->getMatrix().m[12], 4.0f);
    EXPECT_FLOAT_EQ(sun->m_multiplier, 0.75f);
}

TEST(LightTest, CopiedModelKeepsDirectionalLightsButNoAmbientLight)
{
    Qv::Fp::Model model;
    lightTestLoad(model, lightTestModel());
    Qv::Fp::Model copy;
    model.copyTo(copy, 1, false);
    auto* sun = dynamic_cast<DirectionalLight*>(&copy.getSpaceByName("sun"));
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->m_on, 1);
    expectColour(sun->m_secondLightColor, 0.5f, 0.6f, 0.7f, 0.25f, "second");
    EXPECT_FLOAT_EQ(sun->m_multiplier, 2.5f);
    EXPECT_FLOAT_EQ(sun->getMatrix().m[13], 5.0f);
    // The ambient light's copy is a plain transformable.
    Qv::Fp::Space& ambient = copy.getSpaceByName("ambient");
    // The cast goes to the common base, so it rules out a light of another kind as well as an
    // ambient one.
    EXPECT_EQ(dynamic_cast<Qv::Fp::Light*>(&ambient), nullptr);
    EXPECT_EQ(ambient.getTypeId(), Qv::Fp::kTypeTransformable);
}

TEST(LightDeathTest, PlainLightRecordStopsTheLoad)
{
    // In this style the child process starts the test program afresh and runs this test up to the
    // death statement, instead of going on from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ModelTool::ModelDescription description;
    description.root.named("root");
    description.root.add(lightTestNode(Qv::Fp::kTypeLight, "plain", {}));
    const std::vector<Qv::u8> bytes = ModelTool::writeModel(description);
    // The model is built inside the statement, so the half-loaded one exists only in the child
    // process.
    EXPECT_DEATH(
        {
            Qv::Fp::Model model;
            lightTestLoad(model, bytes);
        },
        "fatal stop: model file: a plain light");
}

} // namespace
