// Particle curves and emission shapes: curve values, keys against start and
// end, integrals, records; every shape kind with its draws, caps, scaling,
// the world form and randomRotate.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/memoryinputstream.h"
#include "scene/particle.h"
#include "scene/particleshape.h"
#include "scenetestmath.h"
#include "tools/modelwriter/particlewriter.h"

namespace {

using ModelTool::ByteWriter;
using ModelTool::ParticleCurveDescription;
using ModelTool::ParticleShapeDescription;
using Qv::FastRandom;
using Qv::Point3_float;
using Qv::Vector3_float;
using Qv::Fp::ParticleEmitterShape;
using Qv::Fp::ParticleParameter;

using scenetest::pi;

// Writes the described curve as a record and loads it into a fresh parameter, so the tests read
// curves through the same load as a file. The writer is declared before the stream and so outlives
// it.
ParticleParameter curveOf(const ParticleCurveDescription &d)
{
    ByteWriter w;
    ModelTool::writeParticleCurve(w, d);
    Qv::MemoryInputStream stream(w.get().data(), static_cast<Qv::s32>(w.get().size()));
    ParticleParameter p;
    p.load(stream);
    return p;
}

// Only the float fields go into the bytes; the type id is passed to create directly. The fields
// must therefore stand in the order in which that kind reads them. The raw pointer that create
// returns is owned by the unique_ptr from here on.
std::unique_ptr<ParticleEmitterShape> shapeOf(const ParticleShapeDescription &d)
{
    ByteWriter w;
    for (float f : d.fields)
        w.f32_(f);
    Qv::MemoryInputStream stream(w.get().data(), static_cast<Qv::s32>(w.get().size()));
    return std::unique_ptr<ParticleEmitterShape>(ParticleEmitterShape::create(d.typeId, stream));
}

TEST(ParticleCurveTest, LinesKeysAndTheirEnds)
{
    // Key count 0: the line from start to end.
    const ParticleParameter line = curveOf(ParticleCurveDescription::line(2.0f, 6.0f));
    EXPECT_FALSE(line.hasKeys());
    EXPECT_FLOAT_EQ(line.value(0.0f), 2.0f);
    // A quarter of the way from 2 to 6: 2 + 0.25 * 4 = 3.
    EXPECT_FLOAT_EQ(line.value(0.25f), 3.0f);
    EXPECT_FLOAT_EQ(line.value(1.0f), 6.0f);

    // Keys: start and end are not read; piecewise linear; the last value
    // holds past the last key; a single key is constant.
    const ParticleParameter keyed = curveOf(ParticleCurveDescription::keyed({{0.0f, 1.0f}, {0.5f, 3.0f}, {0.75f, 3.0f}}));
    struct Case {
        float x, expected;
    };
    // 0.25 lies halfway between the keys 1 and 3, which gives 2. 0.6 falls in the flat segment,
    // and 0.9 and 1.0 lie past the last key at 0.75.
    for (const Case c : {Case{0.0f, 1.0f}, Case{0.25f, 2.0f}, Case{0.5f, 3.0f}, Case{0.6f, 3.0f}, Case{0.9f, 3.0f},
                         Case{1.0f, 3.0f}})
        EXPECT_FLOAT_EQ(keyed.value(c.x), c.expected) << c.x;
    const ParticleParameter one = curveOf(ParticleCurveDescription::keyed({{0.0f, 7.0f}}));
    EXPECT_FLOAT_EQ(one.value(0.0f), 7.0f);
    EXPECT_FLOAT_EQ(one.value(0.8f), 7.0f);
    // A step at one time takes the first key's value there, never a NaN.
    const ParticleParameter step = curveOf(ParticleCurveDescription::keyed({{0.0f, 1.0f}, {0.0f, 5.0f}, {1.0f, 5.0f}}));
    EXPECT_FLOAT_EQ(step.value(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(step.value(0.5f), 5.0f);

    // The cached segment moves forward only as far as needed.
    EXPECT_EQ(keyed.segmentOf(0.25f), 0);
    // A time that falls on a key belongs to the segment ending there, so 0.5 is still in segment
    // 0. Three keys make two segments, so a time past the last key stays in segment 1.
    EXPECT_EQ(keyed.segmentOf(0.5f), 0);
    EXPECT_EQ(keyed.segmentOf(0.6f), 1);
    EXPECT_EQ(keyed.segmentOf(0.95f), 1);
    EXPECT_EQ(keyed.advanceSegment(0, 0.6f), 1);
    // The search starts at segment 0 although 0.7 lies in segment 1. Extending segment 0 would
    // give 1 + 0.7 * 4 = 3.8, so 3 shows that the segment was moved on first.
    EXPECT_FLOAT_EQ(keyed.valueFromSegment(0, 0.7f), 3.0f);
}

TEST(ParticleCurveTest, IntegralsAreExact)
{
    const ParticleParameter line = curveOf(ParticleCurveDescription::line(2.0f, 6.0f));
    EXPECT_FLOAT_EQ(line.integrate(0.0f, 1.0f), 4.0f);
    // The line runs from 4 to 6 over this half, so the mean 5 times the width 0.5 gives 2.5.
    EXPECT_FLOAT_EQ(line.integrate(0.5f, 1.0f), 2.5f);
    const ParticleParameter keyed = curveOf(ParticleCurveDescription::keyed({{0.0f, 0.0f}, {0.5f, 2.0f}, {1.0f, 0.0f}}));
    EXPECT_FLOAT_EQ(keyed.integrate(0.0f, 1.0f), 1.0f);
    // The curve is a triangle with its peak of 2 at 0.5. Each side of the peak covers 0.25 at a
    // mean of 1.5, which is 0.375, and the two together make 0.75.
    EXPECT_FLOAT_EQ(keyed.integrate(0.25f, 0.75f), 0.75f);
    EXPECT_FLOAT_EQ(keyed.integrate(0.3f, 0.3f), 0.0f);
    // Past the last key the held value counts.
    const ParticleParameter shortKeys = curveOf(ParticleCurveDescription::keyed({{0.0f, 2.0f}, {0.5f, 2.0f}}));
    // The keys cover 0 to 0.5 and give 1; the held value 2 over the other half gives 1 more.
    EXPECT_FLOAT_EQ(shortKeys.integrate(0.0f, 1.0f), 2.0f);
}

TEST(ParticleCurveTest, ReloadKeepsStartAndEndWithKeysAndCopiesOwnTheirKeys)
{
    ParticleParameter p = curveOf(ParticleCurveDescription::line(4.0f, 5.0f));
    ByteWriter w;
    ModelTool::writeParticleCurve(w, ParticleCurveDescription::keyed({{0.0f, 1.0f}, {1.0f, 2.0f}}));
    Qv::MemoryInputStream stream(w.get().data(), static_cast<Qv::s32>(w.get().size()));
    // The second load goes into the same object. The keyed record leaves the 4 and 5 of the first
    // load in place.
    p.load(stream);
    EXPECT_EQ(p.m_keyCount, 2);
    EXPECT_EQ(p.m_start, 4.0f);
    EXPECT_EQ(p.m_end, 5.0f);
    ParticleParameter copy = p;
    // Changing the key after the copy tells a deep copy from a shared array: with shared keys the
    // copy would now return 9 at time 1.
    p.m_keys[1].value = 9.0f;
    EXPECT_FLOAT_EQ(copy.value(1.0f), 2.0f);
}

TEST(ParticleCurveDeathTest, ANegativeKeyCountStops)
{
    ParticleCurveDescription bad = ParticleCurveDescription::line(0, 0);
    // The override puts -3 in the record's key count, so it is the load that meets the bad number.
    // EXPECT_DEATH runs that load in a child process, and the test itself goes on.
    bad.keyCountOverride = -3;
    EXPECT_DEATH(curveOf(bad), "particle curve key count");
}

// The number of generator draws one emission takes.
int drawsOf(const ParticleEmitterShape &shape, FastRandom random)
{
    // The generator comes in by value, so the caller's one does not move and each shape is
    // measured from the same state.
    const Qv::u32 start = random.getState();
    Point3_float p;
    Vector3_float d;
    shape.emit(random, p, d);
    FastRandom counter(start);
    // Replays the generator from the start state, one draw at a time, until it reaches the state
    // the emission left behind; the number of steps is the number of draws. An emission that takes
    // none returns 0, and one that takes more than eight returns -1.
    for (int n = 0; n <= 8; ++n) {
        if (counter.getState() == random.getState())
            return n;
        counter.getU32();
    }
    return -1;
}

TEST(ParticleShapeTest, DrawCountsOfEveryKind)
{
    FastRandom random(12345);
    EXPECT_EQ(drawsOf(*shapeOf(ParticleShapeDescription::omni(0, 1)), random), 2);
    EXPECT_EQ(drawsOf(*shapeOf(ParticleShapeDescription::plane(1, 1, 0, 1)), random), 4);
    EXPECT_EQ(drawsOf(*shapeOf(ParticleShapeDescription::diskJet(1, 1, 0, 1)), random), 3);
    EXPECT_EQ(drawsOf(*shapeOf(ParticleShapeDescription::sphere(1, 2, 0, 1)), random), 5);
    // A cylinder without caps always takes the side (5); with only caps of
    // area and no height, always a cap (4).
    EXPECT_EQ(drawsOf(*shapeOf(ParticleShapeDescription::cylinder(-1, -1, 1, 0, 1)), random), 5);
    EXPECT_EQ(drawsOf(*shapeOf(ParticleShapeDescription::cylinder(1, 1, 0, 0, 1)), random), 4);
}

TEST(ParticleShapeTest, OmniDirectionsAndThePlaneLine)
{
    const auto up = shapeOf(ParticleShapeDescription::omni(0, 0));
    const auto all = shapeOf(ParticleShapeDescription::omni(0, pi));
    const auto line = shapeOf(ParticleShapeDescription::plane(2, 0, 0, 0));
    FastRandom random(7);
    Vector3_float sum(0, 0, 0);
    // The mean of n independent unit vectors has a length of about 1 / sqrt(n), here 0.016, well
    // under the limit of 0.05. Far fewer draws would need a wider limit.
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        Point3_float p;
        Vector3_float d;
        up->emit(random, p, d);
        EXPECT_EQ(p, Point3_float(0, 0, 0));
        EXPECT_NEAR(d.z, 1.0f, 1e-6f);
        all->emit(random, p, d);
        EXPECT_NEAR(d.length(), 1.0f, 1e-5f);
        sum += d;
        line->emit(random, p, d);
        EXPECT_GE(p.x, -1.0f);
        EXPECT_LE(p.x, 1.0f);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
    }
    // Uniform over the sphere: the mean direction is near the centre.
    EXPECT_LT((sum / float(n)).length(), 0.05f);
}

TEST(ParticleShapeTest, CylinderCapsFollowTheRadiusSigns)
{
    // No bottom cap: every cap birth lands on the top (z = height), and
    // leans up; side births sit on the ellipse.
    const auto shape = shapeOf(ParticleShapeDescription::cylinder(-1, 1, 2, 0, 0.5f));
    // The cast relies on the cylinder description above having chosen the type id.
    auto &cylinder = static_cast<const Qv::Fp::ParticleEmitterShape_CylinderSurface &>(*shape);
    EXPECT_FALSE(cylinder.m_bottomCap);
    EXPECT_TRUE(cylinder.m_topCap);
    EXPECT_EQ(cylinder.m_radiusX, 1.0f);
    FastRandom random(99);
    int caps = 0;
    for (int i = 0; i < 2000; ++i) {
        Point3_float p;
        Vector3_float d;
        shape->emit(random, p, d);
        const float r2 = p.x * p.x + p.y * p.y;
        // Tells side births from cap births by their distance to the axis. A cap birth within the
        // tolerance of the rim is taken for a side birth, which does no harm, as its z of 2 is
        // within the side's range too.
        if (std::fabs(r2 - 1.0f) < 1e-4f) {
            EXPECT_GE(p.z, 0.0f);
            EXPECT_LE(p.z, 2.0f);
            continue;
        }
        ++caps;
        EXPECT_EQ(p.z, 2.0f);
        EXPECT_GT(d.z, 0.0f);
    }
    // Without this the cap checks in the loop could pass by never having run.
    EXPECT_GT(caps, 0);
    // With both caps, bottom births lean down.
    const auto both = shapeOf(ParticleShapeDescription::cylinder(1, 1, 0.0f, 0.2f, 0.4f));
    // Height 0 leaves no side area, so each birth is on one of two equal caps. About 100 of the
    // 200 should lean down, and the limits leave wide room for chance.
    int down = 0;
    for (int i = 0; i < 200; ++i) {
        Point3_float p;
        Vector3_float d;
        both->emit(random, p, d);
        down += d.z < 0.0f ? 1 : 0;
    }
    EXPECT_GT(down, 50);
    EXPECT_LT(down, 150);
}

TEST(ParticleShapeTest, ScalingClonesAndZeroEllipses)
{
    const auto sphere = shapeOf(ParticleShapeDescription::sphere(1.0f, 3.0f, 0, 0));
    sphere->scaleSize(2.0f);
    auto &s = static_cast<const Qv::Fp::ParticleEmitterShape_Sphere &>(*sphere);
    EXPECT_EQ(s.m_radiusA, 2.0f);
    EXPECT_EQ(s.m_radiusB, 6.0f);
    const auto omni = shapeOf(ParticleShapeDescription::omni(0.1f, 0.2f));
    omni->scaleSize(2.0f);
    // An omni shape has angles but no size, so scaling must leave it as it was.
    auto &o = static_cast<const Qv::Fp::ParticleEmitterShape_OmniZ &>(*omni);
    EXPECT_EQ(o.m_angleMin, 0.1f);
    EXPECT_EQ(o.m_angleMax, 0.2f);

    // A clone is of the same kind and emits the same.
    std::unique_ptr<ParticleEmitterShape> copy(sphere->clone());
    EXPECT_EQ(copy->getTypeId(), Qv::Fp::kTypeParticleEmitterShape_Sphere);
    // Equal seeds give both shapes the same draws, so the results can be compared exactly. The
    // clone was taken after the scaling and must carry the scaled radii.
    FastRandom a(5), b(5);
    Point3_float pa, pb;
    Vector3_float da, db;
    sphere->emit(a, pa, da);
    copy->emit(b, pb, db);
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(da, db);
    // The distance from the centre must lie between the scaled radii 2 and 6, with a little room
    // for rounding.
    const float r = pa.x * pa.x + pa.y * pa.y + pa.z * pa.z;
    EXPECT_GE(std::sqrt(r), 2.0f - 1e-4f);
    EXPECT_LE(std::sqrt(r), 6.0f + 1e-4f);

    // A flat disk and a cylinder of radius 0 emit along +Z, never NaN.
    FastRandom random(3);
    // The disk is given the angles 0.5 to 1.0, yet with no ellipse to lean away from they must not
    // show in the direction.
    for (const auto &d : {ParticleShapeDescription::diskJet(0, 0, 0.5f, 1.0f),
                          ParticleShapeDescription::cylinder(0, 0, 1, 0, 0)}) {
        Point3_float p;
        Vector3_float dir;
        shapeOf(d)->emit(random, p, dir);
        EXPECT_EQ(dir, Vector3_float(0, 0, 1));
    }
}

TEST(ParticleShapeTest, WorldFormTransformsWithoutRenormalising)
{
    const auto shape = shapeOf(ParticleShapeDescription::plane(2, 2, 0, 0));
    Qv::Matrix_float m = Qv::Matrix_float::identity;
    m.setScale(2, 2, 2);
    m.setTranslation(Point3_float(10, 0, 0));
    // Two generators with one seed make the local and the world call draw the same birth, so one
    // can be computed from the other.
    FastRandom a(11), b(11);
    Point3_float local, world;
    Vector3_float dl, dw;
    shape->emit(a, local, dl);
    shape->emit(b, m, world, dw);
    EXPECT_FLOAT_EQ(world.x, 10.0f + 2.0f * local.x);
    EXPECT_FLOAT_EQ(world.y, 2.0f * local.y);
    // With both angles 0 the local direction is (0, 0, 1). The matrix scale makes it 2 long, and
    // it stays so.
    EXPECT_FLOAT_EQ(dw.z, 2.0f);
}

TEST(ParticleShapeTest, RandomRotateWithEqualAnglesKeepsTheAngle)
{
    FastRandom random(21);
    // The axes must have length 1, as the dot product below equals the cosine only for unit
    // vectors; 0.6 and 0.8 give 0.36 + 0.64 = 1.
    const Vector3_float axes[] = {Vector3_float(0, 0, 1), Vector3_float(1, 0, 0), Vector3_float(0.6f, 0.8f, 0)};
    for (const Vector3_float &v : axes)
        for (int i = 0; i < 50; ++i) {
            const Vector3_float r = Qv::Fp::randomRotate(v, random, 0.7f, 0.7f);
            EXPECT_NEAR(r.length(), 1.0f, 1e-5f);
            EXPECT_NEAR(r.dot(v), std::cos(0.7f), 1e-5f);
        }
}

TEST(ParticleShapeDeathTest, TheRootAndUnknownKindsStop)
{
    Qv::u8 bytes[8] = {};
    Qv::MemoryInputStream stream(bytes, 8);
    // Each create runs in a child process of its own, so the first call does not move the stream
    // for the second.
    EXPECT_DEATH(ParticleEmitterShape::create(0x2000, stream), "plain emitter shape");
    EXPECT_DEATH(ParticleEmitterShape::create(0x2009, stream), "emitter shape");
}

} // namespace
