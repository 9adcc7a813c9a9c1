// Damaged WAV files: every mutation of a valid file ends in a load (which then
// also plays through the mixer) or in a refusal (a silent sound); never in a
// stop, a crash, a hang or a sanitizer report. Each case runs in a child
// process whose fatal-stop hook exits with a code of its own, and that tells
// a load from a refusal by its exit code.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

#include "audiotest.h"
#include "base/syserror.h"

namespace {

using WavTool::Bytes;

constexpr int wavFuzzStopCode = 77;
constexpr int wavFuzzRefusedCode = 78;

void wavFuzzStop()
{
    _exit(wavFuzzStopCode);
}

int loads = 0;
int refusals = 0;

// Judges the child's end in the parent: a stop is a failure.
bool loadedOrRefused(int status)
{
    if (!WIFEXITED(status))
        return false;
    loads += WEXITSTATUS(status) == 0;
    refusals += WEXITSTATUS(status) == wavFuzzRefusedCode;
    return WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == wavFuzzRefusedCode;
}

void loadAndPlay(const Bytes& file)
{
    alarm(20);
    Qv::setFatalStopHook(&wavFuzzStop);
    Qv::SimpleWav wav;
    Qv::MemoryInputStream stream(file.data(), Qv::s32(file.size()));
    const bool loaded = wav.load(stream, nullptr, 0, "fuzz.wav");
    if (!loaded && (wav.m_data || wav.m_frameCount != 0))
        _exit(1);
    Qv::Xbox360_::XAudio::SourceVoice voice;
    voice.initialize(wav);
    voice.submit(wav, true);
    voice.start();
    audiotest::render(1500);
    voice.stop();
    voice.destroy();
    _exit(loaded ? 0 : wavFuzzRefusedCode);
}

std::vector<Bytes> baseFiles()
{
    WavTool::Sound pcm;
    pcm.channels = 2;
    for (int i = 0; i < 32; ++i) {
        pcm.samples.push_back(Qv::s16(i * 1000));
        pcm.samples.push_back(Qv::s16(-i * 1000));
    }
    pcm.oddListChunk = true;
    pcm.loops = {{4, 20}, {1, 2}};
    WavTool::Sound adpcm;
    adpcm.adpcm = true;
    adpcm.blockAlign = 64;
    for (int i = 0; i < 200; ++i)
        adpcm.samples.push_back(Qv::s16(20000 * std::sin(i * 0.3)));
    return {WavTool::writeWav(pcm), WavTool::writeWav(adpcm)};
}

TEST(WavFuzzTest, DamagedFilesLoadOrAreRefused)
{
    int cases = 0;
    for (const Bytes& base : baseFiles()) {
        std::vector<Bytes> mutations;
        for (size_t i = 0; i < base.size(); ++i) {
            for (Qv::u8 value : {Qv::u8(base[i] ^ 0xFF), Qv::u8(base[i] + 1)}) {
                Bytes damaged = base;
                damaged[i] = value;
                mutations.push_back(damaged);
            }
        }
        for (size_t length = 0; length < base.size(); length += 7)
            mutations.emplace_back(base.begin(), base.begin() + long(length));
        for (const Bytes& damaged : mutations) {
            SCOPED_TRACE(cases);
            EXPECT_EXIT(loadAndPlay(damaged), loadedOrRefused, "");
            ++cases;
        }
    }
    EXPECT_GT(cases, 500);
    // Both ends occur: the mutations reach past the headers.
    EXPECT_GT(loads, 100);
    EXPECT_GT(refusals, 100);
}

} // namespace
