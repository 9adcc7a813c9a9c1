// Force fields: records of model files, the constant field through its
// node's scale and in an emitter's turned space, the exponential field's
// pull and its centre, the quadratic field's silence, and copies.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/memoryinputstream.h"
#include "scene/forcefield.h"
#include "scene/model.h"
#include "scene/particle.h"
#include "tools/modelwriter/particlewriter.h"

namespace {

using ModelTool::ModelDescription;
using ModelTool::NodeDescription;
using Qv::Point3_float;
using Qv::Vector3_float;
using Qv::Fp::ForceField;
using Qv::Fp::Particle;

// root with: "gravity" (constant, scaled by 2), "pull" (exponential k = 1,
// c = 0, at (0, 0, 5)), "quad" (quadratic decay) and "turned" (constant,
// under a node turned half a turn about x).
ModelDescription fieldModel()
{
    ModelDescription d;
    d.root.named("root");
    NodeDescription gravity =
        ModelTool::forceFieldNode("gravity", Qv::Fp::kTypeForceField_Constant, ModelTool::constantForceFieldRecord(0, 0, -9.81f));
    gravity.matrix[0] = gravity.matrix[5] = gravity.matrix[10] = 2.0f;
    NodeDescription pull = ModelTool::forceFieldNode("pull", Qv::Fp::kTypeForceField_PointExponentialDecay,
                                                     ModelTool::exponentialForceFieldRecord(1.0f, 0.0f));
    pull.translated(0, 0, 5);
    NodeDescription quad = ModelTool::forceFieldNode("quad", Qv::Fp::kTypeForceField_PointQuadraticDecay,
                                                     ModelTool::quadraticForceFieldRecord(0x40000000u));
    NodeDescription plain =
        ModelTool::forceFieldNode("plain", Qv::Fp::kTypeForceField_Constant, ModelTool::constantForceFieldRecord(0, 0, -9.81f));
    d.root.add(gravity).add(pull).add(quad).add(plain);
    return d;
}

struct Loaded {
    Loaded()
    {
        const std::vector<Qv::u8> bytes = ModelTool::writeModel(fieldModel());
        Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
        model.loadWithHeader("fields.qvm", stream, nullptr, nullptr);
    }
    ForceField &field(const char *name) { return static_cast<ForceField &>(model.getSpaceByName(name)); }
    Qv::Fp::Model model;
};

Particle at(float x, float y, float z)
{
    Particle p{};
    p.position = Point3_float(x, y, z);
    return p;
}

void expectVector(const Vector3_float &v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST(ForceFieldTest, ConstantFieldTurnsAndScalesWithItsNode)
{
    Loaded m;
    Particle p = at(3, 4, 5);
    m.field("plain").affect(p);
    expectVector(p.force, 0, 0, -9.81f);
    p.force = Vector3_float(0, 0, 0);
    m.field("gravity").affect(p);
    expectVector(p.force, 0, 0, -19.62f);

    // An emitter turned half a turn about x sees the plain field as +z.
    Qv::Matrix_float w = Qv::Matrix_float::identity;
    w.rotateX_float(3.14159265f);
    Qv::Matrix_float v;
    w.getInverse(v);
    p.force = Vector3_float(0, 0, 0);
    m.field("plain").affect(w, v, p);
    expectVector(p.force, 0, 0, 9.81f);
}

TEST(ForceFieldTest, ExponentialFieldPullsAndSkipsItsCentre)
{
    Loaded m;
    ForceField &pull = m.field("pull");
    // k = 1, c = 0: acceleration 1 towards (0, 0, 5) at any distance; the
    // particle at the centre gets nothing and the rest of the span still do.
    std::vector<Particle> span = {at(0, 0, 0), at(0, 0, 5), at(100, 0, 5)};
    pull.affect(Qv::StaticArray<Particle>(span.data(), 3));
    expectVector(span[0].force, 0, 0, 1);
    expectVector(span[1].force, 0, 0, 0);
    expectVector(span[2].force, -1, 0, 0);

    // The local form takes positions through W and gives vectors back through V.
    Qv::Matrix_float w = Qv::Matrix_float::identity;
    w.setTranslation(Point3_float(0, 0, 5));
    Qv::Matrix_float v;
    w.getInverse(v);
    Particle local = at(0, 3, 0);
    pull.affect(w, v, local);
    expectVector(local.force, 0, -1, 0);
}

TEST(ForceFieldTest, QuadraticFieldAddsNothing)
{
    Loaded m;
    std::vector<Particle> span = {at(1, 2, 3)};
    m.field("quad").affect(Qv::StaticArray<Particle>(span.data(), 1));
    m.field("quad").affect(span[0]);
    expectVector(span[0].force, 0, 0, 0);
    EXPECT_EQ(static_cast<Qv::Fp::ForceField_PointQuadraticDecay &>(m.field("quad")).m_strength, 0x40000000u);
}

TEST(ForceFieldTest, CopiesKeepKindAndParameters)
{
    Loaded m;
    Qv::Fp::Model copy;
    m.model.copyTo(copy, 1, false);
    auto *pull = dynamic_cast<Qv::Fp::ForceField_PointExponentialDecay *>(copy.findSpaceByName("pull"));
    ASSERT_NE(pull, nullptr);
    EXPECT_EQ(pull->m_strength, 1.0f);
    EXPECT_EQ(pull->m_decay, 0.0f);
    auto *gravity = dynamic_cast<Qv::Fp::ForceField_Constant *>(copy.findSpaceByName("gravity"));
    ASSERT_NE(gravity, nullptr);
    EXPECT_EQ(gravity->m_acceleration.z, -9.81f);
    EXPECT_NE(dynamic_cast<Qv::Fp::ForceField_PointQuadraticDecay *>(copy.findSpaceByName("quad")), nullptr);
}

TEST(ForceFieldDeathTest, ThePlainFieldCannotBeRead)
{
    ModelDescription d;
    d.root = ModelTool::forceFieldNode("f", Qv::Fp::kTypeForceField, {});
    const std::vector<Qv::u8> bytes = ModelTool::writeModel(d);
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    Qv::Fp::Model model;
    EXPECT_DEATH(model.loadWithHeader("f.qvm", stream, nullptr, nullptr), "plain force field");
}

} // namespace
