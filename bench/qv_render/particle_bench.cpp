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
#include "tests/support/effects/particledescriptions.h"

namespace {

// An emitter with its pool filled by one step of a whole cycle, then held.
struct Filled {
    Filled(int type, int count)
    {
        Qv::TypeInfo::update(); // the registry as start-up links it
        const std::vector<Qv::u8> record = ModelTool::particleEmitterRecord(
            particletest::fillLoopEmitter(type, count, static_cast<float>(count), 1000.0f, 2000.0f));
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
