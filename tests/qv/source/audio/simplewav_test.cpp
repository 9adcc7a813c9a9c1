// Reading WAV files: frame counts per format, chunks the reader skips, sample
// loops, caller buffers, and the orderly stops on files it cannot take.
#include <gtest/gtest.h>

#include <cstring>

#include "audiotest.h"
#include "base/memoryinputstream.h"

namespace {

using WavTool::Bytes;

Bytes silence(size_t bytes)
{
    return Bytes(bytes, 0);
}

Bytes pcmFile(int channels, int bits, const Bytes& data)
{
    return WavTool::riff({WavTool::chunk("fmt ", WavTool::pcmFormat(channels, 44100, bits)),
                          WavTool::chunk("data", data, false)});
}

TEST(SimpleWavTest, FrameCountsFollowTheFormat)
{
    struct Case {
        const char* what;
        Bytes file;
        Qv::s32 frames;
        bool stereo;
    };
    const Case cases[] = {
        {"16-bit stereo, 4000 bytes", pcmFile(2, 16, silence(4000)), 1000, true},
        {"16-bit mono, 4000 bytes", pcmFile(1, 16, silence(4000)), 2000, false},
        {"8-bit stereo, 4000 bytes", pcmFile(2, 8, silence(4000)), 2000, true},
        {"MS ADPCM, 2.5 blocks of 1024 bytes",
         WavTool::riff({WavTool::chunk("fmt ", WavTool::adpcmFormat(1, 22050, 1024, 2036)),
                        WavTool::chunk("data", silence(2560), false)}),
         4072, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Qv::SimpleWav wav;
        audiotest::loadWav(wav, c.file);
        EXPECT_EQ(wav.m_frameCount, c.frames);
        EXPECT_EQ(wav.m_stereo, c.stereo);
        EXPECT_EQ(wav.m_loopStart, -1);
        EXPECT_EQ(wav.m_loopEnd, -1);
        EXPECT_TRUE(wav.m_ownsData);
    }
}

TEST(SimpleWavTest, ReadsTheMsAdpcmFormat)
{
    Qv::SimpleWav wav;
    audiotest::loadWav(wav, WavTool::riff({WavTool::chunk("fmt ", WavTool::adpcmFormat(2, 22050, 512, 500)),
                                           WavTool::chunk("data", silence(1024), false)}));
    EXPECT_TRUE(wav.m_stereo);
    EXPECT_EQ(wav.m_sampleRate, 22050);
    EXPECT_EQ(wav.m_bitsPerSample, 4);
    EXPECT_EQ(wav.m_blockAlign, 512);
    EXPECT_EQ(wav.m_samplesPerBlock, 500);
    EXPECT_EQ(wav.m_frameCount, 1000);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(wav.m_coefficients[i][0], WavTool::adpcmCoefficients[i][0]);
        EXPECT_EQ(wav.m_coefficients[i][1], WavTool::adpcmCoefficients[i][1]);
    }
}

TEST(SimpleWavTest, SkipsAnOddListChunkWithItsPadByte)
{
    WavTool::Sound sound;
    sound.samples = {1, -2, 300, -400, 5000, -6000};
    sound.oddListChunk = true;
    const Bytes file = WavTool::writeWav(sound);
    Qv::SimpleWav wav;
    audiotest::loadWav(wav, file);
    ASSERT_EQ(wav.m_frameCount, 6);
    EXPECT_EQ(wav.m_dataSize, 12);
    EXPECT_EQ(std::memcmp(wav.m_data, file.data() + file.size() - 12, 12), 0);
}

TEST(SimpleWavTest, TakesTheFirstOfTwoSampleLoops)
{
    WavTool::Sound sound;
    sound.samples.assign(100, 7);
    sound.loops = {{20, 80}, {5, 10}};
    Qv::SimpleWav wav;
    audiotest::loadWav(wav, WavTool::writeWav(sound));
    EXPECT_EQ(wav.m_loopStart, 20);
    EXPECT_EQ(wav.m_loopEnd, 80);
}

TEST(SimpleWavTest, ReadsExtensibleFormatAsPcmAndFollowsTheRiffSize)
{
    Bytes format = WavTool::pcmFormat(2, 48000, 16);
    format[0] = 0xFE;
    format[1] = 0xFF;
    WavTool::putU16(format, 22);
    WavTool::putU16(format, 16);
    WavTool::putU32(format, 3);
    format.resize(40, 0x11);
    // Bytes after the RIFF chunk are not read.
    Bytes file = WavTool::riff({WavTool::chunk("fmt ", format), WavTool::chunk("data", silence(8), false)});
    file.insert(file.end(), {'j', 'u', 'n', 'k'});
    Qv::SimpleWav wav;
    audiotest::loadWav(wav, file);
    EXPECT_EQ(wav.m_sampleRate, 48000);
    EXPECT_EQ(wav.m_samplesPerBlock, 0);
    EXPECT_EQ(wav.m_frameCount, 2);
}

TEST(SimpleWavTest, ReadsIntoTheCallersBufferAndFreesOnlyItsOwnData)
{
    const Bytes file = pcmFile(1, 16, Bytes{1, 2, 3, 4});
    alignas(4) Qv::u8 buffer[4] = {};
    Qv::SimpleWav wav;
    Qv::MemoryInputStream stream(file.data(), Qv::s32(file.size()));
    EXPECT_TRUE(wav.load(stream, buffer, 4));
    EXPECT_EQ(wav.m_data, buffer);
    EXPECT_FALSE(wav.m_ownsData);
    EXPECT_EQ(buffer[3], 4);
    wav.destroy();
    EXPECT_EQ(wav.m_data, nullptr);
    // Loading again over owned data frees the old data (the leak check would see it).
    audiotest::loadWav(wav, file);
    audiotest::loadWav(wav, file);
    EXPECT_TRUE(wav.m_ownsData);
}

TEST(SimpleWavTest, LoadableReadsByName)
{
    const Bytes file = pcmFile(2, 16, silence(40));
    Qv::LoadableSimpleWav wav;
    Qv::MemoryInputStream stream(file.data(), Qv::s32(file.size()));
    EXPECT_TRUE(wav.loadableLoad("sounds/a.wav", stream, nullptr));
    EXPECT_EQ(wav.m_frameCount, 10);
}

Bytes withFormat(const Bytes& format, const Bytes& data = Bytes(8, 0))
{
    return WavTool::riff({WavTool::chunk("fmt ", format), WavTool::chunk("data", data, false)});
}

Bytes adpcmFormatWith(size_t offset, std::uint16_t value)
{
    Bytes format = WavTool::adpcmFormat(1, 22050, 1024, 2036);
    format[offset] = std::uint8_t(value);
    format[offset + 1] = std::uint8_t(value >> 8);
    return format;
}

using SimpleWavDeathTest = ::testing::Test;

TEST_F(SimpleWavDeathTest, FilesTheReaderCannotTakeStopWithAMessage)
{
    Bytes floatFormat = WavTool::pcmFormat(1, 44100, 32);
    floatFormat[0] = 3;
    Bytes pcm18 = WavTool::pcmFormat(1, 44100, 16);
    pcm18.resize(18, 0);
    Bytes noRiff = pcmFile(1, 16, silence(8));
    noRiff[0] = 'X';
    Bytes noWave = pcmFile(1, 16, silence(8));
    noWave[8] = 'X';
    Bytes blockAlign0 = WavTool::pcmFormat(1, 44100, 16);
    blockAlign0[12] = 0;
    Bytes shortData = pcmFile(1, 16, silence(8));
    shortData.resize(shortData.size() - 2);
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    const Case cases[] = {
        {"tag 3 (float)", withFormat(floatFormat), "format tag 3 is not supported"},
        {"no RIFF", noRiff, "no RIFF header"},
        {"no WAVE", noWave, "no WAVE form"},
        {"PCM format of 18 bytes", withFormat(pcm18), "a format chunk of 18 bytes for format tag 1"},
        {"three channels", withFormat(WavTool::pcmFormat(3, 44100, 16)), "3 channels"},
        {"block align 0", withFormat(blockAlign0), "block align 0"},
        {"24-bit PCM", withFormat(WavTool::pcmFormat(2, 44100, 24)), "PCM with 24 bits per sample"},
        {"ADPCM extra size 30", withFormat(adpcmFormatWith(16, 30)), "extra format size 30"},
        {"ADPCM with 6 pairs", withFormat(adpcmFormatWith(20, 6)), "6 MS ADPCM coefficient pairs"},
        {"ADPCM of 16 bits", withFormat(adpcmFormatWith(14, 16)), "MS ADPCM with 16 bits per sample"},
        {"ADPCM blocks too small", withFormat(adpcmFormatWith(18, 2037)), "cannot hold 2037 frames"},
        {"data before format",
         WavTool::riff({WavTool::chunk("data", silence(8), false), WavTool::chunk("fmt ", WavTool::pcmFormat(1, 8000, 16))}),
         "data chunk comes before the format chunk"},
        {"format after data",
         WavTool::riff({WavTool::chunk("fmt ", WavTool::pcmFormat(1, 8000, 16)), WavTool::chunk("data", silence(8), false),
                        WavTool::chunk("fmt ", WavTool::pcmFormat(2, 8000, 16))}),
         "a format chunk after the data chunk"},
        {"short data", shortData, "runs past the end of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(
            {
                Qv::SimpleWav wav;
                audiotest::loadWav(wav, c.file);
            },
            c.message);
    }
}

TEST_F(SimpleWavDeathTest, StopsOnDataLargerThanTheCallersBufferAndNamesTheFile)
{
    const Bytes file = pcmFile(1, 16, silence(8));
    EXPECT_DEATH(
        {
            Qv::SimpleWav wav;
            Qv::u8 buffer[6];
            Qv::MemoryInputStream stream(file.data(), Qv::s32(file.size()));
            wav.load(stream, buffer, 6);
        },
        "a data chunk of 8 bytes does not fit the buffer of 6 bytes");
    const Bytes floatFile = withFormat([] {
        Bytes f = WavTool::pcmFormat(1, 44100, 32);
        f[0] = 3;
        return f;
    }());
    EXPECT_DEATH(
        {
            Qv::LoadableSimpleWav wav;
            Qv::MemoryInputStream stream(floatFile.data(), Qv::s32(floatFile.size()));
            wav.loadableLoad("sounds/float.wav", stream, nullptr);
        },
        "WAV file sounds/float.wav: format tag 3");
}

} // namespace
