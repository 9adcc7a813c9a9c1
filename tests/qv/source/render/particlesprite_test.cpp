// Particle quads: corners and texture corners, mirror bits, flip-book atlas
// frames, display orientations, stretched quads, local space, the limit of
// drawn quads, and every fill loop writing what the general loop writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "render/effectelement.h"
#include "support/effects/particlemodels.h"

namespace {

using effecttest::Loaded;
using particletest::basicEmitter;
using particletest::ParticleCurveDescription;
using particletest::ParticleEmitterDescription;
using particletest::ParticleShapeDescription;
using Qv::DisplayOrientation;
using Qv::Matrix_float;
using Qv::Point3_float;
using Qv::s32;
using Qv::Vector3_float;
using Qv::Fp::Particle;
using Qv::Fp::ParticleEmitter;
using Qv::Fp::SpriteVertex;

// Puts particles into a loaded emitter's pool, has fillSpriteVertexBuffer turn them into vertices
// and compares these with worked values. OneEmitter owns the model with the single emitter "e",
// onlyParticle overwrites the pool by hand, and fillOf returns just the vertices that were
// written. The particle reference points into the pool, so a test changes it, the flags or the
// matrices and fills again without reloading. The test of the fill loops steps the simulation
// instead and switches m_optimizeType between two fills of the same particles.
struct OneEmitter {
    explicit OneEmitter(const ParticleEmitterDescription& d)
        : loaded(particletest::model({ModelTool::particleEmitterNode("e", d)}))
    {
    }
    // The reference points into loaded, so it must not outlive this object.
    ParticleEmitter& emitter() { return particletest::emitter(loaded, "e"); }
    Loaded loaded;
};

// Replaces the pool's contents by one still particle at p of size 2.
Particle& onlyParticle(ParticleEmitter& e, Point3_float p)
{
    Particle& q = e.particles()[0];
    // Zeroing first leaves age, velocity, spin, frame and mirror bits at 0, so a test sets only
    // the fields it is about.
    std::memset(&q, 0, sizeof q);
    q.position = p;
    q.size = 2.0f;
    // With a lifetime of 1, the age is also the fraction of life: age 0.25 reads a line from 0 to
    // 1 as 0.25.
    q.lifetime = 1.0f;
    e.m_liveCount = 1;
    return q;
}

std::vector<SpriteVertex> fillOf(const ParticleEmitter& e, const Matrix_float& camera = Matrix_float::identity,
                                 DisplayOrientation o = Qv::DisplayOrientation_0,
                                 const Matrix_float& model = Matrix_float::identity)
{
    // Room for one quad more than is live, so the buffer is not empty at a count of 0.
    std::vector<SpriteVertex> v(static_cast<size_t>(4 * (e.getLiveCount() + 1)));
    const s32 indices = e.fillSpriteVertexBuffer(v.data(), model, camera, o);
    // The fill returns indices, six per quad, and stops at 16384 quads. This is an EXPECT because
    // the ASSERT macros need a function that returns void.
    EXPECT_EQ(indices, 6 * std::min(e.getLiveCount(), 16384));
    // Back from indices to vertices, dropping the spare quad: one particle gives 6 / 6 * 4 = 4.
    v.resize(static_cast<size_t>(indices / 6 * 4));
    return v;
}

// The text names the corner in a failure, since the reported line is the one in this helper.
void expectCorner(const SpriteVertex& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.position[0], x, 1e-5f) << what;
    EXPECT_NEAR(v.position[1], y, 1e-5f) << what;
    EXPECT_NEAR(v.position[2], z, 1e-5f) << what;
}

void expectUv(const SpriteVertex& v, float u, float w, const char* what)
{
    EXPECT_FLOAT_EQ(v.texCoord[0], u) << what;
    EXPECT_FLOAT_EQ(v.texCoord[1], w) << what;
}

