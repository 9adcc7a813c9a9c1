// One frame of an animation of 200 channels of 300 keys each, played by
// searching every channel (setToAndApply) and by going on from the cursors
// (forwardToAndApply), for linear and Bezier curves. The "allocations"
// counter must stay 0: evaluation allocates nothing.
#include <benchmark/benchmark.h>

#include <vector>

#include "animwriter.h"
#include "base/memoryinputstream.h"
#include "scene/animatable.h"
#include "scene/animation.h"
#include "scene/animationchannels.h"
#include "tests/support/countingnew.h"

namespace {

// Builds 200 targets, gives each one channel read back from a record in memory, and times an
// iterator applying the whole animation once per iteration. Scene owns the targets, the instance
// and the iterator, and its constructor ends by applying time 0, so the cursors have a starting
// point before run takes its first step. run then advances time by 1/60 per iteration, its two
// flags choosing the curve type and the way of moving.
constexpr int nodeCount = 200;
constexpr int keyCount = 300;
constexpr float frameTime = 1.0f / 60.0f;

// Takes the writes as a scene node's translation would.
class Target : public Qv::Animatable
{
public:
    Qv::s32 animatableCategory() const override { return categorySpace; }
    const Qv::IString *animatableName() const override { return nullptr; }
    // The mask keeps the index inside the four floats: parameter 5 would land in values[1]. Scene
    // passes only 0 to 2.
    void animatableSet(Qv::s32 parameter, float value) override { values[parameter & 3] = value; }
    using Qv::Animatable::animatableSet;
    float values[4] = {};
};

// K must be the type the record was written for, because the downcast is not checked at run time.
template<class K>
K *makeChannel(const std::vector<Qv::u8> &record)
{
    Qv::MemoryInputStream stream(record.data(), static_cast<Qv::s32>(record.size()));
    return static_cast<K *>(K::m_stypeInfo.getCreator().create(stream));
}

struct Scene
{
    explicit Scene(bool bezier) : targets(nodeCount)
    {
        instance.m_length = static_cast<float>(keyCount);
        instance.m_rate = 30.0f;
        instance.m_loopMode = 1;
        for (int n = 0; n < nodeCount; ++n) {
            Qv::AnimationChannel_float *channel;
            if (bezier) {
                std::vector<AnimTool::BezierSegment> segments;
                for (int k = 0; k < keyCount; ++k)
                    segments.push_back({{float(k), 1, 0, 0}, {float(n + k % 7), 0.5f, -0.25f, 0.125f}});
                channel = makeChannel<Qv::AnimationChannel_float_Bezier_float>(AnimTool::bezierFloatRecord(segments));
            } else {
                std::vector<AnimTool::FloatKey> keys;
                for (int k = 0; k < keyCount; ++k)
                    keys.push_back({float(k), float(n + k % 7)});
                channel = makeChannel<Qv::AnimationChannel_float_Linear_float>(AnimTool::linearFloatRecord(keys));
            }
            // Target 7 gets parameter 7 % 3 = 1, so its channel writes values[1], the element run
            // reads back.
            instance.add(targets[n], n % 3, *channel);
        }
        iterator.initialize(instance);
        iterator.setToAndApply(0.0f);
    }

    // Members are destroyed in reverse order, so the iterator goes first and the targets last.
    std::vector<Target> targets;
    Qv::Fp::AnimationInstance instance;
    Qv::Fp::AnimationIterator iterator;
};

void run(benchmark::State &state, bool bezier, bool forward)
{
    Scene scene(bezier);
    float t = 0.0f;
    // Counting starts after the scene is built, which allocates freely, and stops before the
    // counters map is filled, as that may allocate too.
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state) {
        t += frameTime;
        if (forward)
            scene.iterator.forwardToAndApply(t);
        else
            scene.iterator.setToAndApply(t);
        benchmark::DoNotOptimize(scene.targets[7].values[1]);
    }
    zztest::countAllocations = false;
    state.counters["allocations"] = static_cast<double>(zztest::allocationCount.load());
    state.counters["channels"] = nodeCount;
}

void linearSought(benchmark::State &state) { run(state, false, false); }
void linearForward(benchmark::State &state) { run(state, false, true); }
void bezierSought(benchmark::State &state) { run(state, true, false); }
void bezierForward(benchmark::State &state) { run(state, true, true); }

BENCHMARK(linearSought);
BENCHMARK(linearForward);
BENCHMARK(bezierSought);
BENCHMARK(bezierForward);

} // namespace
