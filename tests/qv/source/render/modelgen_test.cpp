// modelgen: model files from text descriptions. The sample table's
// description loads with its materials, meshes, camera, light and the
// element nodes; each kind of mistake names its line; the command's exit
// statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memoryinputstream.h"
#include "render/effectmaterial.h"
#include "render/light.h"
#include "render/multistreamstaticmesh.h"
#include "scene/camera.h"
#include "scene/materialrepository.h"
#include "scene/model.h"
#include "scene/transformablekinds.h"
#include "support/testsupport.h"
#include "tools/modelwriter/modelgen.h"

namespace {

using Qv::u8;

class ModelGenTest : public ::testing::Test {
protected:
    void SetUp() override { Qv::TypeInfo::update(); }
    void TearDown() override
    {
        model.destroy();
        Qv::materialRepository.cleanup();
    }

    void load(const ModelTool::ModelDescription& d)
    {
        const std::vector<u8> bytes = ModelTool::writeModel(d);
        Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
        model.loadWithHeader("package.qvp|table.qvm", stream, nullptr, nullptr);
    }

    Qv::Fp::Model model;
};

TEST_F(ModelGenTest, TheSampleTableLoads)
{
    ModelTool::ModelDescription d;
    std::string problem;
    ASSERT_TRUE(ModelTool::describeModel(std::string(ZZ_SAMPLE_TABLE_DIR) + "/table_model.txt", d, problem))
        << problem;
    load(d);
    // The nodes the table's rules and the program look for.
    for (const char* name : {"flipperL", "flipperR", "drain", "laneWire", "rampHead", "rampTail", "ball1", "ball2",
                             "playfield"}) {
        Qv::Fp::Space* node = model.findSpaceByName(Qv::PureString(name));
        ASSERT_NE(node, nullptr) << name;
        auto* meshNode = dynamic_cast<Qv::Fp::Transformable_Mesh*>(node);
        ASSERT_NE(meshNode, nullptr) << name;
        EXPECT_EQ(meshNode->getMesh()->getTypeId(), Qv::Fp::kTypeMultiStreamStaticMesh) << name;
    }
    // The balls start where the table's configuration puts them.
    EXPECT_EQ(model.getSpaceByName("ball1").getWorldMatrix().getTranslation(), Qv::Point3_float(0.10f, 0.0135f, -0.45f));
    // The camera looks at its target.
    auto* camera = dynamic_cast<Qv::Fp::PerspectiveCamera*>(&model.getSpaceByName("camera"));
    ASSERT_NE(camera, nullptr);
    const Qv::Matrix_float& eye = camera->getWorldMatrix();
    const Qv::Point3_float target = model.getSpaceByName("cameraTarget").getWorldMatrix().getTranslation();
    const Qv::Vector3_float towards = (target - eye.getTranslation()) / (target - eye.getTranslation()).length();
    EXPECT_NEAR(-eye.m[8], towards.x, 1e-5f);
    EXPECT_NEAR(-eye.m[9], towards.y, 1e-5f);
    EXPECT_NEAR(-eye.m[10], towards.z, 1e-5f);
    EXPECT_NE(dynamic_cast<Qv::Fp::DirectionalLight*>(&model.getSpaceByName("sun")), nullptr);
    // Six effect materials, three of them with textures of the package.
    Qv::ModelMeta meta;
    model.getModelMeta(meta);
    EXPECT_EQ(meta.m_materials.getCount(), 6);
    EXPECT_EQ(model.getTextures().getCount(), 3);
    auto& playfield = static_cast<Qv::EffectMaterial&>(model.getMaterialByName("playfield"));
    EXPECT_EQ(playfield.m_techniques[0].m_name, Qv::PureString("LitTextured"));
    // The glow's restore pass and the blended techniques are marked.
    auto& glow = static_cast<Qv::EffectMaterial&>(model.getMaterialByName("glow"));
    EXPECT_EQ(glow.m_techniques[0].m_flags, 3u);
    EXPECT_EQ(static_cast<Qv::EffectMaterial&>(model.getMaterialByName("arrow")).sceneRenderPriority(), 5);
    // The model's bounds hold the cabinet.
    EXPECT_NEAR(model.getBoundingBox().halfExtents.x, 0.28f, 1e-5f);
}

TEST_F(ModelGenTest, NodesMeshesAndParameters)
{
    const std::string text =
        "material red ../effects/lit.fx priority 2\n"
        "param lightDirection direction sun\n"
        "param lightColor lightcolour sun\n"
        "param ambientColor float3 0.1 0.2 0.3\n"
        "param specularPower float 4\n"
        "light sun 1 1 1 multiplier 2 rotate 90 0 0\n"
        "node holder at 1 0 0\n"
        "box crate red 2 4 6 parent holder at 0 1 0 scale 2 1 1\n"
        "sphere ball red 0.5 segments 8 colour 1 0 0 1\n"
        "quad floor red 2 2 uv 4 4\n"
        "rectangle touch 2 1 hidden\n"
        "shape-sphere bumper 0.25\n"
        "shape-box post 1 2 3\n"
        "shape-capsule pin 1 2\n";
    ModelTool::ModelDescription d;
    std::string problem;
    ASSERT_TRUE(ModelTool::describeModelText(text, ZZ_SAMPLE_TABLE_DIR, d, problem)) << problem;
    load(d);
    auto& crate = static_cast<Qv::Fp::Transformable_Mesh&>(model.getSpaceByName("crate"));
    EXPECT_EQ(crate.getParent(), &model.getSpaceByName("holder"));
    EXPECT_EQ(crate.getWorldMatrix().getTranslation(), Qv::Point3_float(1, 1, 0));
    Qv::Aabb_float box;
    static_cast<Qv::MultiStreamStaticMesh&>(*crate.getMesh()).calculateAabb(box);
    EXPECT_EQ(box.getHalfExtents(), Qv::Vector3_float(1, 2, 3));
    EXPECT_EQ(crate.getMesh()->nSurfaces(), 1);
    // 24 vertices, 36 indices, one node over them.
    const Qv::MultiStreamGeometry& g = *static_cast<Qv::MultiStreamStaticMesh&>(*crate.getMesh()).m_surfaces[0].m_geometry;
    EXPECT_EQ(g.m_vertexCount, 24);
    EXPECT_EQ(g.m_indexCount, 36);
    EXPECT_EQ(g.m_nodeCount, 1);
    Qv::BoundingSphere_float sphere;
    static_cast<Qv::MultiStreamStaticMesh&>(*static_cast<Qv::Fp::Transformable_Mesh&>(model.getSpaceByName("ball"))
                                                 .getMesh())
        .getBoundingSphere(sphere);
    EXPECT_NEAR(sphere.radius, 0.5f, 1e-5f);
    auto& touch = static_cast<Qv::Fp::Transformable_MaxRectangle&>(model.getSpaceByName("touch"));
    EXPECT_EQ(touch.m_extentX, 2.0f);
    EXPECT_EQ(touch.m_extentY, 1.0f);
    EXPECT_FALSE(touch.getVisible());
    EXPECT_EQ(static_cast<Qv::Fp::Transformable_Sphere&>(model.getSpaceByName("bumper")).m_radius, 0.25f);
    EXPECT_EQ(static_cast<Qv::Fp::Transformable_MaxBox&>(model.getSpaceByName("post")).m_dimensions[2], 3.0f);
    EXPECT_EQ(static_cast<Qv::Fp::Transformable_MaxCapsule&>(model.getSpaceByName("pin")).m_dimensions[1], 2.0f);
    // The light shines along its z axis, here turned to -y.
    const Qv::Matrix_float& sun = model.getSpaceByName("sun").getWorldMatrix();
    EXPECT_NEAR(sun.m[9], -1.0f, 1e-6f);
    auto& red = static_cast<Qv::EffectMaterial&>(model.getMaterialByName("red"));
    EXPECT_EQ(red.getPriority(), 2);
    const Qv::s32 light = red.getParameterIndexByName("lightColor");
    EXPECT_EQ(red.m_parameters[light].space(), &model.getSpaceByName("sun"));
    const Qv::s32 ambient = red.getParameterIndexByName("ambientColor");
    EXPECT_FLOAT_EQ(red.m_parameters[ambient].floatAt(2), 0.3f);
}

TEST(ModelGenTextTest, MistakesNameTheirLine)
{
    Qv::TypeInfo::update();
    zztest::TempDir dir;
    ASSERT_TRUE(zztest::writeFile(dir.file("broken.fx"), "technique T { pass P { QvBlend = sideways; } }\n"));
    ASSERT_TRUE(zztest::writeFile(dir.file("plain.fx"), "technique T { pass P { QvBlend = none; } }\n"));
    const struct {
        std::string text;
        std::string problem;
    } cases[] = {
        {"cube a\n", "1: unknown item 'cube'"},
        {"\n# fine\nparam x float 1\n", "3: param before any material"},
        {"material m plain.fx\nparam x float4 1 2\n", "2: float4 needs 4 numbers"},
        {"material m plain.fx\nparam x sideways 1\n", "2: unknown parameter kind 'sideways'"},
        {"box a nothing 1 1 1\n", "1: material nothing is not described"},
        {"node a\nnode a\n", "2: node a is named twice"},
        {"node a parent b\nnode b\n", "1: parent b is not a node named before"},
        {"node a lookat b\n", "1: lookat b is not another node"},
        {"material m plain.fx\nparam c lightcolour a\nnode a\n", "2: lightcolour needs a light, and a is a node"},
        {"material m plain.fx\nparam c direction nowhere\n", "2: node nowhere is not described"},
        {"material m missing.fx\n", "1: cannot read the effect source"},
        {"material m broken.fx\n", "1: the effect source " + dir.file("broken.fx") + " does not compile"},
        {"material m plain.fx technique Other\n", "1: the effect source " + dir.file("plain.fx") +
                                                       " has no technique Other"},
        {"material m plain.fx\nmaterial m plain.fx\n", "2: material m is named twice"},
        {"node a spin 1\n", "1: unknown option 'spin' for a node"},
        {"material m plain.fx\nbox a m 1 1\n", "2: box needs 3 numbers"},
        {"material m plain.fx\nbox a m 1 0 1\n", "2: box sizes must be above 0"},
        {"material m plain.fx\nsphere a m 1 segments 2\n", "2: segments needs a whole number from 3 to 64"},
        {"material m plain.fx\nquad a m 1 1 colour 2 0 0 1\n", "2: colour needs four numbers from 0 to 1"},
        {"camera c 190 1 0.1 10\n", "1: camera field of view must lie between 0 and 180 degrees"},
        {"camera c 60 1 1 0.5\n", "1: camera needs 0 < near < far"},
        {"light l 1 1\n", "1: light needs 3 numbers"},
    };
    for (const auto& c : cases) {
        ModelTool::ModelDescription d;
        std::string problem;
        EXPECT_FALSE(ModelTool::describeModelText(c.text, dir.path(), d, problem)) << c.text;
        EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem) << c.text;
    }
}