TEST(ParticleSpriteTest, CameraFacingCornersColoursAndMirrors)
{
    ParticleEmitterDescription d = basicEmitter();
    d.curve(16, ParticleCurveDescription::line(0.0f, 1.0f));
    d.curve(19, ParticleCurveDescription::constant(0.5f));
    OneEmitter one(d);
    ParticleEmitter& e = one.emitter();
    Particle& p = onlyParticle(e, Point3_float(10, 0, 0));
    p.age = 0.25f;

    std::vector<SpriteVertex> v = fillOf(e);
    ASSERT_EQ(v.size(), 4u);
    // Size 2 reaches 1 to each side of (10, 0, 0). The corners run top left, bottom left, top
    // right, bottom right.
    expectCorner(v[0], 9, 1, 0, "corner 0");
    expectCorner(v[1], 9, -1, 0, "corner 1");
    expectCorner(v[2], 11, 1, 0, "corner 2");
    expectCorner(v[3], 11, -1, 0, "corner 3");
    expectUv(v[0], 0, 0, "none 0");
    expectUv(v[3], 1, 1, "none 3");
    for (const SpriteVertex& c : v) {
        EXPECT_FLOAT_EQ(c.color[0], 0.25f);
        EXPECT_FLOAT_EQ(c.color[1], 1.0f);
        EXPECT_FLOAT_EQ(c.color[3], 0.5f);
    }

    // Mirror bits 2 (U): (1, 0), (1, 1), (0, 0), (0, 1); 4 and 6 as the table.
    struct Case {
        Qv::u32 bits;
        float uv[4][2];
    };
    // Bit 2 swaps 0 and 1 in U, bit 4 in V, and 6 in both: corner 0 goes from (0, 0) to (1, 0),
    // (0, 1) and (1, 1).
    const Case cases[] = {{2, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}},
                          {4, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}},
                          {6, {{1, 1}, {1, 0}, {0, 1}, {0, 0}}}};
    for (const Case& c : cases) {
        p.mirrorBits = c.bits;
        v = fillOf(e);
        for (int k = 0; k < 4; ++k)
            expectUv(v[size_t(k)], c.uv[k][0], c.uv[k][1], "mirror");
    }

    // A quarter turn of spin through the rotation curve turns the quad.
    p.mirrorBits = 0;
    p.spin = 3.14159265f / 2.0f;
    e.parameter(15) = e.parameter(13); // the constant 1
    v = fillOf(e);
    // Corner 0 lies at (-1, 1) from the centre. A clockwise quarter turn takes it to (1, 1), so x
    // becomes 11 and y stays 1; the other direction would give (9, -1).
    EXPECT_NEAR(v[0].position[0], 11.0f, 0.01f);
    EXPECT_NEAR(v[0].position[1], 1.0f, 0.01f);
}

TEST(ParticleSpriteTest, AtlasFramesAndOrientations)
{
    ParticleEmitterDescription d = basicEmitter();
    d.flags |= 0x100000;
    d.frameColumns = 4;
    d.frameRows = 2;
    d.frameCount = 8;
    OneEmitter one(d);
    ParticleEmitter& e = one.emitter();
    Particle& p = onlyParticle(e, Point3_float(0, 0, 0));
    // Only the whole part selects the cell: frame 5 of 4 columns is column 1, row 1, so U runs
    // from 1/4 to 2/4 and V from 1/2 to 1.
    p.frame = 5.7f;
    std::vector<SpriteVertex> v = fillOf(e);
    expectUv(v[0], 0.25f, 0.5f, "frame 5 corner 0");
    expectUv(v[3], 0.5f, 1.0f, "frame 5 corner 3");
    p.mirrorBits = 2;
    v = fillOf(e);
    // Mirroring stays inside the cell: corner 0 takes the cell's right edge, 0.5, and not 1 - 0.25
    // = 0.75, which belongs to another frame.
    expectUv(v[0], 0.5f, 0.5f, "frame 5 mirrored corner 0");

    // Orientation 2 turns every quad by half a turn.
    p.mirrorBits = 0;
    const std::vector<SpriteVertex> upright = fillOf(e);
    const std::vector<SpriteVertex> turned = fillOf(e, Matrix_float::identity, Qv::DisplayOrientation_2);
    // Half a turn about the centre puts corner 0 where corner 3 was.
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(turned[0].position[k], upright[3].position[k]);
    const std::vector<SpriteVertex> quarter = fillOf(e, Matrix_float::identity, Qv::DisplayOrientation_1);
    // Orientation 1 is an anticlockwise quarter turn: (-1, 1) becomes (-1, -1).
    expectCorner(quarter[0], -1, -1, 0, "orientation 1 corner 0");
}

