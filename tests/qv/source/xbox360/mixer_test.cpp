// The software mixer: resampling, gains, clipping, loops, the voice table and
// the play state of voices, and each kind of sound.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "qv/source/audio/audiotest.h"

namespace {

using Qv::s16;
using Qv::Xbox360_::XAudio::SourceVoice;
using Qv::Xbox360_::XAudio::sourceVoices;

// A 16-bit PCM sound from interleaved samples.
struct PcmSound {
    // Sends the samples through a WAV file in memory and the real loader, so a test plays what
    // loading makes of them. The vector is interleaved, so its size divided by the channel count
    // gives the frames: ramp(10) played as mono is 20 frames.
    PcmSound(int channels, int rate, std::vector<s16> samples, std::vector<WavTool::Loop> loops = {})
    {
        WavTool::Sound sound;
        sound.channels = channels;
        sound.sampleRate = rate;
        sound.samples = std::move(samples);
        sound.loops = std::move(loops);
        audiotest::loadWav(wav, WavTool::writeWav(sound));
    }
    Qv::SimpleWav wav;
};

// Distinct values in both channels: frame i is (i * 7 + 1, -(i * 5 + 3)).
std::vector<s16> ramp(int frames)
{
    // No frame is silent: frame 0 is (1, -3), and the left side stays positive while the right
    // stays negative. A swapped, skipped or repeated frame, or silence, therefore differs from the
    // expected one. The left value fits 16 bits up to frame 4680, where 4680 x 7 + 1 = 32761; the
    // longest ramp used here has 2000 frames.
    std::vector<s16> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(s16(i * 7 + 1));
        samples.push_back(s16(-(i * 5 + 3)));
    }
    return samples;
}

int usedSlots()
{
    int n = 0;
    // The table is shared by all voices and holds a null pointer in each free slot, so a
    // comparison adds 1 for each slot in use.
    for (SourceVoice* voice : sourceVoices)
        n += voice != nullptr;
    return n;
}

void play(SourceVoice& voice, Qv::SimpleWav& wav, bool loop = false)
{
    // The order matters: start() plays nothing unless submit() has handed over data first.
    voice.initialize(wav);
    voice.submit(wav, loop);
    voice.start();
}

class MixerTest : public ::testing::Test {
protected:
    // The table outlives each test, so a voice left in it would be mixed into the next one. Voices
    // local to a test body are already destroyed when this runs, and their destruction gives back
    // their slots.
    void TearDown() override { EXPECT_EQ(usedSlots(), 0); }
};

TEST_F(MixerTest, PlaysA44100HzSoundSampleForSampleAndFreesItsSlotWhereItEnds)
{
    // 700 frames end inside the second call of 512: that call plays the last 188 and fills the
    // other 324 with silence.
    PcmSound sound(2, 44100, ramp(700));
    SourceVoice voice;
    play(voice, sound.wav);
    // The step is a fixed-point count of source frames per output frame with 12 fractional bits.
    // 44100 Hz gives 4096, which is exactly 1.0, and 22050 Hz gives 2048, which is 0.5.
    EXPECT_EQ(voice.getStep(), 4096);
    EXPECT_EQ(sourceVoices[0], &voice);
    const std::vector<s16> first = audiotest::render(512);
    // Whole steps leave no fraction, so the position and the count of consumed frames both equal
    // the 512 frames rendered.
    EXPECT_EQ(voice.m_fraction, 0);
    EXPECT_EQ(voice.m_position, 512);
    EXPECT_EQ(voice.m_framesConsumed, 512u);
    const std::vector<s16> second = audiotest::render(512);
    std::vector<s16> out = first;
    out.insert(out.end(), second.begin(), second.end());
    std::vector<s16> expected = ramp(700);
    // The ramp holds 1400 samples and the two calls gave 2048, so the resize adds 648 zeros for
    // the silence after the end.
    expected.resize(2 * 1024, 0);
    EXPECT_EQ(out, expected);
    // Nobody called stop(): reaching the end while mixing stops the voice, drops its data pointer
    // and clears its slot. It needs a new submit before it can play again.
    EXPECT_FALSE(voice.isPlaying());
    EXPECT_TRUE(voice.isReusable());
    EXPECT_EQ(voice.m_data, nullptr);
    EXPECT_EQ(sourceVoices[0], nullptr);

    // The next submit takes the first free slot again.
    SourceVoice other;
    // The other voice submits first and so gets slot 0, which has just become free; the first
    // voice then finds slot 1.
    other.initialize(sound.wav);
    other.submit(sound.wav, false);
    voice.initialize(sound.wav);
    voice.submit(sound.wav, false);
    EXPECT_EQ(sourceVoices[0], &other);
    EXPECT_EQ(sourceVoices[1], &voice);
    // Submitting twice keeps one slot.
    voice.submit(sound.wav, false);
    EXPECT_EQ(usedSlots(), 2);
}

