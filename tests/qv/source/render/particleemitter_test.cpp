// Particle emitters: the record in a model file, the emission-stopped flag
// from animations, pre-warm, reset, copies of the element, and the step's
// cases (emission counts, cycles, stopped emission, skipped births, a full
// pool, deaths, forces, interpolated spawning, flip-book frames).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/effectelement.h"
#include "base/bounds.h"
#include "scene/forcefield.h"
#include "scene/frustum.h"
#include "scene/scene.h"
#include "scene/materialrepository.h"
#include "scene/particleshape.h"
#include "support/effects/particlemodels.h"

namespace {

using effecttest::Loaded;
using ModelTool::NodeDescription;
using particletest::basicEmitter;
using particletest::ParticleCurveDescription;
using particletest::ParticleEmitterDescription;
using particletest::ParticleShapeDescription;
using Qv::Matrix_float;
using Qv::Point3_float;
using Qv::s32;
using Qv::u32;
using Qv::Vector3_float;
using Qv::Fp::ParticleEmitter;

// One emitter node "e" in the test model.
struct One {
    // Builds a whole model around a single node so that the emitter goes through the real loading
    // path. A description the loader refuses therefore stops in this constructor, which the death
    // tests at the end rely on.
    explicit One(const ParticleEmitterDescription& d, float x = 0.0f)
        : loaded(particletest::model({ModelTool::particleEmitterNode("e", d).translated(x, 0, 0)}))
    {
    }
    // Looks the node up by name in the loaded model. The reference points into loaded, so it must
    // not be used after the One is gone.
    ParticleEmitter& emitter() { return particletest::emitter(loaded, "e"); }
    Qv::Fp::EffectElement_ParticleEmitter& element() { return particletest::element(loaded, "e"); }
    Loaded loaded;
};

// The generator state after n draws from the seed.
u32 stateAfter(u32 seed, int n)
{
    // Runs a fresh generator through the same number of draws. Comparing its state with the
    // emitter's pins the exact number of draws a step made, so adding or dropping a draw in the
    // spawn code fails the tests that use this.
    Qv::FastRandom r(seed);
    for (int i = 0; i < n; ++i)
        r.getU32();
    return r.getState();
}

// Returns copies, so a snapshot stays as it was while later steps change the pool in place. Slots
// past the live count are left out because they hold no live particle.
std::vector<Qv::Fp::Particle> liveOf(const ParticleEmitter& e)
{
    return std::vector<Qv::Fp::Particle>(e.particles(), e.particles() + e.getLiveCount());
}

// Compares bytes, not values: the order in the pool counts, and so does every bit of each float.
// That is stricter than a tolerance, and suits runs that must repeat exactly from the same seed.
bool sameParticles(const std::vector<Qv::Fp::Particle>& a, const std::vector<Qv::Fp::Particle>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Qv::Fp::Particle)) == 0;
}

