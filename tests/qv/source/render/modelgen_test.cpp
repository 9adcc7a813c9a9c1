// modelgen: model files from text descriptions. The sample table's
// description loads with its materials, meshes, camera, light and the
// element nodes; each kind of mistake names its line; the command's exit
// statuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/memoryinputstream.h"
#include "render/effectelement.h"
#include "render/effectmaterial.h"
#include "render/light.h"
#include "render/multistreamskeletalmesh.h"
#include "render/multistreamstaticmesh.h"
#include "scene/camera.h"
#include "scene/forcefield.h"
#include "scene/particleshape.h"
#include "scene/materialrepository.h"
#include "scene/model.h"
#include "scene/skeleton.h"
#include "scene/transformablekinds.h"
#include "support/testsupport.h"
#include "tools/modelwriter/modelgen.h"

namespace {

using Qv::u8;

class ModelGenTest : public ::testing::Test {
protected:
    void SetUp() override { Qv::TypeInfo::update(); }
    // The model is a member and would otherwise live until after this function. Destroying it here
    // lets it go before the shared material repository is emptied, and the next test starts
    // without this one's materials.
    void TearDown() override
    {
        model.destroy();
        Qv::materialRepository.cleanup();
    }

    // Sends the description through the file format: it is written to bytes and read back by the
    // ordinary loader, so the tests check the writer and the loader together. The bytes must
    // outlive the stream, which only points at them.
    void load(const ModelTool::ModelDescription& d)
    {
        const std::vector<u8> bytes = ModelTool::writeModel(d);
        Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
        model.loadWithHeader("package.qvp|table.qvm", stream, nullptr, nullptr);
    }