TEST(ParticleSpriteTest, StretchedQuadsAndLocalSpace)
{
    ParticleEmitterDescription d = basicEmitter();
    d.flags |= 0x2000000;
    d.modeValues[0] = 0.0f; // stretch base
    d.modeValues[1] = 1.0f; // stretch per speed
    OneEmitter one(d);
    ParticleEmitter& e = one.emitter();
    Particle& p = onlyParticle(e, Point3_float(0, 0, 0));
    p.velocity = Vector3_float(2, 0, 0);
    // Length along v: size x (base + perSpeed x factor x |v|) = 2 x 2 = 4;
    // width across v and the view axis: 2.
    std::vector<SpriteVertex> v = fillOf(e);
    // Half the length, 2, lies along x and half the width, 1, along y; corner 0 is at the trailing
    // end.
    expectCorner(v[0], -2, 1, 0, "stretched 0");
    expectCorner(v[3], 2, -1, 0, "stretched 3");

    // No velocity, or one along the view axis: no width, never a NaN.
    for (const Vector3_float velocity : {Vector3_float(0, 0, 0), Vector3_float(0, 0, 3)}) {
        p.velocity = velocity;
        v = fillOf(e);
        for (const SpriteVertex& c : v)
            for (float f : c.position)
                EXPECT_FALSE(std::isnan(f));
        // Corners 0 and 1 are apart only by the width, so equal heights mean it collapsed.
        EXPECT_NEAR(v[0].position[1], v[1].position[1], 1e-6f);
    }

    // Local space: the camera's axes in the emitter's space; a mirroring
    // model flips the stretched quad's V.
    e.setFlags(e.getFlags() | ParticleEmitter::flagLocalSpace);
    // The loop above left the velocity along the view axis.
    p.velocity = Vector3_float(2, 0, 0);
    Matrix_float turned = Matrix_float::identity;
    turned.rotateZ_float(3.14159265f / 2.0f);
    v = fillOf(e, Matrix_float::identity, Qv::DisplayOrientation_0, turned);
    // Corners stay in the emitter's space, so a model turned about the view axis gives the same
    // quad as before; in world space x and y would have changed places.
    expectCorner(v[0], -2, 1, 0, "local, turned model");
    expectUv(v[0], 0, 0, "not mirrored");
    Matrix_float mirrored = Matrix_float::identity;
    // Negating one axis makes the determinant negative, which is what makes the model mirroring.
    mirrored.m[0] = -1.0f;
    v = fillOf(e, Matrix_float::identity, Qv::DisplayOrientation_0, mirrored);
    expectUv(v[0], 0, 1, "mirrored model flips V");
}

TEST(ParticleSpriteTest, NothingLiveWritesNothingAndQuadsStopAtTheIndexList)
{
    ParticleEmitterDescription d = basicEmitter();
    // Six particles more than the 16384 quads a fill may write.
    d.maximum = 16390;
    OneEmitter one(d);
    ParticleEmitter& e = one.emitter();
    SpriteVertex sentinel;
    std::memset(&sentinel, 0x5A, sizeof sentinel);
    SpriteVertex out = sentinel;
    // No step has run, so nothing is live; the single vertex must keep its pattern.
    EXPECT_EQ(e.fillSpriteVertexBuffer(&out, Matrix_float::identity, Matrix_float::identity,
                                       Qv::DisplayOrientation_0),
              0);
    EXPECT_EQ(std::memcmp(&out, &sentinel, sizeof out), 0);

    std::memset(e.particles(), 0, sizeof(Particle) * 16390);
    // Set by hand, the count must not exceed the maximum the pool was made for.
    e.m_liveCount = 16390;
    // The one vertex past the last allowed quad is a guard: a 16385th quad would overwrite it.
    std::vector<SpriteVertex> v(4 * 16384 + 1, sentinel);
    EXPECT_EQ(e.fillSpriteVertexBuffer(v.data(), Matrix_float::identity, Matrix_float::identity,
                                       Qv::DisplayOrientation_0),
              6 * 16384);
    EXPECT_EQ(std::memcmp(&v.back(), &sentinel, sizeof sentinel), 0);
}