TEST(ParticleEmitterTest, RecordLoadsIntoTheEmitter)
{
    ParticleEmitterDescription d = basicEmitter();
    d.name = "sparks";
    d.reservedBytes[1] = 7;
    d.reservedWords[1] = 0xABCDu;
    d.seed = 99;
    d.duration = 2.5f;
    // The 0x2000000 bit is what the renderMode() check below reads as 1.
    d.flags = 0x10000 | 0x2000000 | 0x6;
    d.maximum = 8;
    d.shape = ParticleShapeDescription::sphere(1, 2, 0, 0.5f);
    // Three keys, to be found again as m_keyCount of parameter 19. Curve 0 is left as
    // basicEmitter() made it, which gives the start value 4 checked below.
    d.curve(19, ParticleCurveDescription::keyed({{0, 0}, {0.5f, 1}, {1, 0}}));
    d.modeValues[0] = 0.25f; // stretch base
    d.modeValues[1] = 0.5f;  // stretch per speed
    d.frameColumns = 4;
    d.frameRows = 2;
    d.frameCount = 8;
    d.frameRate = 12.0f;
    d.loopStartFrame = 2;
    d.cyclesPerLife = 3;
    One one(d);
    ParticleEmitter& e = one.emitter();
    EXPECT_EQ(e.getName(), Qv::PureString("sparks"));
    EXPECT_EQ(e.m_reservedBytes[1], 7);
    EXPECT_EQ(e.m_reservedWords[1], 0xABCDu);
    EXPECT_EQ(e.m_seed, 99u);
    // The generator still stands at the seed, so loading without a pre-warm draws no random
    // numbers. The reset test needs this starting point as well.
    EXPECT_EQ(e.m_random.getState(), 99u);
    EXPECT_EQ(e.m_duration, 2.5f);
    EXPECT_EQ(e.renderMode(), 1u);
    EXPECT_EQ(e.getMaximum(), 8);
    EXPECT_EQ(e.getLiveCount(), 0);
    ASSERT_NE(e.getShape(), nullptr);
    EXPECT_EQ(e.getShape()->getTypeId(), Qv::Fp::kTypeParticleEmitterShape_Sphere);
    EXPECT_EQ(e.parameter(19).m_keyCount, 3);
    EXPECT_EQ(e.parameter(0).m_start, 4.0f);
    EXPECT_EQ(e.m_stretchBase, 0.25f);
    EXPECT_EQ(e.m_stretchPerSpeed, 0.5f);
    EXPECT_EQ(e.m_initialAngleMin, 0.0f);
    EXPECT_EQ(e.m_frameColumns, 4);
    EXPECT_EQ(e.m_frameRows, 2);
    EXPECT_EQ(e.m_frameCount, 8);
    EXPECT_EQ(e.m_frameRate, 12.0f);
    EXPECT_EQ(e.m_loopStartFrame, 2);
    EXPECT_EQ(e.m_cyclesPerLife, 3);
    ASSERT_NE(e.material(), nullptr);
    // Compares addresses: the emitter refers to the model's own material object, not to an equal
    // copy.
    EXPECT_EQ(e.material(), one.loaded.meta().m_materials[0].get());
    // The element is a processable and the emitter an animatable of the model.
    EXPECT_EQ(one.loaded.model().getProcessables().getCount(), 1);
    // The cast yields the address of the emitter's Animatable base, which is what the list holds.
    // Comparing untyped addresses could fail if that base does not come first in the object.
    bool animatable = false;
    for (s32 i = 0; i < one.loaded.model().getAnimatables().getCount(); ++i)
        animatable |= one.loaded.model().getAnimatables()[i] == static_cast<Qv::Animatable*>(&e);
    EXPECT_TRUE(animatable);
    EXPECT_EQ(e.animatableCategory(), 0x202000);
}

TEST(ParticleEmitterTest, MaximumZeroNeverSpawnsAndNeverJoinsAScene)
{
    ParticleEmitterDescription none = basicEmitter();
    none.maximum = 0;
    ParticleEmitterDescription local = basicEmitter();
    local.flags |= ParticleEmitter::flagLocalSpace;
    Loaded loaded(particletest::model({ModelTool::particleEmitterNode("none", none),
                                       ModelTool::particleEmitterNode("world", basicEmitter()).translated(5, 0, 0),
                                       ModelTool::particleEmitterNode("local", local).translated(5, 0, 0)}));
    ParticleEmitter& e = particletest::emitter(loaded, "none");
    // Twenty steps of 0.25 s at 4 births per second would ask for 20 particles, so the zero count
    // below comes from the empty pool and not from too short a run.
    for (int i = 0; i < 20; ++i)
        e.process(0.25f, Matrix_float::identity);
    EXPECT_EQ(e.getLiveCount(), 0);
    EXPECT_EQ(e.particles(), nullptr);

    Qv::Fp::Scene scene;
    scene.add(loaded.model());
    // Three emitter nodes went in and two come out: the one with maximum 0 is left out. The others
    // keep their order, so "world" moves up to index 0.
    ASSERT_EQ(scene.getRenderables().getCount(), 2);
    EXPECT_EQ(scene.getRenderables()[0], &particletest::element(loaded, "world"));
    scene.remove(loaded.model());

    // World particles are drawn with the identity, local ones with the node's
    // matrix; a scene draws an emitter only while particles live.
    ParticleEmitter& world = particletest::emitter(loaded, "world");
    Matrix_float m;
    // The node sits at x = 5, yet the matrix must be the identity. World particles get the node's
    // transform at birth, and applying it again when drawing would shift them twice.
    EXPECT_EQ(world.getModelMatrix(particletest::element(loaded, "world"), m), 0);
    EXPECT_EQ(m, Matrix_float::identity);
    particletest::emitter(loaded, "local").getModelMatrix(particletest::element(loaded, "local"), m);
    EXPECT_EQ(m.getTranslation(), Point3_float(5, 0, 0));
    const Qv::Fp::PerspectiveFrustum frustum(1, 1, 1, 2);
    // Nothing has been emitted yet, so the result is 0. The step of 0.5 s after it gives two
    // births, and the same call then returns 3.
    EXPECT_EQ(world.bound(frustum, Matrix_float::identity), 0);
    world.process(0.5f, Matrix_float::identity);
    EXPECT_EQ(world.bound(frustum, Matrix_float::identity), 3);
    Qv::BoundingSphere_float sphere;
    world.getBoundingSphere(particletest::element(loaded, "world"), sphere);
    // The radius is a fixed huge value, not one fitted to the two live particles.
    EXPECT_EQ(sphere.radius, 1.0e15f);
    EXPECT_EQ(world.nSurfaces(), 1);
    EXPECT_EQ(world.surface(0), static_cast<Qv::Fp::RenderableSurface*>(&world));
}