TEST_F(MixerTest, Resamples22050HzToExactMeansRoundedUp)
{
    // The values cover odd sums, sign changes and both ends of the 16-bit range. For 0 and 1 the
    // mean is (0 + 1 + 1) >> 1 = 1, and for 100 and -32768 it is -32667 >> 1 = -16334, so a half
    // goes up for negative sums too.
    std::vector<s16> samples = {0, 1, -1, 2, -3, 100, -32768, 32767, 5, 6, 7, 8};
    PcmSound sound(1, 22050, samples);
    SourceVoice voice;
    play(voice, sound.wav);
    EXPECT_EQ(voice.getStep(), 2048);
    // At half a source frame per output frame, 12 source frames fill exactly 24 output frames,
    // which also brings the voice to its end.
    const std::vector<s16> out = audiotest::render(2 * int(samples.size()));
    // Stops one short of the last sample, which has no following sample to form a mean with.
    for (size_t k = 0; k + 1 < samples.size(); ++k) {
        SCOPED_TRACE(k);
        // Each source frame makes two stereo output frames, four values in all: the sample itself
        // on both sides, then the mean with the next sample on both sides.
        EXPECT_EQ(out[4 * k], samples[k]);
        EXPECT_EQ(out[4 * k + 1], samples[k]);
        const int mean = (samples[k] + samples[k + 1] + 1) >> 1;
        EXPECT_EQ(out[4 * k + 2], mean);
        EXPECT_EQ(out[4 * k + 3], mean);
    }
    EXPECT_FALSE(voice.isPlaying());
}