    // Google Test makes a new fixture for each test, so every test loads into a fresh model.
    Qv::Fp::Model model;
};

TEST_F(ModelGenTest, TheSampleTableLoads)
{
    ModelTool::ModelDescription d;
    std::string problem;
    // On failure the generator's own message, with the line it names, is printed, and the test
    // ends before it loads a half-filled description.
    ASSERT_TRUE(ModelTool::describeModel(std::string(ZZ_SAMPLE_TABLE_DIR) + "/table_model.txt", d, problem))
        << problem;
    load(d);
    // The nodes the table's rules and the program look for.
    for (const char* name : {"flipperL", "flipperR", "drain", "laneRollover", "rampHeadPlate", "rampTailPlate", "ball1",
                             "ball2", "playfield"}) {
        // The find call returns null for an unknown name, which lets the test report the name
        // instead of ending inside the lookup.
        Qv::Fp::Space* node = model.findSpaceByName(Qv::PureString(name));
        ASSERT_NE(node, nullptr) << name;
        auto* meshNode = dynamic_cast<Qv::Fp::Transformable_Mesh*>(node);
        ASSERT_NE(meshNode, nullptr) << name;
        EXPECT_EQ(meshNode->getMesh()->getTypeId(), Qv::Fp::kTypeMultiStreamStaticMesh) << name;
    }
    // The sensors of the lane's roll-over and the ramp's two ends are spheres.
    for (const char* name : {"laneWire", "rampHead", "rampTail"})
        EXPECT_NE(dynamic_cast<Qv::Fp::Transformable_Sphere*>(model.findSpaceByName(Qv::PureString(name))), nullptr)
            << name;
    // The balls start where the table's configuration puts them.
    EXPECT_EQ(model.getSpaceByName("ball1").getWorldMatrix().getTranslation(), Qv::Point3_float(0.10f, 0.0135f, -0.45f));
    // The camera looks at its target.
    auto* camera = dynamic_cast<Qv::Fp::PerspectiveCamera*>(&model.getSpaceByName("camera"));
    ASSERT_NE(camera, nullptr);
    const Qv::Matrix_float& eye = camera->getWorldMatrix();
    const Qv::Point3_float target = model.getSpaceByName("cameraTarget").getWorldMatrix().getTranslation();
    // Dividing by the length gives a unit vector, which can be compared directly with an axis of
    // the camera's matrix.
    const Qv::Vector3_float towards = (target - eye.getTranslation()) / (target - eye.getTranslation()).length();
    // Elements 8 to 10 are the node's z axis in the world. The camera looks along the negative z
    // axis, so the negated axis must equal the direction to the target.
    EXPECT_NEAR(-eye.m[8], towards.x, 1e-5f);
    EXPECT_NEAR(-eye.m[9], towards.y, 1e-5f);
    EXPECT_NEAR(-eye.m[10], towards.z, 1e-5f);
    EXPECT_NE(dynamic_cast<Qv::Fp::DirectionalLight*>(&model.getSpaceByName("sun")), nullptr);
    // Eight effect materials, the textured ones sharing the package's three
    // textures (the display shows on the HUD, not on the model).
    Qv::ModelMeta meta;
    model.getModelMeta(meta);
    // Counts the materials that the model reports, so adding or dropping one in the sample
    // description means changing this number.
    EXPECT_EQ(meta.m_materials.getCount(), 8);
    EXPECT_EQ(model.getTextures().getCount(), 3);
    auto& playfield = static_cast<Qv::EffectMaterial&>(model.getMaterialByName("playfield"));
    EXPECT_EQ(playfield.m_techniques[0].m_name, Qv::PureString("LitTextured"));
    // The lamp glow's restore pass and the blended techniques are marked.
    auto& glow = static_cast<Qv::EffectMaterial&>(model.getMaterialByName("lamp"));
    EXPECT_EQ(glow.m_techniques[0].m_flags, 3u);
    EXPECT_EQ(static_cast<Qv::EffectMaterial&>(model.getMaterialByName("arrow")).sceneRenderPriority(), 5);
    // The model's bounds hold the cabinet.
    EXPECT_NEAR(model.getBoundingBox().halfExtents.x, 0.28f, 1e-5f);
}

TEST_F(ModelGenTest, NodesMeshesAndParameters)
{
    // The parameters on the second and third lines name the light before its own line comes, so
    // such names are looked up after the whole text is read. A parent is different: it must
    // already be described, which is why holder stands before crate.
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
    // The directory is the base for file names in the text, so "../effects/lit.fx" is found next
    // to the sample table's folder.
    ASSERT_TRUE(ModelTool::describeModelText(text, ZZ_SAMPLE_TABLE_DIR, d, problem)) << problem;
    load(d);
    auto& crate = static_cast<Qv::Fp::Transformable_Mesh&>(model.getSpaceByName("crate"));
    EXPECT_EQ(crate.getParent(), &model.getSpaceByName("holder"));
    // The holder's (1, 0, 0) and the crate's own (0, 1, 0) add up. The crate's scale does not
    // touch its own position.
    EXPECT_EQ(crate.getWorldMatrix().getTranslation(), Qv::Point3_float(1, 1, 0));
    Qv::Aabb_float box;
    static_cast<Qv::MultiStreamStaticMesh&>(*crate.getMesh()).calculateAabb(box);
    // Half of 2, 4 and 6. The option "scale 2 1 1" stays in the node's matrix; if it were worked
    // into the vertices, x would be 2 here.
    EXPECT_EQ(box.getHalfExtents(), Qv::Vector3_float(1, 2, 3));
    EXPECT_EQ(crate.getMesh()->nSurfaces(), 1);
    // 24 vertices, 36 indices, one node over them.
    const Qv::MultiStreamGeometry& g = *static_cast<Qv::MultiStreamStaticMesh&>(*crate.getMesh()).m_surfaces[0].m_geometry;
    // Six faces with four corners each, as corners are not shared between faces, and two triangles
    // of three indices for each face: 6 * 4 = 24 and 6 * 2 * 3 = 36.
    EXPECT_EQ(g.m_vertexCount, 24);
    EXPECT_EQ(g.m_indexCount, 36);
    EXPECT_EQ(g.m_nodeCount, 1);
    Qv::BoundingSphere_float sphere;
    static_cast<Qv::MultiStreamStaticMesh&>(*static_cast<Qv::Fp::Transformable_Mesh&>(model.getSpaceByName("ball"))
                                                 .getMesh())
        .getBoundingSphere(sphere);
    // The number in the text is the radius, not the diameter.
    EXPECT_NEAR(sphere.radius, 0.5f, 1e-5f);
    auto& touch = static_cast<Qv::Fp::Transformable_MaxRectangle&>(model.getSpaceByName("touch"));
    EXPECT_EQ(touch.m_extentX, 2.0f);
    EXPECT_EQ(touch.m_extentY, 1.0f);
    // Hidden clears only the visibility: the node is still in the model with its extents.
    EXPECT_FALSE(touch.getVisible());
    EXPECT_EQ(static_cast<Qv::Fp::Transformable_Sphere&>(model.getSpaceByName("bumper")).m_radius, 0.25f);
    EXPECT_EQ(static_cast<Qv::Fp::Transformable_MaxBox&>(model.getSpaceByName("post")).m_dimensions[2], 3.0f);
    EXPECT_EQ(static_cast<Qv::Fp::Transformable_MaxCapsule&>(model.getSpaceByName("pin")).m_dimensions[1], 2.0f);
    // The light shines along its z axis, here turned to -y.
    const Qv::Matrix_float& sun = model.getSpaceByName("sun").getWorldMatrix();
    // Turning (0, 0, 1) by 90 degrees about x gives (0, -1, 0), and element 9 is the y part of the
    // node's z axis.
    EXPECT_NEAR(sun.m[9], -1.0f, 1e-6f);
    auto& red = static_cast<Qv::EffectMaterial&>(model.getMaterialByName("red"));
    EXPECT_EQ(red.getPriority(), 2);
    const Qv::s32 light = red.getParameterIndexByName("lightColor");
    // The parameter refers to the light's node itself, not to a colour copied when the text was
    // read.
    EXPECT_EQ(red.m_parameters[light].space(), &model.getSpaceByName("sun"));
    const Qv::s32 ambient = red.getParameterIndexByName("ambientColor");
    EXPECT_FLOAT_EQ(red.m_parameters[ambient].floatAt(2), 0.3f);
}

TEST_F(ModelGenTest, AMeshTurnedAndMovedWithinItsNode)
{
    // A 2 x 1 quad turned over (facing -y, v running down -z) and moved so
    // that the node's origin is its top-left corner; the node stays where
    // it is placed.
    const std::string text = "material red ../effects/lit.fx\n"
                             "quad plate red 2 1 mesh-rotate 180 0 0 mesh-at 1 0 -0.5 at 3 0 0\n"
                             "box crate red 2 4 6 mesh-at 0 2 0\n";
    ModelTool::ModelDescription d;
    std::string problem;
    ASSERT_TRUE(ModelTool::describeModelText(text, ZZ_SAMPLE_TABLE_DIR, d, problem)) << problem;
    load(d);
    auto& plate = static_cast<Qv::Fp::Transformable_Mesh&>(model.getSpaceByName("plate"));
    // Only the node's own "at" shows here. If mesh-at moved the node too, x would be 4.
    EXPECT_EQ(plate.getWorldMatrix().getTranslation(), Qv::Point3_float(3, 0, 0));
    auto& mesh = static_cast<Qv::MultiStreamStaticMesh&>(*plate.getMesh());
    Qv::Aabb_float box;
    mesh.calculateAabb(box);
    // Centre 1 with half extent 1 means x from 0 to 2, and centre -0.5 with half extent 0.5 means
    // z from -1 to 0, so a corner lies on the node's origin. The z centre also fixes the order:
    // the mesh is turned first and then moved. Moving first and then turning 180 degrees about x
    // would give +0.5.
    EXPECT_NEAR(box.getCentre().x, 1.0f, 1e-5f);
    EXPECT_NEAR(box.getCentre().z, -0.5f, 1e-5f);
    EXPECT_NEAR(box.getHalfExtents().x, 1.0f, 1e-5f);
    EXPECT_NEAR(box.getHalfExtents().z, 0.5f, 1e-5f);
    Qv::BoundingSphere_float sphere;
    mesh.getBoundingSphere(sphere);
    // The bounding sphere has to follow the moved vertices as the box does, or it would still be
    // centred on the node's origin.
    EXPECT_NEAR(sphere.centre.x, 1.0f, 1e-5f);
    auto& crate = static_cast<Qv::Fp::Transformable_Mesh&>(model.getSpaceByName("crate"));
    static_cast<Qv::MultiStreamStaticMesh&>(*crate.getMesh()).calculateAabb(box);
    // A box of height 4 is centred on its node by default. Moved up by 2 it reaches from 0 to 4
    // and stands on the origin.
    EXPECT_NEAR(box.getCentre().y, 2.0f, 1e-5f);
    EXPECT_NEAR(box.getHalfExtents().y, 2.0f, 1e-5f);
}

TEST_F(ModelGenTest, EmittersShapesCurvesFieldsAndSprites)
{
    // A shape or curve line has no emitter name: it belongs to the emitter described last. The
    // cylinder and the three curves are therefore the fountain's, and the sphere at the end is the
    // one for rocks. Putting another emitter between them would change whose they are.
    const std::string text =
        "material spark ../effects/particle.fx\n"
        "material plain ../effects/lit.fx\n"
        "field-constant gravity 0 -9.81 0\n"
        "field-exponential pull 2 0.5 at 0 1 0\n"
        "field-quadratic still 7\n"
        "box pebble plain 1 1 1 hidden\n"
        "sprite halo spark 0.5 0.25 at 0 0 1\n"
        "emitter fountain spark 100 2 seed 9 once local mirror-u random-spin prewarm 1 0.25 "
        "angle 0 90 frames 4 2 8 rate 12 2 field gravity field pull\n"
        "shape cylinder 1 2 3 10 20 nobottom\n"
        "curve rate keys 0 10 0.5 20 1 10\n"
        "curve lifetime const 3\n"
        "curve spin line 0 180\n"
        "emitter trail spark 5 1 stretch 0.5 0.1 interpolate stopped\n"
        "emitter rocks plain 3 1 mesh pebble\n"
        "shape sphere 1 2 0 45\n";
    ModelTool::ModelDescription d;
    std::string problem;
    ASSERT_TRUE(ModelTool::describeModelText(text, ZZ_SAMPLE_TABLE_DIR, d, problem)) << problem;
    load(d);

    auto& fountain = static_cast<Qv::Fp::EffectElement_ParticleEmitter&>(model.getSpaceByName("fountain"));
    const Qv::Fp::ParticleEmitter& e = *fountain.getEmitter();
    EXPECT_EQ(e.getName(), Qv::PureString("fountain"));
    EXPECT_EQ(e.material(), &model.getMaterialByName("spark"));
    EXPECT_EQ(e.getMaximum(), 100);
    EXPECT_EQ(e.m_duration, 2.0f);
    EXPECT_EQ(e.m_seed, 9u);
    // Compares the whole flag word, so an extra bit fails as much as an absent one. The trail's
    // check further down tests a single bit.
    EXPECT_EQ(e.getFlags(), 0x20000u | 0x2u | 0x40000u | 0x100000u);
    EXPECT_EQ(e.m_preWarmTime, 1.0f);
    EXPECT_EQ(e.m_preWarmStep, 0.25f);
    // The text gives angles in degrees and the emitter holds radians: 90 degrees become half of
    // pi.
    EXPECT_NEAR(e.m_initialAngleMax, 3.14159265f / 2.0f, 1e-6f);
    // "frames 4 2 8" gives columns, rows and the number of frames, here the full grid of 4 * 2.
    // The two numbers after rate are the frame rate and the frame where the loop starts.
    EXPECT_EQ(e.m_frameColumns, 4);
    EXPECT_EQ(e.m_frameRows, 2);
    EXPECT_EQ(e.m_frameCount, 8);
    EXPECT_EQ(e.m_frameRate, 12.0f);
    EXPECT_EQ(e.m_loopStartFrame, 2);
    // Keys, both ends of a range, spins in radians, the defaults.
    EXPECT_EQ(e.parameter(0).m_keyCount, 3);
    // The numbers after keys are pairs of time and value, so "0 10 0.5 20 1 10" makes three keys
    // and the value at 0.5 is exactly the middle one.
    EXPECT_EQ(e.parameter(0).value(0.5f), 20.0f);
    // One lifetime line fills two parameters, 1 and 2. With a constant both hold 3, so the range
    // between them is a single value.
    EXPECT_EQ(e.parameter(1).value(0.5f), 3.0f);
    EXPECT_EQ(e.parameter(2).value(0.5f), 3.0f);
    // The line runs from 0 to 180 degrees, so at time 1 the value is pi.
    EXPECT_NEAR(e.parameter(12).value(1.0f), 3.14159265f, 1e-6f);
    // No curve line in the text sets this parameter, so the 1 is what the generator fills in by
    // itself.
    EXPECT_EQ(e.parameter(19).value(0.5f), 1.0f);
    // The cylinder without its bottom cap.
    auto* cylinder = dynamic_cast<const Qv::Fp::ParticleEmitterShape_CylinderSurface*>(e.getShape());
    ASSERT_NE(cylinder, nullptr);
    // The text's "nobottom" takes away one cap only; the other stays on without being asked for.
    EXPECT_FALSE(cylinder->m_bottomCap);
    EXPECT_TRUE(cylinder->m_topCap);
    EXPECT_EQ(cylinder->m_radiusX, 1.0f);
    // The fields, in order, resolved to their nodes.
    ASSERT_EQ(e.getForceFields().getCount(), 2);
    EXPECT_EQ(e.getForceFields()[0], &model.getSpaceByName("gravity"));
    EXPECT_EQ(e.getForceFields()[1], &model.getSpaceByName("pull"));
    EXPECT_EQ(static_cast<Qv::Fp::ForceField_Constant&>(model.getSpaceByName("gravity")).m_acceleration.y, -9.81f);
    auto& pull = static_cast<Qv::Fp::ForceField_PointExponentialDecay&>(model.getSpaceByName("pull"));
    EXPECT_EQ(pull.m_strength, 2.0f);
    EXPECT_EQ(pull.m_decay, 0.5f);
    // This strength is stored as an unsigned whole number, which is why the generator turns down
    // 1.5 for it in the table of mistakes below.
    EXPECT_EQ(static_cast<Qv::Fp::ForceField_PointQuadraticDecay&>(model.getSpaceByName("still")).m_strength, 7u);

    // Stretched quads; meshes.
    const Qv::Fp::ParticleEmitter& trail =
        *static_cast<Qv::Fp::EffectElement_ParticleEmitter&>(model.getSpaceByName("trail")).getEmitter();
    // The render mode follows from the options: stretch gives 1 here and mesh gives 2 for rocks
    // below. One emitter cannot have both.
    EXPECT_EQ(trail.renderMode(), 1u);
    EXPECT_EQ(trail.m_stretchBase, 0.5f);
    EXPECT_TRUE(trail.getFlags() & 0x10000000u);
    EXPECT_TRUE(trail.isEmissionStopped());
    const Qv::Fp::ParticleEmitter& rocks =
        *static_cast<Qv::Fp::EffectElement_ParticleEmitter&>(model.getSpaceByName("rocks")).getEmitter();
    EXPECT_EQ(rocks.renderMode(), 2u);
    ASSERT_EQ(rocks.getMeshes().getCount(), 1);
    // The emitter uses the very mesh of the pebble node, not a copy. That node is hidden, so the
    // box serves as a particle shape without being shown itself.
    EXPECT_EQ(rocks.getMeshes()[0], static_cast<Qv::Fp::Transformable_Mesh&>(model.getSpaceByName("pebble")).getMesh());
    // Confirms that the last line of the text went to rocks and not to an earlier emitter.
    EXPECT_EQ(rocks.getShape()->getTypeId(), 0x2005u);

    auto& halo = static_cast<Qv::Fp::EffectElement_Sprite3D&>(model.getSpaceByName("halo"));
    EXPECT_EQ(halo.getSprite().material(), &model.getMaterialByName("spark"));
    EXPECT_EQ(halo.getSprite().m_width, 0.5f);
    EXPECT_EQ(halo.getSprite().m_height, 0.25f);
}

TEST_F(ModelGenTest, SkeletonsJointsAndSkins)
{
    // A chain of holder, shoulder, elbow and hand, with the sleeve placed directly below holder.
    // The material names the hand although it lies below the joints, which tests that nodes are
    // still numbered correctly once joints are in the tree.
    const std::string text =
        "material skin ../effects/skinned.fx\n"
        "param lightDirection direction hand\n"
        "param lightColor lightcolour sun\n"
        "param ambientColor float3 0.1 0.2 0.3\n"
        "param specularPower float 4\n"
        "light sun 1 1 1\n"
        "node holder at 0 1 0\n"
        "skeleton arm\n"
        "joint shoulder arm parent holder at 1 0 0\n"
        "joint elbow arm parent shoulder at 2 0 0\n"
        "node hand parent elbow at 0 0 1\n"
        "skin sleeve skin arm 2 0.5 parent holder at 2 0 0 segments 4\n";
    ModelTool::ModelDescription d;
    std::string problem;
    ASSERT_TRUE(ModelTool::describeModelText(text, ZZ_SAMPLE_TABLE_DIR, d, problem)) << problem;
    load(d);
    auto& shoulder = static_cast<Qv::Fp::Joint&>(model.getSpaceByName("shoulder"));
    auto& elbow = static_cast<Qv::Fp::Joint&>(model.getSpaceByName("elbow"));
    // Joints are numbered in the order in which the text describes them.
    EXPECT_EQ(shoulder.getJointIndex(), 0);
    EXPECT_EQ(elbow.getJointIndex(), 1);
    Qv::Fp::Skeleton& skeleton = shoulder.getSkeleton();
    EXPECT_EQ(&elbow.getSkeleton(), &skeleton);
    // Within the skeleton a parent is a joint index, so the elbow's 0 is the shoulder. The
    // shoulder's own parent, holder, is an ordinary node.
    EXPECT_EQ(skeleton.m_joints[1].parent, 0);
    // The bind pose places the joints where the description does.
    EXPECT_EQ(elbow.getWorldMatrix().getTranslation(), Qv::Point3_float(3, 1, 0));
    // The chain adds up: (0, 1, 0) for holder, (1, 0, 0) for shoulder, (2, 0, 0) for elbow and (0,
    // 0, 1) for the hand itself.
    EXPECT_EQ(model.getSpaceByName("hand").getWorldMatrix().getTranslation(), Qv::Point3_float(3, 1, 1));
    // Nodes after the joints are numbered without them: the material finds the hand.
    auto& skin = static_cast<Qv::EffectMaterial&>(model.getMaterialByName("skin"));
    EXPECT_EQ(skin.m_parameters[skin.getParameterIndexByName("lightDirection")].space(),
              &model.getSpaceByName("hand"));
    // In the bind pose the vertex matrices are the identity: the sleeve's
    // vertices lie where it was placed, from x 1 to 3 at height 1.
    auto& sleeve = static_cast<Qv::MultiStreamSkeletalMesh&>(
        *static_cast<Qv::Fp::Transformable_Mesh&>(model.getSpaceByName("sleeve")).getMesh());
    // The mesh refers to the same skeleton as the joints. The later check depends on this, since
    // moving that skeleton has to bend the sleeve.
    EXPECT_EQ(sleeve.firstSkeleton(), &skeleton);
    Qv::DynamicArray<Qv::Point3_float> points;
    sleeve.m_surfaces[0].getDeformedGeometry(points);
    ASSERT_EQ(points.getCount(), 24);
    for (const Qv::Point3_float& p : points) {
        // The sleeve is flat and lies at (2, 1, 0): holder's height 1 plus its own x of 2. With a
        // length of 2 it reaches one unit to either side, from 1 to 3.
        EXPECT_NEAR(p.y, 1.0f, 1e-5f);
        EXPECT_GE(p.x, 1.0f - 1e-5f);
        EXPECT_LE(p.x, 3.0f + 1e-5f);
    }
    // The bounding sphere (in the shoulder's space) holds the sleeve.
    Qv::BoundingSphere_float sphere;
    sleeve.getBoundingSphere(model.getSpaceByName("sleeve"), sphere);
    EXPECT_NEAR(sphere.centre.x, 2.0f, 1e-5f);
    EXPECT_NEAR(sphere.centre.y, 1.0f, 1e-5f);
    // Raising the elbow lifts the far end (weighted mostly to the elbow)
    // much more than the end at the shoulder.
    skeleton.animatableSet(4 + 1, 1.0f);
    // Removes the bind pose's points, so the heights measured below come from the raised pose
    // alone.
    points.removeAll();
    sleeve.m_surfaces[0].getDeformedGeometry(points);
    // Both start at 0, below the bind pose's height of 1, so the first point looked at replaces
    // the start value.
    float nearShoulder = 0.0f, farEnd = 0.0f;
    for (const Qv::Point3_float& p : points) {
        // Picks out the points on the sleeve's edge at the shoulder, where x is 1. The small
        // margin allows for rounding.
        if (p.x < 1.0f + 1e-5f)
            nearShoulder = std::fmax(nearShoulder, p.y);
        farEnd = std::fmax(farEnd, p.y);
    }
    // In the bind pose both ends are at height 1. The near edge may therefore rise by less than
    // 0.2, while the highest point of the sleeve has to rise by more than 0.8.
    EXPECT_LT(nearShoulder, 1.2f);
    EXPECT_GT(farEnd, 1.8f);
}

TEST(ModelGenTextTest, MistakesNameTheirLine)
{
    // This test does not use the fixture, so it has to link the registry itself before anything is
    // described.
    Qv::TypeInfo::update();
    zztest::TempDir dir;
    // The source is well formed but gives a blend mode that is not known, so it reads without
    // trouble and fails only when compiled. That keeps it apart from missing.fx, which cannot be
    // read at all.
    ASSERT_TRUE(zztest::writeFile(dir.file("broken.fx"), "technique T { pass P { QvBlend = sideways; } }\n"));
    ASSERT_TRUE(zztest::writeFile(dir.file("plain.fx"), "technique T { pass P { QvBlend = none; } }\n"));
    // Not a model description but a collision description, used by the case with "collision
    // bad.txt". Its first word is unknown there, so the message carries this file's name and line
    // after the line of the model text.
    ASSERT_TRUE(zztest::writeFile(dir.file("bad.txt"), "cube 1\n"));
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
        {"skeleton s\nskeleton s\n", "2: skeleton s is named twice"},
        {"skeleton s\n", "1: skeleton s has no joint"},
        {"joint j s\n", "1: skeleton s is not described before"},
        {"skeleton s\njoint a s\nnode n\njoint b s parent n\n",
         "4: joint b needs a joint of skeleton s as its parent"},
        {"material m plain.fx\nskeleton s\nskin k m s 1 1\njoint a s\n", "3: skeleton s has no joint before"},
        {"material m plain.fx\nskeleton s\njoint a s\nskin k m s 1 1 segments 0\n",
         "4: segments needs a whole number from 1 to 64"},
        {"skeleton s\njoint a s\nnode n lookat a\n", "3: lookat does not take joints"},
        {"material m plain.fx\nparam d direction a\nskeleton s\njoint a s\n",
         "2: node a is not described (joints cannot be named)"},
        {"shape omni 0 1\n", "1: shape before any emitter"},
        {"material m plain.fx\nemitter e m 16385 1\n", "2: emitter maximum must be a whole number from 0 to 16384"},
        {"material m plain.fx\nemitter e m 1 0\n", "2: emitter seconds must be above 0"},
        {"material m plain.fx\nemitter e m 1 1\nshape cone 1 2\n", "3: unknown shape 'cone'"},
        {"material m plain.fx\nemitter e m 1 1\nshape plane -1 1 0 0\n", "3: shape sizes must not be negative"},
        {"material m plain.fx\nemitter e m 1 1\ncurve fizz const 1\n", "3: unknown curve 'fizz'"},
        {"material m plain.fx\nemitter e m 1 1\ncurve alpha keys 0 1 1\n", "3: keys need pairs of numbers"},
        {"material m plain.fx\nemitter e m 1 1\ncurve alpha keys 0 1 0.5 0\n",
         "3: keys need at least two keys, the first at time 0 and the last at 1 or later"},
        {"material m plain.fx\nemitter e m 1 1\ncurve alpha keys 0 1 0.6 0 0.5 1 1 1\n",
         "3: key times must not decrease"},
        {"material m plain.fx\nemitter e m 1 1 field n\nnode n\n", "2: field n is not a force field"},
        {"material m plain.fx\nemitter e m 1 1 mesh n\nnode n\n", "2: mesh n is not a box, quad or sphere"},
        {"material m plain.fx\nemitter e m 1 1 stretch 1 1 mesh n\n", "2: mesh does not go with stretch"},
        {"material m plain.fx\nemitter e m 1 1 frames 3 1 2 life 1\n", "2: frames needs a power of two"},
        {"material m plain.fx\nemitter e m 1 1 frames 2 2 4 rate 10 4\n", "2: frames ... rate needs"},
        {"material m plain.fx\nemitter e m 1 1 prewarm 1 0\n", "2: prewarm needs the seconds"},
        {"material m plain.fx\nsprite s m 1 0\n", "2: sprite sizes must be above 0"},
        {"field-quadratic q 1.5\n", "1: field-quadratic strength must be a whole number"},
        {"node a collision c.txt\n", "1: unknown option 'collision' for a node"},
        {"material m plain.fx\nquad a m 1 1 physics 2\n", "2: unknown option 'physics' for a quad"},
        {"shape-sphere s 1 physics 32\n", "1: physics needs a material from 0 to 31"},
        {"linestrip l 0\n", "1: linestrip needs a point count from 1 to 1000"},
        {"linestrip l 2 0 0 0 1 1\n", "1: linestrip needs a point count from 1 to 1000"},
        {"material m plain.fx\nquad a m 1 1 collision none.txt\n", "2: cannot read the collision description"},
        {"material m plain.fx\nquad a m 1 1 collision bad.txt\n", "2: " + dir.file("bad.txt") + ":1: unknown keyword"},
        {"material m plain.fx\nquad a m 1 1 mesh-at 1 2\n", "2: mesh-at needs three numbers"},
        {"material m plain.fx\nbox a m 1 1 1 mesh-rotate 90\n", "2: mesh-rotate needs three angles in degrees"},
        {"node a mesh-at 0 0 0\n", "1: unknown option 'mesh-at' for a node"},
        {"material m plain.fx\nskeleton s\njoint a s\nskin k m s 1 1 mesh-rotate 0 0 0\n",
         "4: unknown option 'mesh-rotate' for a skin"},
    };
    for (const auto& c : cases) {
        ModelTool::ModelDescription d;
        std::string problem;
        EXPECT_FALSE(ModelTool::describeModelText(c.text, dir.path(), d, problem)) << c.text;
        // Compares only the beginning, so a case may leave out the end of a long message. The line
        // number comes first and is therefore always checked. A message shorter than the expected
        // text fails too.
        EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem) << c.text;
    }
}