TEST(ParticleEmitterTest, EmissionFlagFromAnimations)
{
    One one(basicEmitter());
    ParticleEmitter& e = one.emitter();
    struct Case {
        float value;
        bool stopped;
    };
    // The limit is strict: 0.51 stops emission and 0.5 itself does not. The expected results
    // alternate, so from the second case on a call that did nothing would be noticed.
    for (const Case c : {Case{0.51f, true}, Case{0.5f, false}, Case{1.0f, true}, Case{0.0f, false}}) {
        e.animatableSet(0, c.value);
        EXPECT_EQ(e.isEmissionStopped(), c.stopped) << c.value;
    }
    // Slot 3 drives the same flag as slot 0, but is given a bool instead of a float.
    e.animatableSet(3, true);
    EXPECT_TRUE(e.isEmissionStopped());
    e.animatableSet(3, false);
    EXPECT_FALSE(e.isEmissionStopped());
}

TEST(ParticleEmitterTest, PreWarmSteps)
{
    struct Case {
        float total, step;
        std::vector<float> steps;
    };
    // The steps must add up to the total. For 1.0 in steps of 0.3, three full steps cover 0.9 and
    // the last is cut to 0.1. A total of zero or less gives no step, while a step of zero or less,
    // or one above the total, gives a single step over the whole time.
    const Case cases[] = {
        {1.0f, 0.3f, {0.3f, 0.3f, 0.3f, 0.1f}},
        {0.0f, 0.3f, {}},
        {-1.0f, 0.3f, {}},
        {0.5f, 0.0f, {0.5f}},
        {0.5f, -2.0f, {0.5f}},
        {0.5f, 1.0f, {0.5f}},
    };
    for (const Case& c : cases) {
        std::vector<float> steps;
        Qv::Fp::EffectElement_ParticleEmitter::forEachPreWarmStep(c.total, c.step,
                                                                  [&](float dt) { steps.push_back(dt); });
        // Stops the test on a wrong count, because the loop below indexes the expected list by the
        // actual number of steps.
        ASSERT_EQ(steps.size(), c.steps.size()) << c.total << " " << c.step;
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_NEAR(steps[i], c.steps[i], 1e-6f);
    }
    // A vanishing step is lengthened: loading ends.
    int count = 0;
    // Taken literally, this would be 10^12 calls, and adding 1e-12 to a float near 1 does not
    // change it, so a plain running sum would never arrive. The bound allows 65536 steps and one
    // more for a rounding remainder.
    Qv::Fp::EffectElement_ParticleEmitter::forEachPreWarmStep(1.0f, 1e-12f, [&](float) { ++count; });
    EXPECT_LE(count, 65537);

    // A loaded emitter with a pre-warm has run ahead; reset runs it again
    // from the seed, to the same particles.
    ParticleEmitterDescription d = basicEmitter();
    d.preWarmTime = 1.0f;
    d.preWarmStep = 0.3f;
    One one(d);
    ParticleEmitter& e = one.emitter();
    // One second at 4 per second is four births, but the steps 0.3, 0.3, 0.3 and 0.1 do not add up
    // exactly in floats, so the fourth may still be pending.
    EXPECT_GE(e.getLiveCount(), 3);
    EXPECT_NEAR(e.m_time, 1.0f, 1e-5f);
    const std::vector<Qv::Fp::Particle> warm = liveOf(e);
    e.process(0.5f, Matrix_float::identity);
    // This is the element's reset, which repeats the pre-warm. The emitter's own reset, used in
    // the next test, goes back to time 0 with no particles. The step before it makes the state
    // differ, so an empty reset would be caught.
    one.element().reset();
    EXPECT_TRUE(sameParticles(liveOf(e), warm));
}