TEST_F(MixerTest, LoopsToTheStartOrToTheSampleLoop)
{
    struct Case {
        const char* what;
        std::vector<WavTool::Loop> loops;
        int loopStart;
    };
    const Case cases[] = {
        {"no sample loop", {}, 0},
        {"sample loop 40 to 60 (the end is not used)", {{40, 60}}, 40},
        {"loop start past the end", {{150, 160}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PcmSound sound(2, 44100, ramp(100), c.loops);
        SourceVoice voice;
        play(voice, sound.wav, true);
        // A loop start that lies outside the sound's 100 frames, such as 150, falls back to 0.
        EXPECT_EQ(voice.m_loopStart, c.loopStart);
        // Odd call sizes make windows wrap in every way.
        const std::vector<s16> out = audiotest::render(1000, {512, 37, 1, 100});
        const std::vector<s16> source = ramp(100);
        // A small model of the expected path: after frame 99 comes the loop start. With the loop
        // from 40 to 60, playback still runs through frame 99 and then repeats frames 40 to 99.
        int position = 0;
        for (int i = 0; i < 1000; ++i) {
            ASSERT_EQ(out[2 * i], source[2 * position]) << i;
            ASSERT_EQ(out[2 * i + 1], source[2 * position + 1]) << i;
            position = position + 1 == 100 ? c.loopStart : position + 1;
        }
        EXPECT_TRUE(voice.isPlaying());
        // The count runs on through the wraps: it reaches 1000 although the sound has just 100
        // frames.
        EXPECT_EQ(voice.m_framesConsumed, 1000u);
        voice.stop();
    }
}

TEST_F(MixerTest, InterpolatesAcrossTheLoopPoint)
{
    PcmSound sound(1, 22050, {100, 200, 300, 400}, {{1, 3}});
    SourceVoice voice;
    play(voice, sound.wav, true);
    // Ten output frames at half speed cover source frames 0, 1, 2, 3 and then 1 again. The eighth
    // value shows which frame follows the last: (400 + 200 + 1) >> 1 = 300 with the loop start,
    // whereas frame 0 would give 250.
    const std::vector<s16> out = audiotest::render(10);
    // 100, mean, 200, mean, 300, mean, 400, mean of 400 and the loop start's 200, 200, ...
    const s16 expected[10] = {100, 150, 200, 250, 300, 350, 400, 300, 200, 250};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[2 * i], expected[i]) << i;
    voice.stop();
}

TEST_F(MixerTest, PauseResumeStopAndStartContinueWhereTheVoiceStood)
{
    PcmSound sound(2, 44100, ramp(2000));
    SourceVoice voice;
    play(voice, sound.wav);
    std::vector<s16> out = audiotest::render(300);
    voice.pause();
    // A paused voice is neither playing nor reusable, so code looking for a free voice must not
    // take it.
    EXPECT_FALSE(voice.isPlaying());
    EXPECT_FALSE(voice.isReusable());
    // The 200 silent frames must not move the position; otherwise the frames joined below would
    // have a gap.
    EXPECT_EQ(audiotest::render(200), std::vector<s16>(400, 0));
    voice.resume();
    std::vector<s16> more = audiotest::render(300);
    out.insert(out.end(), more.begin(), more.end());
    voice.stop();
    // stop() makes the voice reusable at once but keeps its data and position, which is why
    // start() goes on from frame 600 without another submit.
    EXPECT_TRUE(voice.isReusable());
    EXPECT_EQ(audiotest::render(10), std::vector<s16>(20, 0));
    voice.start();
    more = audiotest::render(300);
    out.insert(out.end(), more.begin(), more.end());
    // Three stretches of 300 frames, cut by a pause and a stop, must join into the first 900
    // frames of the ramp.
    std::vector<s16> expected = ramp(900);
    EXPECT_EQ(out, expected);
    voice.stop();
    // A paused voice that was never playing plays on resume.
    voice.pause();
    voice.resume();
    EXPECT_TRUE(voice.isPlaying());
    voice.stop();
    // After destroy() the same pause and resume no longer make the voice play, unlike the pair
    // just above.
    voice.destroy();
    voice.pause();
    voice.resume();
    EXPECT_FALSE(voice.isPlaying());
}

TEST_F(MixerTest, StartNeedsDataAndAPlayableRate)
{
    audiotest::AudioLogLines log;
    SourceVoice empty;
    // Starting without data is quietly ignored, with no log line; a rate that cannot be played is
    // logged.
    empty.start();
    EXPECT_FALSE(empty.isPlaying());
    EXPECT_TRUE(log.lines().empty());
    struct Case {
        int rate;
        bool plays;
    };
    // The limit lies between 176500 and 176600 Hz, slightly above four times the output rate of
    // 44100 Hz.
    for (const Case& c : {Case{176500, true}, Case{176600, false}, Case{192000, false}}) {
        SCOPED_TRACE(c.rate);
        PcmSound sound(1, c.rate, {1, 2, 3});
        SourceVoice voice;
        voice.initialize(sound.wav);
        voice.submit(sound.wav, false);
        voice.start();
        EXPECT_EQ(voice.isPlaying(), c.plays);
        voice.stop();
        audiotest::render(512);
    }
    // Two of the three rates are refused, with one line each, so the first line belongs to 176600
    // Hz.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_NE(log.lines()[0].find("176600 Hz cannot be played"), std::string::npos);
    // Zero and negative rates from a file do not play either.
    PcmSound sound(1, 44100, {1, 2, 3});
    SourceVoice voice;
    voice.initialize(sound.wav);
    voice.submit(sound.wav, false);
    // The rate is changed after the submit because start() is what checks it. A refused start
    // keeps the submitted data, so putting 44100 back is enough to play.
    voice.m_sampleRate = 0;
    voice.start();
    EXPECT_FALSE(voice.isPlaying());
    voice.m_sampleRate = -44100;
    voice.start();
    EXPECT_FALSE(voice.isPlaying());
    voice.m_sampleRate = 44100;
    voice.start();
    audiotest::render(10);
    EXPECT_FALSE(voice.isPlaying());
}

TEST_F(MixerTest, VolumeRoundsToTheNearestStepAndScales)
{
    SourceVoice voice;
    // The volume is the gain times 1024, rounded to the nearest whole number: 1.0005 x 1024 =
    // 1024.512 becomes 1025, where cutting off the fraction would give 1024.
    const struct {
        float gain;
        Qv::s32 volume;
    } cases[] = {{0.5f, 512}, {1.0005f, 1025}, {0.0f, 0}, {1.0f, 1024}, {2.0f, 2048}};
    for (const auto& c : cases) {
        voice.setVolume(c.gain);
        EXPECT_EQ(voice.m_volume, c.volume) << c.gain;
    }
    PcmSound sound(2, 44100, {1000, -1000, 3, -3, 1, -1});
    voice.initialize(sound.wav);
    voice.submit(sound.wav, false);
    // Adding half a step before the shift sends halves upwards: 1.5 becomes 2 but -1.5 becomes -1,
    // so equal samples of opposite sign need not stay opposite.
    voice.setVolume(0.5f);
    voice.start();
    // (512 x 1000 + 512) >> 10 = 500; (512 x -1000 + 512) >> 10 = -500; 3 -> 2; -3 -> -1; 1 -> 1; -1 -> 0.
    EXPECT_EQ(audiotest::render(3), (std::vector<s16>{500, -500, 2, -1, 1, 0}));
}

// A wild volume (a damaged setting of 1e6, an infinity, NaN) is clamped
// before it reaches the mixer's integer gains, which it would overflow.
TEST_F(MixerTest, AVolumeOutOfRangeIsClamped)
{
    SourceVoice voice;
    // The range is 0 to 4096, that is a gain from 0.0 to 4.0. NaN needs care because each ordered
    // comparison with it is false, so it can slip through a plain minimum and maximum; here it has
    // to end as 0.
    const struct {
        float gain;
        Qv::s32 volume;
    } cases[] = {{1e6f, 4096}, {INFINITY, 4096}, {4.0f, 4096}, {-1.0f, 0}, {-INFINITY, 0}, {NAN, 0}};
    for (const auto& c : cases) {
        voice.setVolume(c.gain);
        EXPECT_EQ(voice.m_volume, c.volume) << c.gain;
    }
    // At the highest gain of 4, 1000 becomes 4000, while 30000 becomes 120000 and is cut to 32767.
    PcmSound sound(2, 44100, {1000, -1000, 30000, -30000});
    voice.initialize(sound.wav);
    voice.submit(sound.wav, false);
    voice.setVolume(1e6f);
    voice.start();
    EXPECT_EQ(audiotest::render(2), (std::vector<s16>{4000, -4000, 32767, -32768}));
}

TEST_F(MixerTest, SumsOfLoudVoicesClip)
{
    // Two voices at full volume already leave the 16-bit range: 30000 + 30000 = 60000 must become
    // 32767, where a plain cast would wrap it to -5536. The third voice, at volume 0, adds nothing
    // to the sum.
    PcmSound loud(2, 44100, {30000, -30000, 20000, -20000, -30000, 30000});
    SourceVoice a, b, c;
    play(a, loud.wav);
    play(b, loud.wav);
    play(c, loud.wav);
    c.setVolume(0.0f);
    EXPECT_EQ(audiotest::render(3), (std::vector<s16>{32767, -32768, 32767, -32768, -32768, 32767}));
}

TEST_F(MixerTest, PlaysMsAdpcmAsItsDecoderDecodes)
{
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        // A small block makes playback cross many block borders. A 128-byte mono MS ADPCM block
        // has a 7-byte header and holds 2 + 121 x 2 = 244 frames, so 1500 frames need several.
        WavTool::Sound sound;
        sound.channels = channels;
        sound.adpcm = true;
        sound.blockAlign = 128;
        for (int i = 0; i < 1500 * channels; ++i)
            sound.samples.push_back(s16(9000 * std::sin(i * 0.07)));
        Qv::SimpleWav wav;
        audiotest::loadWav(wav, WavTool::writeWav(sound));
        // The loaded frame count, not the 1500 written, sizes the reference and sets where the
        // loop wraps.
        std::vector<s16> decoded(size_t(wav.m_frameCount) * size_t(channels));
        Qv::MsAdpcmDecoder decoder;
        decoder.initialize(wav);
        decoder.decode(decoded.data(), 0, wav.m_frameCount);
        SourceVoice voice;
        play(voice, wav, true);
        // Two full passes in calls of uneven size make the mixer restart decoding at the loop and
        // resume in the middle of a block.
        const std::vector<s16> out = audiotest::render(2 * wav.m_frameCount, {512, 77});
        for (int i = 0; i < 2 * wav.m_frameCount; ++i) {
            const int frame = i % wav.m_frameCount;
            const s16 left = decoded[size_t(frame * channels)];
            // For mono this is the left sample again, since channels - 1 is 0; for stereo it is
            // the second one.
            const s16 right = decoded[size_t(frame * channels + channels - 1)];
            ASSERT_EQ(out[2 * i], left) << i;
            ASSERT_EQ(out[2 * i + 1], right) << i;
        }
        voice.stop();
    }
}

