// The SDL2 audio output: the render callback's pieces, the whole road from a
// voice to the device (SDL's disk driver writes what it receives to a file),
// interruptions, and no device at all.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "_linux/audio/audiooutput.h"
#include "qv/source/audio/audiotest.h"

namespace {

namespace XAudio = Qv::Xbox360_::XAudio;
using Qv::s16;
using Qv::s32;

struct MixCall {
    s16* output;
    s32 n;
    s16* channelBuffer;
    s32* mixBuffer;
};
std::vector<MixCall> mixCalls;

void spyMixer(s16* output, s32 n, s16* channelBuffer, s32* mixBuffer)
{
    mixCalls.push_back({output, n, channelBuffer, mixBuffer});
}

TEST(AudioOutputTest, RendersInPiecesOfAtMost512Frames)
{
    std::vector<Qv::u8> stream(4403);
    mixCalls.clear();
    XAudio::renderPieces(stream.data(), 4400, spyMixer);
    ASSERT_EQ(mixCalls.size(), 3u);
    const s32 sizes[3] = {512, 512, 76};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mixCalls[i].n, sizes[i]);
        EXPECT_EQ(mixCalls[i].channelBuffer, mixCalls[0].channelBuffer);
        EXPECT_EQ(mixCalls[i].mixBuffer, mixCalls[0].mixBuffer);
    }
    EXPECT_EQ(reinterpret_cast<Qv::u8*>(mixCalls[1].output), stream.data() + 2048);
    EXPECT_EQ(reinterpret_cast<Qv::u8*>(mixCalls[2].output), stream.data() + 4096);
    // Bytes that make no whole frame are left out.
    mixCalls.clear();
    XAudio::renderPieces(stream.data(), 4403, spyMixer);
    ASSERT_EQ(mixCalls.size(), 3u);
    EXPECT_EQ(mixCalls[2].n, 76);
    mixCalls.clear();
    XAudio::renderPieces(stream.data(), 3, spyMixer);
    EXPECT_TRUE(mixCalls.empty());
}