TEST(ParticleEmitterTest, ResetReproducesTheSameParticles)
{
    ParticleEmitterDescription d = basicEmitter();
    d.shape = ParticleShapeDescription::sphere(0.5f, 1.0f, 0.1f, 0.8f);
    d.flags = 0x10000 | 0x6 | 0x40000;
    d.curve(0, ParticleCurveDescription::constant(30.0f));
    // Lifetimes lie between 0.2 s and 0.6 s while a run lasts 0.4 s, so particles can die on the
    // way. The repeat then has to match the order that deaths leave in the pool too, not just the
    // births.
    d.curve(1, ParticleCurveDescription::constant(0.2f));
    d.curve(2, ParticleCurveDescription::constant(0.6f));
    d.curve(11, ParticleCurveDescription::constant(1.0f));
    d.curve(12, ParticleCurveDescription::constant(2.0f));
    d.maximum = 64;
    One one(d);
    ParticleEmitter& e = one.emitter();
    Matrix_float w = Matrix_float::identity;
    // The matrix is set anew in each pass, from x = 0 to x = 1.1, so the second run sees the same
    // motion as the first although w is shared between them.
    auto run = [&] {
        for (int i = 0; i < 12; ++i) {
            w.setTranslation(Point3_float(0.1f * i, 0, 0));
            e.process(1.0f / 30.0f, w);
        }
        return liveOf(e);
    };
    const std::vector<Qv::Fp::Particle> first = run();
    ASSERT_GT(first.size(), 3u);
    const Matrix_float previous = e.m_previousMatrix;
    e.reset();
    EXPECT_EQ(e.getLiveCount(), 0);
    EXPECT_EQ(e.m_time, 0.0f);
    EXPECT_EQ(e.m_remainder, 0.0f);
    EXPECT_EQ(e.m_random.getState(), 1u);
    // Reset leaves the previous matrix alone. The second run still matches, because that matrix
    // has no say while no particle is alive.
    EXPECT_EQ(e.m_previousMatrix, previous);
    EXPECT_TRUE(sameParticles(run(), first));
}

TEST(ParticleEmitterTest, EmissionCountsAndCycles)
{
    // 4 per second over a 1 s cycle, steps of 0.125 s: one particle every
    // second step, the half particle carried over.
    {
        One one(basicEmitter());
        ParticleEmitter& e = one.emitter();
        std::vector<int> counts;
        // Each step adds 0.125 x 4 = 0.5 to the remainder, and a birth takes 1 from it. Both
        // numbers are exact in binary, so the counts can be compared without a tolerance.
        for (int i = 0; i < 8; ++i) {
            e.process(0.125f, Matrix_float::identity);
            counts.push_back(e.getLiveCount());
        }
        EXPECT_EQ(counts, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 4}));
        EXPECT_FLOAT_EQ(e.m_time, 1.0f); // a cycle ends at 1, wraps past it
        e.process(0.125f, Matrix_float::identity);
        EXPECT_FLOAT_EQ(e.m_time, 0.125f);
    }
    // dt above the duration: at most one cycle of time and of particles.
    {
        ParticleEmitterDescription d = basicEmitter();
        d.curve(0, ParticleCurveDescription::constant(10.0f));
        One one(d);
        ParticleEmitter& e = one.emitter();
        // Without the limit, 5 s at 10 per second would ask for 50 births. The step is cut to the
        // 1 s duration, which gives 10.
        e.process(5.0f, Matrix_float::identity);
        EXPECT_EQ(e.getLiveCount(), 10);
        EXPECT_FLOAT_EQ(e.m_time, 1.0f);
    }
    // A looping step across the end of the cycle integrates both pieces:
    // rate 0 to 10 over the cycle, from 0.9 to 0.1 is 0.95 + 0.05 = 1.
    {
        ParticleEmitterDescription d = basicEmitter();
        d.curve(0, ParticleCurveDescription::line(0.0f, 10.0f));
        One one(d);
        ParticleEmitter& e = one.emitter();
        // Sets the time directly to 0.9 of the cycle. The mean rate is 9.5 over the first 0.1 and
        // 0.5 over the second, hence 0.95 + 0.05. Taking the rate at the start for the whole step
        // would give 9 x 0.2 = 1.8.
        e.m_time = 0.9f;
        e.process(0.2f, Matrix_float::identity);
        EXPECT_EQ(e.getLiveCount(), 1);
        EXPECT_NEAR(e.m_remainder, 0.0f, 1e-5f);
        EXPECT_NEAR(e.m_time, 0.1f, 1e-6f);
    }
    // Not looping: the time stops at 1 and the emitter freezes until reset.
    {
        ParticleEmitterDescription d = basicEmitter();
        d.flags = 0;
        One one(d);
        ParticleEmitter& e = one.emitter();
        // The first step gives 0.75 x 4 = 3 births. Only 0.25 s of the second still fits into the
        // cycle and gives the fourth; a looping emitter would have had 6 after both. The third
        // step must change nothing at all.
        e.process(0.75f, Matrix_float::identity);
        e.process(0.75f, Matrix_float::identity);
        EXPECT_EQ(e.m_time, 1.0f);
        EXPECT_EQ(e.getLiveCount(), 4);
        const std::vector<Qv::Fp::Particle> frozen = liveOf(e);
        e.process(0.75f, Matrix_float::identity);
        EXPECT_TRUE(sameParticles(liveOf(e), frozen));
    }
}

