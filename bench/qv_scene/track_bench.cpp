// Transform tracks of 300 keys: plain translation-and-rotation keys against
// the packed (16-bit, delta-coded) form, one frame of 100 tracks played by
// searching (setToAndApply) and by going on from the cursors
// (forwardToAndApply). The counters give the file and memory bytes per key
// of each form; "allocations" must stay 0.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "animwriter.h"
#include "base/matrix.h"
#include "base/memoryinputstream.h"
#include "scene/animatable.h"
#include "scene/animation.h"
#include "scene/animationtracks.h"
#include "tests/support/allocationcount.h"

namespace {

// Makes 100 tracks of synthetic keys, encodes each as a plain or a packed record, reads it back
// into a channel and times an iterator that applies all of them to matrix targets. The packed flag
// picks both the writer and the channel type, and those two must agree. While building, Scene also
// sums the record sizes, from which run derives the file bytes per key.
constexpr int trackCount = 100;
constexpr int keyCount = 300;
constexpr float frameTime = 1.0f / 60.0f;

// Takes the matrices as a node's local matrix would.
class Target : public Qv::Animatable
{
public:
    Qv::s32 animatableCategory() const override { return categorySpace; }
    const Qv::IString *animatableName() const override { return nullptr; }
    void animatableSet(Qv::s32, const Qv::Matrix_float &m) override { matrix = m; }
    using Qv::Animatable::animatableSet;
    Qv::Matrix_float matrix = Qv::Matrix_float::identity;
};

// The quaternion (0, sin a, 0, cos a) has unit length and turns by 2a about y. With a = 0.05 * (k
// + track), neighbouring keys have a dot product of cos 0.05, about 0.9988, so they stay in the
// same hemisphere even after w turns negative.
std::vector<AnimTool::TransformKey> trackKeys(int track)
{
    std::vector<AnimTool::TransformKey> keys;
    for (int k = 0; k < keyCount; ++k) {
        AnimTool::TransformKey key;
        key.time = float(k);
        const float angle = 0.05f * float(k + track);
        key.rotation[0] = 0.0f;
        key.rotation[1] = std::sin(angle);
        key.rotation[2] = 0.0f;
        key.rotation[3] = std::cos(angle);
        // The three components vary differently: x swings smoothly within -20 to 20, y is constant
        // for a track, and z climbs by 0.25 and then falls back, from 2.0 at key 8 to 0 at key 9.
        key.translation[0] = std::sin(0.1f * float(k)) * 20.0f;
        key.translation[1] = float(track);
        key.translation[2] = 0.25f * float(k % 9);
        keys.push_back(key);
    }
    return keys;
}

struct Scene
{
    explicit Scene(bool packed) : targets(trackCount)
    {
        instance.m_length = static_cast<float>(keyCount);
        instance.m_rate = 30.0f;
        instance.m_loopMode = 1;
        for (int n = 0; n < trackCount; ++n) {
            const std::vector<Qv::u8> record =
                packed ? AnimTool::packedTQRecord(trackKeys(n)) : AnimTool::tqRecord(trackKeys(n));
            fileBytes += static_cast<double>(record.size());
            Qv::MemoryInputStream stream(record.data(), static_cast<Qv::s32>(record.size()));
            // The creator reads the stream as its own type's layout, so this choice has to follow
            // the same flag as the record above.
            auto &family = packed ? Qv::AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A::m_stypeInfo
                                  : Qv::AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float::m_stypeInfo;
            // The concrete type depends on packed, so the channel is handled through the base that
            // both share.
            auto *channel = static_cast<Qv::AnimationChannel_float *>(family.getCreator().create(stream));
            instance.add(targets[n], 0, *channel);
        }
        iterator.initialize(instance);
        // Applying time 0 here gives forwardToAndApply a position to go on from; run starts its
        // own t at 0 to match.
        iterator.setToAndApply(0.0f);
    }

    std::vector<Target> targets;
    Qv::Fp::AnimationInstance instance;
    Qv::Fp::AnimationIterator iterator;
    double fileBytes = 0;
};

void run(benchmark::State &state, bool packed, bool forward)
{
    Scene scene(packed);
    float t = 0.0f;
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state) {
        t += frameTime;
        if (forward)
            scene.iterator.forwardToAndApply(t);
        else
            scene.iterator.setToAndApply(t);
        benchmark::DoNotOptimize(scene.targets[7].matrix.m[12]);
    }
    zztest::countAllocations = false;
    state.counters["allocations"] = static_cast<double>(zztest::allocationCount.load());
    // The divisor is 100 * 300 = 30000 keys. The sum covers whole records, so whatever a record
    // holds besides keys is spread over its 300 keys, whereas the memory figure is the size of one
    // key struct alone.
    state.counters["fileBytesPerKey"] = scene.fileBytes / (trackCount * keyCount);
    state.counters["memoryBytesPerKey"] =
        packed ? sizeof(Qv::AnimationPackedTQKey) : sizeof(Qv::AnimationTQKey);
}

void plainSought(benchmark::State &state) { run(state, false, false); }
void plainForward(benchmark::State &state) { run(state, false, true); }
void packedSought(benchmark::State &state) { run(state, true, false); }
void packedForward(benchmark::State &state) { run(state, true, true); }

BENCHMARK(plainSought);
BENCHMARK(plainForward);
BENCHMARK(packedSought);
BENCHMARK(packedForward);

} // namespace