// Runs the output with one SDL audio driver, restoring the test's own afterwards.
class AudioDriver {
public:
    explicit AudioDriver(const char* driver)
    {
        const char* current = std::getenv("SDL_AUDIODRIVER");
        m_saved = current ? current : "";
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~AudioDriver()
    {
        XAudio::closeUnits();
        setenv("SDL_AUDIODRIVER", m_saved.c_str(), 1);
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
    }

private:
    std::string m_saved;
};

// Waits (bounded) until the voice has played to its end on the audio thread.
bool waitUntilStopped(XAudio::SourceVoice& voice)
{
    for (int i = 0; i < 10000 && voice.isPlaying(); ++i)
        SDL_Delay(1);
    return !voice.isPlaying();
}

// Plays the started voice through SDL's disk driver and checks that the file
// holds the expected samples, then silence. SDL's audio thread writes silence
// while the device is still paused, so on a busy machine whole frames of
// zeros may come first: they are skipped (every expected sound starts with a
// frame that is not silent).
void expectOnTheDevice(XAudio::SourceVoice& voice, const std::vector<s16>& expected)
{
    zztest::TempDir dir;
    const std::string file = dir.file("out.raw");
    AudioDriver driver("disk");
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    // The voice plays before the device opens: the first frame is the sound's first.
    XAudio::initialize_simple(0.0f);
    ASSERT_NE(XAudio::rioUnit, 0u);
    ASSERT_TRUE(waitUntilStopped(voice));
    XAudio::closeUnits();

    const std::string all = zztest::readFile(file);
    ASSERT_TRUE(expected.size() >= 2 && (expected[0] != 0 || expected[1] != 0));
    const size_t frameBytes = 2 * sizeof(s16);
    const std::string silentFrame(frameBytes, '\0');
    size_t start = 0;
    while (start + frameBytes <= all.size() && all.compare(start, frameBytes, silentFrame) == 0)
        start += frameBytes;
    const std::string written = all.substr(start);
    ASSERT_GE(written.size(), expected.size() * 2);
    EXPECT_EQ(std::memcmp(written.data(), expected.data(), expected.size() * 2), 0);
    for (size_t i = expected.size() * 2; i < written.size(); ++i)
        ASSERT_EQ(written[i], 0) << i;
}

TEST(AudioOutputTest, AWavVoiceReachesTheDeviceSampleForSample)
{
    std::vector<s16> samples;
    for (int i = 0; i < 3000; ++i) {
        samples.push_back(s16(1 + (i * 37) % 20000));
        samples.push_back(s16(-1 - (i * 53) % 20000));
    }
    WavTool::Sound sound;
    sound.channels = 2;
    sound.samples = samples;
    Qv::SimpleWav wav;
    audiotest::loadWav(wav, WavTool::writeWav(sound));
    XAudio::SourceVoice voice;
    voice.initialize(wav);
    voice.submit(wav, false);
    voice.start();
    expectOnTheDevice(voice, samples);
}

TEST(AudioOutputTest, AnOggVoiceGivesWhatStbVorbisDecodes)
{
    const std::string bytes = audiotest::fixture("tone_stereo44.ogg");
    Qv::OggVorbis ogg;
    ASSERT_TRUE(audiotest::loadOgg(ogg, bytes));
    XAudio::SourceVoice voice;
    voice.initialize(ogg);
    voice.submit(ogg, false);
    voice.start();
    expectOnTheDevice(voice, audiotest::decodeOgg(bytes));
}

TEST(AudioOutputTest, InterruptionsStopAndRestartTheDevice)
{
    AudioDriver driver("dummy");
    XAudio::initialize_simple(0.0f);
    ASSERT_NE(XAudio::rioUnit, 0u);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(XAudio::rioUnit), SDL_AUDIO_PLAYING);

    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_APP_WILLENTERBACKGROUND;
    SDL_PushEvent(&event);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(XAudio::rioUnit), SDL_AUDIO_PAUSED);
    event.type = SDL_APP_DIDENTERFOREGROUND;
    SDL_PushEvent(&event);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(XAudio::rioUnit), SDL_AUDIO_PLAYING);

    // An end without a beginning restarts too; only the low 8 bits count.
    SDL_PauseAudioDevice(XAudio::rioUnit, 1);
    XAudio::audioNotifyHandler->handleInterruption(0x100);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(XAudio::rioUnit), SDL_AUDIO_PLAYING);
    XAudio::audioNotifyHandler->handleInterruption(0x101);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(XAudio::rioUnit), SDL_AUDIO_PAUSED);
    XAudio::audioNotifyHandler->handleInterruption(2);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(XAudio::rioUnit), SDL_AUDIO_PAUSED);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST(AudioOutputTest, WithoutADeviceTheGameRunsSilent)
{
    struct Case {
        const char* driver;
        const char* diskFile;
        const char* line;
    };
    const Case cases[] = {
        {"no-such-driver", nullptr, "SDL audio does not start"},
        {"disk", "/nonexistent-folder/out.raw", "no audio device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        audiotest::AudioLogLines log;
        AudioDriver driver(c.driver);
        if (c.diskFile)
            setenv("SDL_DISKAUDIOFILE", c.diskFile, 1);
        XAudio::initialize_simple(0.0f);
        EXPECT_EQ(XAudio::rioUnit, 0u);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(c.line), std::string::npos) << log.lines()[0];
        // Voices still work; nothing plays them.
        WavTool::Sound sound;
        sound.samples = {1, 2, 3};
        Qv::SimpleWav wav;
        audiotest::loadWav(wav, WavTool::writeWav(sound));
        XAudio::SourceVoice voice;
        voice.initialize(wav);
        voice.submit(wav, false);
        voice.start();
        EXPECT_TRUE(voice.isPlaying());
        voice.stop();
    }
}

} // namespace