TEST(ParticleEmitterTest, StoppedEmissionLetsTheLiveParticlesRunOut)
{
    ParticleEmitterDescription d = basicEmitter();
    // Minimum and maximum lifetime are both 1 s, so it is certain that the step of 1.0 s further
    // down kills both particles, whatever was drawn.
    d.curve(1, ParticleCurveDescription::constant(1.0f));
    d.curve(2, ParticleCurveDescription::constant(1.0f));
    One one(d);
    ParticleEmitter& e = one.emitter();
    e.process(0.5f, Matrix_float::identity);
    ASSERT_EQ(e.getLiveCount(), 2);
    e.setEmissionStopped(true);
    const float z = e.particle(0).position.z;
    // Kept until the end of the test: none of the three steps with stopped emission may draw a
    // number.
    const u32 state = e.m_random.getState();
    e.process(0.25f, Matrix_float::identity);
    EXPECT_EQ(e.getLiveCount(), 2);
    EXPECT_GT(e.particle(0).position.z, z);
    EXPECT_FLOAT_EQ(e.m_time, 0.75f);
    e.process(1.0f, Matrix_float::identity); // every particle dies, before it would move
    EXPECT_EQ(e.getLiveCount(), 0);
    e.process(0.5f, Matrix_float::identity); // only the time goes on
    // The time runs on and wraps with no particle alive: 0.75 + 1.0 leaves 0.75, and another 0.5
    // leaves 0.25.
    EXPECT_FLOAT_EQ(e.m_time, 0.25f);
    EXPECT_EQ(e.getLiveCount(), 0);
    EXPECT_EQ(e.m_random.getState(), state);
}

TEST(ParticleEmitterTest, SkippedBirthsAndAFullPool)
{
    // A lifetime of 0: every birth would already be dead; it costs two draws.
    {
        ParticleEmitterDescription d = basicEmitter();
        d.curve(1, ParticleCurveDescription::constant(0.0f));
        d.curve(2, ParticleCurveDescription::constant(0.0f));
        One one(d);
        ParticleEmitter& e = one.emitter();
        e.process(0.75f, Matrix_float::identity);
        EXPECT_EQ(e.getLiveCount(), 0);
        // 0.75 s at 4 per second is three births, each given up after the draws for r and the
        // lifetime: 3 x 2 = 6.
        EXPECT_EQ(e.m_random.getState(), stateAfter(1, 6));
    }
    // A pool of 3 and ten births: three births of nine draws each (r,
    // lifetime, two of the omni shape, speed, bits, size, spin, angle), the
    // rest dropped without draws; the previous matrix still follows.
    {
        ParticleEmitterDescription d = basicEmitter();
        d.maximum = 3;
        d.curve(0, ParticleCurveDescription::constant(10.0f));
        One one(d);
        ParticleEmitter& e = one.emitter();
        Matrix_float w = Matrix_float::identity;
        w.setTranslation(Point3_float(1, 2, 3));
        e.process(1.0f, w);
        EXPECT_EQ(e.getLiveCount(), 3);
        EXPECT_EQ(e.m_random.getState(), stateAfter(1, 27));
        // The matrix is stored even though births were dropped. Otherwise the next interpolated
        // step would start from an old position.
        EXPECT_EQ(e.m_previousMatrix, w);
    }
}

TEST(ParticleEmitterTest, DeathsMoveTheLastParticleIntoTheGap)
{
    ParticleEmitterDescription d = basicEmitter();
    d.flags |= 0x80000; // no births
    One one(d);
    ParticleEmitter& e = one.emitter();
    // Fills the pool by hand, which needs a maximum of at least 3. The slots are cleared first
    // because no birth has set them up, and size serves as a tag to tell the particles apart after
    // the move.
    for (s32 i = 0; i < 3; ++i) {
        Qv::Fp::Particle& p = e.particles()[i];
        std::memset(&p, 0, sizeof p);
        p.lifetime = 1.0f;
        // Age is a fraction of the lifetime. Particle 0 goes from 0.95 to 1.05 and dies; the
        // others reach 0.2.
        p.age = i == 0 ? 0.95f : 0.1f;
        p.size = float(i);
        p.velocity.z = 1.0f;
    }
    e.m_liveCount = 3;
    e.process(0.1f, Matrix_float::identity);
    // Particle 0 died before anything moved; the last one took its place
    // and moved once.
    ASSERT_EQ(e.getLiveCount(), 2);
    EXPECT_EQ(e.particle(0).size, 2.0f);
    // One move at speed 1 for 0.1 s gives 0.1. If the loop handled the moved particle twice it
    // would be at 0.2 with an age of 0.3; if it skipped the slot after the swap, it would still be
    // at 0.
    EXPECT_FLOAT_EQ(e.particle(0).position.z, 0.1f);
    EXPECT_FLOAT_EQ(e.particle(0).age, 0.2f);
    EXPECT_EQ(e.particle(1).size, 1.0f);
}