TEST_F(MixerTest, PlaysOggVorbisAsStbVorbisDecodesIt)
{
    const std::string bytes = audiotest::fixture("tone_stereo44.ogg");
    const std::vector<s16> decoded = audiotest::decodeOgg(bytes);
    Qv::OggVorbis ogg;
    ASSERT_TRUE(audiotest::loadOgg(ogg, bytes));
    // The reference holds two values per frame, so the indexes used below depend on this size and
    // the test must stop if it differs.
    ASSERT_EQ(decoded.size(), 2 * size_t(ogg.m_frameCount));
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        SourceVoice voice;
        voice.initialize(ogg);
        voice.submit(ogg, loop);
        voice.start();
        // The looping run wraps twice and goes 999 frames into a third pass; the other runs 100
        // frames past the end to check the silence there.
        const int frames = loop ? 2 * ogg.m_frameCount + 999 : ogg.m_frameCount + 100;
        const std::vector<s16> out = audiotest::render(frames, {512, 100, 311});
        for (int i = 0; i < frames; ++i) {
            const bool silent = !loop && i >= ogg.m_frameCount;
            const size_t at = size_t(i % ogg.m_frameCount) * 2;
            ASSERT_EQ(out[2 * size_t(i)], silent ? 0 : decoded[at]) << i;
            ASSERT_EQ(out[2 * size_t(i) + 1], silent ? 0 : decoded[at + 1]) << i;
        }
        EXPECT_EQ(voice.isPlaying(), loop);
        voice.stop();
        voice.destroy();
    }
}