TEST(ModelGenTextTest, CommandLine)
{
    Qv::TypeInfo::update();
    zztest::TempDir dir;
    auto run = [](std::vector<std::string> args, std::string& err) {
        std::vector<char*> argv;
        args.insert(args.begin(), "modelgen");
        for (std::string& a : args)
            argv.push_back(a.data());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = ModelTool::modelGenMain(int(argv.size()), argv.data());
        testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return status;
    };
    std::string err;
    EXPECT_EQ(run({"--help"}, err), 0);
    EXPECT_EQ(run({}, err), 2);
    EXPECT_EQ(run({"--fast", "a", "b"}, err), 2);
    EXPECT_NE(err.find("unknown option '--fast'"), std::string::npos) << err;
    EXPECT_EQ(run({dir.file("missing.txt"), dir.file("out.qvm")}, err), 1);
    ASSERT_TRUE(zztest::writeFile(dir.file("bad.txt"), "node a\nnode a\n"));
    EXPECT_EQ(run({dir.file("bad.txt"), dir.file("out.qvm")}, err), 1);
    EXPECT_NE(err.find(dir.file("bad.txt") + ":2: node a is named twice"), std::string::npos) << err;
    ASSERT_TRUE(zztest::writeFile(dir.file("good.txt"), "node a at 1 2 3\n"));
    EXPECT_EQ(run({dir.file("good.txt"), dir.file("out.qvm")}, err), 0) << err;
    EXPECT_FALSE(zztest::readFile(dir.file("out.qvm")).empty());
    EXPECT_EQ(run({dir.file("good.txt"), dir.file("no/such/folder/out.qvm")}, err), 1);
    EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
}

} // namespace