TEST(ModelGenTextTest, TableDataInTheApplicationBlocks)
{
    Qv::TypeInfo::update();
    zztest::TempDir dir;
    ASSERT_TRUE(zztest::writeFile(dir.file("plain.fx"), "technique T { pass P { QvBlend = none; } }\n"));
    // A cell size and one quad. The number after its three points is separate from the "physics"
    // option, which the nodes below use instead of a collision file.
    ASSERT_TRUE(zztest::writeFile(dir.file("floor.txt"), "cell 0.5\nquad 0 0 0  1 0 0  0 0 1  2\n"));
    ModelTool::ModelDescription d;
    std::string problem;
    ASSERT_TRUE(ModelTool::describeModelText("material m plain.fx\nquad floor m 1 1 collision floor.txt\n"
                                             "shape-sphere post 0.1 physics 3\n"
                                             "linestrip rail 2 0 0 0 1 0 0 physics 12\nnode plain\n",
                                             dir.path(), d, problem))
        << problem;
    // The nodes stand in the order of the text. The material line makes no node, so floor is
    // number 0 and plain is number 3.
    const std::vector<ModelTool::NodeDescription>& nodes = d.root.children;
    ASSERT_EQ(nodes.size(), 4u);
    // The collision data is checked only by its size: it must be more than 16 bytes, far longer
    // than the 4 bytes of a physics number.
    EXPECT_GT(nodes[0].applicationBlock.size(), 16u);
    // The physics number is stored as four bytes with the highest first, so 3 becomes 0, 0, 0, 3.
    // The order is part of the file format and does not depend on the machine.
    EXPECT_EQ(nodes[1].applicationBlock, (std::vector<u8>{0, 0, 0, 3}));
    EXPECT_EQ(nodes[2].typeId, Qv::Fp::kTypeTransformable_LineStrips3);
    EXPECT_EQ(nodes[2].applicationBlock, (std::vector<u8>{0, 0, 0, 12}));
    // Without either option the block stays empty, so a reader can tell no data from physics
    // material 0, which would be four zero bytes.
    EXPECT_TRUE(nodes[3].applicationBlock.empty());
}