TEST(ParticleEmitterTest, ForceFieldsActOnLiveAndNewbornParticles)
{
    NodeDescription field = ModelTool::forceFieldNode("g", Qv::Fp::kTypeForceField_Constant,
                                                      ModelTool::constantForceFieldRecord(0, 0, -10));
    ParticleEmitterDescription d = basicEmitter();
    // Curves 3 and 4 at zero take away the starting speed, so the field accounts for the whole
    // velocity checked below.
    d.curve(3, ParticleCurveDescription::constant(0.0f));
    d.curve(4, ParticleCurveDescription::constant(0.0f));
    // Force fields are named by node index. Index 4 is the first node handed to the test model
    // here, so the field has to stay first in the list below.
    d.forceFields = {4};
    Loaded loaded(particletest::model({field, ModelTool::particleEmitterNode("e", d)}));
    ParticleEmitter& e = particletest::emitter(loaded, "e");
    ASSERT_EQ(e.getForceFields().getCount(), 1);
    e.process(0.5f, Matrix_float::identity);
    ASSERT_EQ(e.getLiveCount(), 2);
    // A newborn gets velocity force x elapsed and moves for the elapsed time.
    for (s32 i = 0; i < 2; ++i) {
        const Qv::Fp::Particle& p = e.particle(i);
        const float elapsed = p.age * p.lifetime;
        EXPECT_NEAR(p.velocity.z, -10.0f * elapsed, 1e-5f);
        // The velocity is updated first and then used for the whole elapsed time, so there is no
        // factor of one half. With 0.25 s elapsed the velocity is -2.5 and the position -0.625.
        EXPECT_NEAR(p.position.z, -10.0f * elapsed * elapsed, 1e-5f);
    }
    const float v0 = e.particle(0).velocity.z;
    e.process(0.1f, Matrix_float::identity);
    // An already live particle gets the force for the full step: -10 x 0.1 = -1.
    EXPECT_NEAR(e.particle(0).velocity.z, v0 - 1.0f, 1e-5f);
}

TEST(ParticleEmitterTest, InterpolatedSpawningSpreadsBirthsAlongTheMotion)
{
    ParticleEmitterDescription d = basicEmitter();
    d.flags = 0x10000 | 0x10000000;
    d.curve(0, ParticleCurveDescription::constant(4.0f));
    d.curve(3, ParticleCurveDescription::constant(0.0f));
    d.curve(4, ParticleCurveDescription::constant(0.0f));
    One one(d);
    ParticleEmitter& e = one.emitter();
    // An idle emitter starts from where it is: the previous matrix counts
    // only while particles live.
    e.process(0.25f, Matrix_float::identity);
    ASSERT_EQ(e.getLiveCount(), 1);
    Matrix_float w = Matrix_float::identity;
    w.setScale(2, 2, 2);
    w.setTranslation(Point3_float(8, 0, 0));
    // Four births fall at 1/4, 2/4, 3/4 and 4/4 of the way from x = 0 to x = 8. With no starting
    // speed they stay where they were born.
    e.process(1.0f, w);
    ASSERT_EQ(e.getLiveCount(), 5);
    std::vector<float> xs;
    for (s32 i = 1; i < 5; ++i) {
        xs.push_back(e.particle(i).position.x);
        // All four have the same size: the scale comes from the new matrix and is not interpolated
        // like the position.
        EXPECT_FLOAT_EQ(e.particle(i).size, 2.0f);
    }
    EXPECT_EQ(xs, (std::vector<float>{2, 4, 6, 8}));
}

