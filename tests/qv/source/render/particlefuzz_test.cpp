// Damaged emitter records: every mutation of a valid record must end in a
// model that loads and runs (steps, vertex fills, copies, resets), or in the
// orderly stop; never in a crash, a hang or a sanitizer report. Each case
// runs in a forked child.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "render/effectelement.h"
#include "scene/forcefield.h"
#include "support/effects/particlemodels.h"
#include "qv/source/scene/fuzzsupport.h"

namespace {

using particletest::ParticleCurveDescription;
using Qv::u32;
using Qv::u8;

// A record that uses every part: a name, keyed curves, stretched quads with
// random mirrors, frames by rate, interpolated spawning and a force field.
std::vector<u8> fuzzBaseRecord()
{
    particletest::ParticleEmitterDescription d = particletest::fillLoopEmitter(0, 32, 60.0f, 0.2f, 0.6f);
    d.name = "fuzz";
    d.flags = 0x10000 | 0x6 | 0x2000000 | 0x100000 | 0x10000000;
    d.preWarmTime = 0.25f;
    d.preWarmStep = 0.1f;
    d.frameCount = 8;
    d.frameRate = 24.0f;
    d.loopStartFrame = 2;
    d.curve(0, ParticleCurveDescription::keyed({{0, 10}, {0.5f, 80}, {1, 10}}));
    d.forceFields = {4};
    return ModelTool::particleEmitterRecord(d);
}

void fuzzLoadAndRun(const std::vector<u8> &record)
{
    ModelTool::NodeDescription field = ModelTool::forceFieldNode(
        "pull", Qv::Fp::kTypeForceField_PointExponentialDecay, ModelTool::exponentialForceFieldRecord(2, 1));
    ModelTool::NodeDescription emitter;
    emitter.typeId = Qv::Fp::kTypeEffectElement_ParticleEmitter;
    emitter.named("e").translated(1, 0, 0);
    emitter.kindRecord = record;
    effecttest::Loaded loaded(particletest::model({field, emitter}));
    Qv::Fp::EffectElement_ParticleEmitter &element = particletest::element(loaded, "e");
    Qv::Fp::ParticleEmitter &e = *element.getEmitter();
    std::vector<Qv::Fp::SpriteVertex> vertices(static_cast<size_t>(4 * (e.getMaximum() < 16384 ? e.getMaximum() : 16384)));
    Qv::Matrix_float camera = Qv::Matrix_float::identity;
    camera.rotateX_float(0.3f);
    float sum = 0.0f;
    for (int i = 0; i < 20; ++i) {
        element.process(1.0f / 30.0f);
        const Qv::s32 n = e.fillSpriteVertexBuffer(vertices.data(), Qv::Matrix_float::identity, camera,
                                                   Qv::DisplayOrientation(i & 3));
        sum += static_cast<float>(n);
    }
    Qv::Fp::Model copy;
    loaded.model().copyTo(copy, 5, false);
    static_cast<Qv::Fp::EffectElement_ParticleEmitter &>(copy.getSpaceByName("e")).process(0.1f);
    element.reset();
    std::printf("%f %d\n", static_cast<double>(sum), e.getLiveCount());
    copy.destroy();
    loaded.release();
}

const std::vector<u32> kParticleFuzzInteresting = {0,      1,      2,      255,    0xFFFFFFFFu, 0x7FFFFFFFu,
                                                   0x80000000u, 0x2000, 0x2004, 0x2009, 0x7F800000u, 0xFF800000u,
                                                   0x7FC00000u, 16384,  0x3F800000u, 257, 4, 40};

TEST(ParticleFuzzTest, BaseRecordRunsInProcess)
{
    testing::internal::CaptureStdout();
    fuzzLoadAndRun(fuzzBaseRecord());
    EXPECT_FALSE(testing::internal::GetCapturedStdout().empty());
}

TEST(ParticleFuzzTest, MutatedRecordsRunOrStopInOrder)
{
    scenetest::expectMutationsEndInOrder(fuzzBaseRecord(), kParticleFuzzInteresting, 7000, 160,
                                         [](const std::vector<u8> &bytes, int) { fuzzLoadAndRun(bytes); });
}

} // namespace