TEST_F(MixerTest, VoicesThatCannotBeMixedAreFreed)
{
    audiotest::AudioLogLines log;
    // Bytes that are no Ogg Vorbis stream.
    std::string garbage(3000, 'g');
    Qv::OggVorbis ogg;
    // The fields are filled by hand and look like a loaded stereo sound, so the bad bytes come to
    // light when the voice is to be decoded.
    ogg.m_data = new Qv::u8[garbage.size()];
    std::copy(garbage.begin(), garbage.end(), ogg.m_data);
    ogg.m_dataSize = Qv::s32(garbage.size());
    ogg.m_channels = 2;
    ogg.m_sampleRate = 44100;
    ogg.m_frameCount = 1000;
    SourceVoice vorbis;
    vorbis.initialize(ogg);
    vorbis.submit(ogg, true);
    vorbis.start();
    // A sound without frames.
    PcmSound empty(2, 44100, {});
    SourceVoice silent;
    // A looping sound with no frames has nothing to advance through, so the mixer must end it
    // instead of wrapping forever. start() still accepts it, and the render call frees it.
    play(silent, empty.wav, true);
    EXPECT_TRUE(silent.isPlaying());
    EXPECT_EQ(audiotest::render(64), std::vector<s16>(128, 0));
    EXPECT_FALSE(vorbis.isPlaying());
    EXPECT_FALSE(silent.isPlaying());
    EXPECT_EQ(vorbis.m_vorbis, nullptr);
    // The one line is about the undecodable stream; the sound without frames ends without a
    // message.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("cannot be decoded"), std::string::npos);
}