TEST(ParticleEmitterTest, MirrorAndSpinBitsComeFromOneDraw)
{
    struct Case {
        Qv::u32 flags;
        bool mirroredMatrix;
    };
    for (const Case c : {Case{0x10000 | 0x6 | 0x40000, false}, Case{0x10000 | 0x2000000, true},
                         Case{0x10000 | 0x2000000, false}}) {
        ParticleEmitterDescription d = basicEmitter();
        d.flags = c.flags;
        d.maximum = 64;
        d.curve(0, ParticleCurveDescription::constant(64.0f));
        d.curve(11, ParticleCurveDescription::constant(1.0f));
        d.curve(12, ParticleCurveDescription::constant(1.0f));
        One one(d);
        ParticleEmitter& e = one.emitter();
        Matrix_float w = Matrix_float::identity;
        if (c.mirroredMatrix)
            w.m[0] = -1.0f;
        e.process(1.0f, w);
        ASSERT_EQ(e.getLiveCount(), 64);
        int seen[8] = {};
        int negative = 0;
        // The spin curves are constant at 1, so a negative spin can only come from a random sign.
        for (s32 i = 0; i < 64; ++i) {
            ++seen[e.particle(i).mirrorBits & 7];
            negative += e.particle(i).spin < 0.0f ? 1 : 0;
        }
        if (c.flags & 0x6) {
            // Random mirrors in both directions, and random spin signs.
            for (int bits : {0, 2, 4, 6})
                EXPECT_GT(seen[bits], 4) << bits;
            // About half of 64 should be negative. The limits are wide, and since the seed is
            // fixed the result does not vary between runs.
            EXPECT_GT(negative, 16);
            EXPECT_LT(negative, 48);
        } else {
            // Stretched quads from a mirroring matrix mirror V; nothing else does.
            EXPECT_EQ(seen[c.mirroredMatrix ? 4 : 0], 64);
            EXPECT_EQ(negative, 0);
        }
    }
}

TEST(ParticleEmitterTest, FlipBookFramesWrap)
{
    struct Case {
        u32 mode;
        s32 count, loopStart;
        float rate;
        s32 cycles;
        float expected;
    };
    // One second per step; by rate 5 frames per second, over a life of 10 s.
    const Case cases[] = {
        {0x100000, 4, 1, 5.0f, 0, 2.0f},   // 5 -> 5 - 3 = 2
        {0x100000, 0, 0, 5.0f, 0, 0.0f},   // no frames: frame 0, no endless loop
        {0x100000, 3, 3, 5.0f, 0, 0.0f},   // loop start at the count: frame 0
        {0x200000, 4, 0, 0.0f, 20, 0.0f},  // 4 x 20 frames over 10 s: 8 -> 0
        {0x300000, 4, 0, 5.0f, 2, 0.0f},   // frame animation 3 counts as none
    };
    for (const Case& c : cases) {
        ParticleEmitterDescription d = basicEmitter();
        d.flags = 0x10000 | c.mode;
        d.duration = 100.0f;
        // With rate 0, and a duration of 100 s that keeps the cycle from ending, the particle
        // placed by hand below is the only one.
        d.curve(0, ParticleCurveDescription::constant(0.0f));
        d.frameCount = c.count;
        // The loop covers the frames from the loop start to the count. With count 4 and start 1 it
        // is 3 frames long, so frame 5 goes back to 2. With count 3 and start 3 its length is 0,
        // and going back by that could not bring the frame into range.
        d.loopStartFrame = c.loopStart;
        d.frameRate = c.rate;
        d.cyclesPerLife = c.cycles;
        One one(d);
        ParticleEmitter& e = one.emitter();
        // The particle starts at age 0 and frame 0. One second of its 10 s life is a tenth, so 20
        // cycles of 4 frames put it at 80 x 0.1 = 8 before wrapping.
        Qv::Fp::Particle& p = e.particles()[0];
        std::memset(&p, 0, sizeof p);
        p.lifetime = 10.0f;
        p.velocity.z = 0.0f;
        e.m_liveCount = 1;
        e.process(1.0f, Matrix_float::identity);
        EXPECT_FLOAT_EQ(e.particle(0).frame, c.expected) << c.mode << " " << c.count;
    }
}