TEST(ParticleSpriteTest, EveryFillLoopWritesWhatTheGeneralLoopWrites)
{
    // Turned about two axes, so that the camera's axes do not line up with the world's and a wrong
    // or missing term shows.
    Matrix_float camera = Matrix_float::identity;
    camera.rotateX_float(0.4f);
    camera.rotateZ_float(0.3f);
    for (int type = 0; type <= 6; ++type) {
        OneEmitter one(particletest::fillLoopEmitter(type, 64, 40.0f, 0.5f, 1.5f));
        ParticleEmitter& e = one.emitter();
        // Without this check, an emitter loaded as type 0 would compare the general loop with
        // itself and pass.
        EXPECT_EQ(e.m_optimizeType, type);
        Matrix_float w = Matrix_float::identity;
        for (int i = 0; i < 40; ++i) {
            w.setTranslation(Point3_float(0.05f * i, 0, 0));
            e.process(1.0f / 30.0f, w);
        }
        // Guards against an empty or nearly empty pool, for which the comparison would prove
        // little.
        ASSERT_GT(e.getLiveCount(), 20) << type;
        for (int o = 0; o < 4; ++o) {
            const std::vector<SpriteVertex> fast = fillOf(e, camera, DisplayOrientation(o));
            // Filling does not step the emitter, so both loops see the same particles.
            e.m_optimizeType = 0;
            const std::vector<SpriteVertex> general = fillOf(e, camera, DisplayOrientation(o));
            // Restored before the next orientation, whose first fill would otherwise use the
            // general loop too.
            e.m_optimizeType = type;
            ASSERT_EQ(fast.size(), general.size());
            // Compared with ==, without a tolerance: a fill loop that only rounds differently from
            // the general one fails here.
            for (size_t i = 0; i < fast.size(); ++i) {
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(fast[i].position[k], general[i].position[k]) << type << " vertex " << i;
                for (int k = 0; k < 2; ++k)
                    ASSERT_EQ(fast[i].texCoord[k], general[i].texCoord[k]) << type << " vertex " << i;
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(fast[i].color[k], general[i].color[k]) << type << " vertex " << i;
            }
        }
    }
}

TEST(ParticleSpriteTest, OptimizeTypeFallsBackToTheGeneralLoop)
{
    struct Case {
        int curve;
        ParticleCurveDescription value;
        Qv::u32 flags;
    };
    // Two keys, value 1 at time 0 and value 0 at time 1.
    const ParticleCurveDescription keys = ParticleCurveDescription::keyed({{0, 1}, {1, 0}});
    const Case cases[] = {
        {16, ParticleCurveDescription::line(0, 1), 0},  // linear colour, line alpha
        {15, keys, 0},                                  // keyed rotation
        {13, keys, 0},                                  // width keyed without height
        {16, keys, 0},                                  // keyed colour
        {20, keys, 0x2000000},                          // stretched with a keyed velocity factor
        {0, ParticleCurveDescription::constant(4), 0x100000}, // frames
    };
    for (const Case& c : cases) {
        // A fresh description for each case, so that no curve or flag carries over from the one
        // before.
        ParticleEmitterDescription d = basicEmitter();
        d.flags |= c.flags;
        d.curve(c.curve, c.value);
        // The type is read straight after loading, so curve and flags must be in the description
        // by now.
        OneEmitter one(d);
        EXPECT_EQ(one.emitter().m_optimizeType, 0) << c.curve;
    }
}

} // namespace
