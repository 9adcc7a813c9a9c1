// The software mixer: one call of 512 frames (11.6 ms of sound at 44100 Hz)
// with many voices of each kind. The goal is under 2 % of one core (232 µs per
// call) for 32 PCM voices; "core_percent" reports the share of the 11.6 ms, and
// "allocations" the memory allocations per call (the mixer allocates nothing).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio/oggvorbis.h"
#include "audio/simplewav.h"
#include "base/memoryinputstream.h"
#include "wavwriter.h"
#include "xbox360/xaudio.h"

// Every allocation of the process is counted (glibc's own allocator underneath).
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* p, size_t size);

namespace {
// Constant-initialised, so it already works for allocations made before any dynamic initialiser
// runs. It is atomic because any thread may allocate, and relaxed order is enough since only the
// number matters, not its order against other memory.
std::atomic<long> allocations{0};
}

// Takes the place of the C library's malloc for the whole program. It must forward to
// __libc_malloc, since calling malloc here would recurse without end. free needs no counterpart,
// because the blocks still come from glibc's own allocator.
extern "C" void* malloc(size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

// Counts one per call, also when the block grows in place or p is null.
extern "C" void* realloc(void* p, size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}

namespace {

namespace XAudio = Qv::Xbox360_::XAudio;

// Makes two seconds of stereo, pushed left then right for each frame. The phase step is fixed per
// frame, so the pitch follows the rate: 0.0627 radians a frame is about 440 Hz at 44100 and 220 Hz
// at 22050.
WavTool::Bytes toneFile(int rate, bool adpcm)
{
    WavTool::Sound sound;
    sound.channels = 2;
    sound.sampleRate = rate;
    sound.adpcm = adpcm;
    for (int i = 0; i < 2 * rate; ++i) {
        sound.samples.push_back(Qv::s16(8000 * std::sin(i * 0.0627)));
        sound.samples.push_back(Qv::s16(8000 * std::sin(i * 0.0411)));
    }
    return WavTool::writeWav(sound);
}

// A file that can't be opened gives an empty string rather than an error, so the caller has to
// notice through its own load.
std::string readFixture(const char* name)
{
    std::string bytes;
    if (std::FILE* f = std::fopen((std::string(ZZ_AUDIO_FIXTURE_DIR) + "/" + name).c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// Plays the voices (looping) through the mixer, 512 frames per iteration.
void runMixer(benchmark::State& state, std::unique_ptr<XAudio::SourceVoice[]>& voices, int count)
{
    // Room for 512 interleaved stereo frames, 1024 samples. Static storage keeps the three buffers
    // off the stack and out of the allocation count.
    static Qv::s16 output[2 * 512];
    static Qv::s16 channelBuffer[2 * XAudio::channelBufferFrames];
    static Qv::s32 mixBuffer[2 * XAudio::mixBufferFrames];
    for (int i = 0; i < count; ++i)
        voices[i].start();
    // The first calls open the Vorbis decoders.
    XAudio::mixChannels(output, 512, channelBuffer, mixBuffer);
    // Both baselines are taken after the warm-up call, so the cost of opening decoders stays out
    // of the two counters.
    const long before = allocations.load();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        XAudio::mixChannels(output, 512, channelBuffer, mixBuffer);
        benchmark::DoNotOptimize(output[0]);
    }
    const double calls = double(state.iterations());
    // The count covers the whole process, so it is divided by the calls to give a figure per mixer
    // call.
    state.counters["allocations"] = double(allocations.load() - before) / calls;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Time spent divided by the duration of the sound produced. One call of 232 µs against 512 /
    // 44100 s = 11.61 ms gives about 2.
    state.counters["core_percent"] = 100.0 * seconds / (calls * 512.0 / 44100.0);
    // mixChannels is given no list of voices, so a voice left started could still be mixed in the
    // next benchmark. They are taken down while the caller's sound object still exists.
    for (int i = 0; i < count; ++i) {
        voices[i].stop();
        voices[i].destroy();
    }
    voices.reset();
}

void mixWav(benchmark::State& state, int rate, bool adpcm)
{
    const int count = int(state.range(0));
    const WavTool::Bytes file = toneFile(rate, adpcm);
    Qv::SimpleWav wav;
    Qv::MemoryInputStream stream(file.data(), Qv::s32(file.size()));
    wav.load(stream, nullptr, 0);
    auto voices = std::make_unique<XAudio::SourceVoice[]>(size_t(count));
    // All voices share one loaded sound. They loop because the two-second tone lasts only about
    // 172 calls of 512 frames, far fewer than a benchmark runs.
    for (int i = 0; i < count; ++i) {
        voices[i].initialize(wav);
        voices[i].submit(wav, true);
    }
    runMixer(state, voices, count);
}

void BM_MixPcm16At44100(benchmark::State& state)
{
    mixWav(state, 44100, false);
}

// Half the output rate, so the difference from the 44100 case shows the cost of rate conversion.
void BM_MixPcm16At22050(benchmark::State& state)
{
    mixWav(state, 22050, false);
}

void BM_MixMsAdpcmAt44100(benchmark::State& state)
{
    mixWav(state, 44100, true);
}

void BM_MixVorbis(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::string bytes = readFixture("tone_stereo44.ogg");
    Qv::OggVorbis ogg;
    Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
    // Checked before any voice is made. Returning here is allowed because the timing loop has not
    // started.
    if (!ogg.load(stream)) {
        state.SkipWithError("no Ogg Vorbis fixture");
        return;
    }
    auto voices = std::make_unique<XAudio::SourceVoice[]>(size_t(count));
    for (int i = 0; i < count; ++i) {
        voices[i].initialize(ogg);
        voices[i].submit(ogg, true);
    }
    runMixer(state, voices, count);
}

// 32 voices is the count the goal is set for, and 96 shows how the cost grows with three times as
// many.
BENCHMARK(BM_MixPcm16At44100)->Arg(32)->Arg(96)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixPcm16At22050)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixMsAdpcmAt44100)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixVorbis)->Arg(32)->Unit(benchmark::kMicrosecond);

} // namespace