TEST(ParticleEmitterTest, CopiesShareOrCopyTheEmitter)
{
    One one(basicEmitter());
    ParticleEmitter& e = one.emitter();
    e.process(0.5f, Matrix_float::identity);

    // Bit 2 clear: both elements drive and draw the very same emitter.
    Qv::Fp::Model shared;
    one.loaded.model().copyTo(shared, 1, false);
    auto& sharedElement = static_cast<Qv::Fp::EffectElement_ParticleEmitter&>(shared.getSpaceByName("e"));
    EXPECT_EQ(sharedElement.getEmitter(), &e);
    // Stepping through the copied element adds two births to the two already there. The original
    // reference sees all four, which shows there is a single state.
    sharedElement.process(0.5f);
    EXPECT_EQ(e.getLiveCount(), 4);

    // Bit 2 set: a copy with the same particles and the destination's
    // material at the same index.
    Qv::Fp::Model copied;
    // The value 5 is bits 0 and 2, so the emitter is copied but the material is not cloned; both
    // emitters therefore end up with the same material pointer.
    one.loaded.model().copyTo(copied, 5, false);
    ParticleEmitter* copy = static_cast<Qv::Fp::EffectElement_ParticleEmitter&>(copied.getSpaceByName("e")).getEmitter();
    ASSERT_NE(copy, &e);
    EXPECT_TRUE(sameParticles(liveOf(*copy), liveOf(e)));
    EXPECT_EQ(copy->material(), e.material());
    EXPECT_EQ(copy->getName(), e.getName());
    EXPECT_NE(copy->getShape(), e.getShape());
    // One more birth in the copy alone. The original staying at 4 shows that the two pools are
    // separate.
    copy->process(0.25f, Matrix_float::identity);
    EXPECT_EQ(e.getLiveCount(), 4);
    EXPECT_EQ(copy->getLiveCount(), 5);

    // All bits: the material is cloned into the repository.
    Qv::Fp::Model deep;
    one.loaded.model().copyTo(deep, 0xFFFFFFFFu, false);
    ParticleEmitter* clone = static_cast<Qv::Fp::EffectElement_ParticleEmitter&>(deep.getSpaceByName("e")).getEmitter();
    ASSERT_NE(clone->material(), nullptr);
    EXPECT_NE(clone->material(), e.material());
    // An index of 0 or more means the repository has taken the clone in.
    EXPECT_GE(clone->material()->getRepositoryIndex(), 0);
    // The copies go before the original, because shared still refers to its emitter and copied to
    // its material.
    deep.destroy();
    copied.destroy();
    shared.destroy();
    one.loaded.release();
}

// The emitter's stops while its model file is read name the file.
TEST(ParticleEmitterDeathTest, StopsNameTheModelFile)
{
    ParticleEmitterDescription d = basicEmitter();
    d.maximum = -1;
    // The statement runs in a child process, so the stop does not end the test and d can be used
    // again. The pattern is matched against the child's error output, where the name given to
    // loadNamed must appear.
    EXPECT_DEATH(effecttest::loadNamed(particletest::model({ModelTool::particleEmitterNode("e", d)}), "gfx/sparks.qvm"),
                 "maximum particles -1 is outside 0 to [0-9]+ \\(gfx/sparks\\.qvm\\)");
    // Starts again from a valid description, so that each stop has exactly one cause.
    d = basicEmitter();
    d.forceFields = {1};
    EXPECT_DEATH(effecttest::loadNamed(particletest::model({ModelTool::particleEmitterNode("e", d)}), "gfx/sparks.qvm"),
                 "names a node that is not a force field \\(gfx/sparks\\.qvm\\)");
    d = basicEmitter();
    // The message prints the type in decimal: 0x2000 is 8192.
    d.shape.typeId = 0x2000;
    EXPECT_DEATH(effecttest::loadNamed(particletest::model({ModelTool::particleEmitterNode("e", d)}), "gfx/sparks.qvm"),
                 "model file: a plain emitter shape \\(type 8192\\) cannot be created \\(gfx/sparks\\.qvm\\)");
}

TEST(ParticleEmitterDeathTest, IndicesAreChecked)
{
    {
        ParticleEmitterDescription d = basicEmitter();
        d.material = 3;
        EXPECT_DEATH(One{d}, "particle emitter material index 3");
    }
    {
        ParticleEmitterDescription d = basicEmitter();
        d.forceFields = {1}; // the lamp: no force field
        EXPECT_DEATH(One{d}, "force-field index 1 names a node that is not a force field");
    }
    {
        ParticleEmitterDescription d = basicEmitter();
        // An index with no node behind it, unlike index 1 above, which names an existing node of
        // the wrong kind.
        d.forceFields = {40};
        EXPECT_DEATH(One{d}, "force-field index 40");
    }
    {
        ParticleEmitterDescription d = basicEmitter();
        d.maximum = -1;
        EXPECT_DEATH(One{d}, "maximum particles -1 is outside");
    }
    {
        // Mesh particles in a model without meshes.
        ParticleEmitterDescription d = basicEmitter();
        d.flags |= 0x4000000;
        // The description names mesh 0 and the model has none, so the stop comes from looking up
        // the component and not from the record itself.
        d.meshes = {0};
        EXPECT_DEATH(One{d}, "no model component of type 45057");
    }
}

} // namespace