TEST(ModelGenTextTest, CommandLine)
{
    Qv::TypeInfo::update();
    zztest::TempDir dir;
    // Calls the command's main function in this process, as a shell would start it. The arguments
    // are taken by value because the pointers handed over are writable and point into these
    // strings, which have to live until the call returns.
    auto run = [](std::vector<std::string> args, std::string& err) {
        std::vector<char*> argv;
        // The program's name has to go in before any pointer is taken, since inserting moves the
        // strings.
        args.insert(args.begin(), "modelgen");
        for (std::string& a : args)
            argv.push_back(a.data());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = ModelTool::modelGenMain(int(argv.size()), argv.data());
        // The text is not needed, but fetching it ends the capture. Without this the next run
        // could not start a new one.
        testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return status;
    };
    std::string err;
    EXPECT_EQ(run({"--help"}, err), 0);
    // Status 2 means that the command was called wrongly, here without file names and next with an
    // unknown option. Status 1 is for a proper call whose work failed, and asking for help counts
    // as success.
    EXPECT_EQ(run({}, err), 2);
    EXPECT_EQ(run({"--fast", "a", "b"}, err), 2);
    EXPECT_NE(err.find("unknown option '--fast'"), std::string::npos) << err;
    EXPECT_EQ(run({dir.file("missing.txt"), dir.file("out.qvm")}, err), 1);
    ASSERT_TRUE(zztest::writeFile(dir.file("bad.txt"), "node a\nnode a\n"));
    EXPECT_EQ(run({dir.file("bad.txt"), dir.file("out.qvm")}, err), 1);
    // The command puts the description's path before the generator's message, giving the form
    // path:line: problem.
    EXPECT_NE(err.find(dir.file("bad.txt") + ":2: node a is named twice"), std::string::npos) << err;
    ASSERT_TRUE(zztest::writeFile(dir.file("good.txt"), "node a at 1 2 3\n"));
    EXPECT_EQ(run({dir.file("good.txt"), dir.file("out.qvm")}, err), 0) << err;
    EXPECT_FALSE(zztest::readFile(dir.file("out.qvm")).empty());
    // The description is the one that has just succeeded, so this failure can only come from
    // writing: the output's folder does not exist.
    EXPECT_EQ(run({dir.file("good.txt"), dir.file("no/such/folder/out.qvm")}, err), 1);
    EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
}

} // namespace