TEST_F(MixerTest, AVoiceObjectThatGoesAwayLeavesTheTable)
{
    PcmSound sound(1, 44100, ramp(10));
    {
        // The voice loops and would not end by itself, so it is its destruction at the closing
        // brace that empties the slot.
        SourceVoice voice;
        play(voice, sound.wav, true);
        EXPECT_EQ(usedSlots(), 1);
    }
    EXPECT_EQ(usedSlots(), 0);
}

TEST_F(MixerTest, EightBitSoundsPlayAsTheirWidenedSamples)
{
    // 8-bit mono at 44100 Hz: loading widens it, so the mixer plays it sample
    // for sample at volume 1.0.
    const WavTool::Bytes data = {128, 0, 255, 64, 200};
    WavTool::Bytes eightBit = WavTool::riff({WavTool::chunk("fmt ", WavTool::pcmFormat(1, 44100, 8)),
                                             WavTool::chunk("data", data, true)});
    Qv::SimpleWav wav;
    audiotest::loadWav(wav, eightBit);
    ASSERT_EQ(wav.m_frameCount, 5);
    SourceVoice voice;
    play(voice, wav);
    const std::vector<s16> out = audiotest::render(8);
    for (int i = 0; i < 5; ++i) {
        // 8-bit WAV samples are unsigned with 128 as silence, so 128 becomes 0, 0 becomes -32768,
        // 255 becomes 32512 and 200 becomes 18432.
        const s16 expected = s16((int(data[size_t(i)]) - 128) * 256);
        EXPECT_EQ(out[2 * size_t(i)], expected) << i;
        EXPECT_EQ(out[2 * size_t(i) + 1], expected) << i;
    }
    EXPECT_FALSE(voice.isPlaying());
    // A sound made by hand that still says 8 bits is freed with a log line.
    audiotest::AudioLogLines log;
    // Puts the old depth back after loading has widened the samples, so the mixer meets a format
    // it does not play.
    wav.m_bitsPerSample = 8;
    voice.initialize(wav);
    voice.submit(wav, true);
    voice.start();
    EXPECT_EQ(audiotest::render(8), std::vector<s16>(16, 0));
    EXPECT_FALSE(voice.isPlaying());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("8-bit PCM cannot be played"), std::string::npos);
}

using MixerDeathTest = MixerTest;

TEST_F(MixerDeathTest, AFullTableStops)
{
    PcmSound sound(1, 44100, ramp(10));
    // The statement runs in a child process, so the 96 slots it fills do not appear in this
    // process and TearDown still finds an empty table.
    EXPECT_DEATH(
        {
            auto voices = std::make_unique<SourceVoice[]>(97);
            for (int i = 0; i < 97; ++i) {
                voices[i].initialize(sound.wav);
                // Submitting takes a slot even if the voice is not started, so the voices 0 to 95
                // fill the table and the submit of voice 96 stops the program.
                voices[i].submit(sound.wav, false);
            }
        },
        "all 96 voice slots are taken");
}

} // namespace
