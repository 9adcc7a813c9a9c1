// Particle emitters of 1,000 and 16,384 live particles: one simulation step
// (process) and one vertex fill (fillSpriteVertexBuffer) per iteration, for
// each of the seven fill loops. The "allocations" counter must stay 0:
// neither path allocates.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/memoryinputstream.h"
#include "base/typeinfo.h"
#include "render/particleemitter.h"
#include "scene/modelmeta.h"
#include "tests/support/allocationcount.h"
#include "tools/modelwriter/particlewriter.h"

namespace {

using ModelTool::ParticleCurveDescription;
using ModelTool::ParticleEmitterDescription;

// Curves that select fill loop `type`; long-lived particles spinning and
// fading over their lives.
ParticleEmitterDescription describe(int type, int count)
{
    ParticleEmitterDescription d;
    d.flags = 0x10000 | 0x6 | 0x40000;
    d.maximum = count;
    d.shape = ModelTool::ParticleShapeDescription::sphere(0.5f, 1.0f, 0.0f, 1.0f);
    d.curve(0, ParticleCurveDescription::constant(static_cast<float>(count)));
    d.curve(1, ParticleCurveDescription::constant(1000.0f));
    d.curve(2, ParticleCurveDescription::constant(2000.0f));
    d.curve(3, ParticleCurveDescription::constant(0.5f));
    d.curve(4, ParticleCurveDescription::constant(1.0f));
    d.curve(9, ParticleCurveDescription::constant(0.5f));
    d.curve(10, ParticleCurveDescription::constant(1.0f));
    d.curve(11, ParticleCurveDescription::constant(-2.0f));
    d.curve(12, ParticleCurveDescription::constant(2.0f));
    d.curve(15, ParticleCurveDescription::line(0.0f, 1.0f));
    d.curve(19, ParticleCurveDescription::line(1.0f, 0.0f));
    d.curve(22, ParticleCurveDescription::constant(-1.0f));
    d.modeValues[1] = 1.0f;
    const ParticleCurveDescription keys = ParticleCurveDescription::keyed({{0, 0}, {0.1f, 1}, {0.8f, 0.5f}, {1, 0}});
    switch (type) {
    case 0:
        d.flags |= 0x200000;
        d.frameColumns = 4;
        d.frameRows = 4;
        d.frameCount = 16;
        d.cyclesPerLife = 1;
        break;
    case 2:
        d.curve(13, keys);
        d.curve(14, keys);
        break;
    case 3:
        d.curve(19, keys);
        break;
    case 4:
        d.flags |= 0x2000000;
        d.curve(19, keys);
        break;
    case 5:
        d.curve(16, ParticleCurveDescription::line(0.0f, 1.0f));
        d.curve(19, keys);
        break;
    case 6:
        d.flags |= 0x2000000;
        d.curve(16, ParticleCurveDescription::line(0.0f, 1.0f));
        d.curve(19, keys);
        break;
    default:
        break;
    }
    return d;
}

// An emitter with its pool filled by one step of a whole cycle, then held.
struct Filled {
    Filled(int type, int count)
    {
        Qv::TypeInfo::update(); // the registry as start-up links it
        const std::vector<Qv::u8> record = ModelTool::particleEmitterRecord(describe(type, count));
        Qv::MemoryInputStream stream(record.data(), static_cast<Qv::s32>(record.size()));
        meta.m_materials.add(Qv::SharedPointer<Qv::Material>()); // no material
        emitter.load(stream, meta);
        emitter.process(1.0f, Qv::Matrix_float::identity);
        emitter.setEmissionStopped(true);
        vertices.resize(static_cast<size_t>(4 * count));
        camera.rotateX_float(0.5f);
    }

    Qv::ModelMeta meta;
    Qv::Fp::ParticleEmitter emitter;
    std::vector<Qv::Fp::SpriteVertex> vertices;
    Qv::Matrix_float camera = Qv::Matrix_float::identity;
};

void report(benchmark::State &state, const Filled &f)
{
    state.counters["allocations"] = static_cast<double>(zztest::allocationCount.load());
    state.counters["particles"] = f.emitter.getLiveCount();
    state.counters["loop"] = f.emitter.m_optimizeType;
}

void process(benchmark::State &state)
{
    Filled f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state) {
        f.emitter.process(1.0f / 60.0f, Qv::Matrix_float::identity);
        benchmark::DoNotOptimize(f.emitter.particles()[0].position);
    }
    zztest::countAllocations = false;
    report(state, f);
}

void fill(benchmark::State &state)
{
    Filled f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state) {
        const Qv::s32 n = f.emitter.fillSpriteVertexBuffer(f.vertices.data(), Qv::Matrix_float::identity, f.camera,
                                                           Qv::DisplayOrientation_0);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    zztest::countAllocations = false;
    report(state, f);
}

BENCHMARK(process)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {1000, 16384}});
BENCHMARK(fill)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {1000, 16384}});

} // namespace
