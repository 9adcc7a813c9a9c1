// Reading WAV files: frame counts per format, chunks the reader skips, sample
// loops, caller buffers, 8-bit data widened, and the refusals (named in one
// log line) of files it cannot take.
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

// A whole WAV file with one format chunk and one data chunk, always at 44,100 Hz. The data bytes
// go in as given, so a test picks the frame count through their number: frames = bytes / (channels
// * bits / 8).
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
    // The PCM counts are bytes over frame size: 4000 / 4 = 1000, 4000 / 2 = 2000, and 4000 / 2 =
    // 2000 for 8-bit stereo, where widening the samples later must not change the count. The ADPCM
    // data holds two whole blocks and a half: 2560 / 1024 gives 2, and 2 * 2036 = 4072, so the
    // half block adds no frames.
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
        // None of these files carries a sample loop, and -1 in both fields is how the reader says
        // so; 0 would be a valid start frame.
        EXPECT_EQ(wav.m_loopStart, -1);
        EXPECT_EQ(wav.m_loopEnd, -1);
        EXPECT_TRUE(wav.m_ownsData);
    }
}

TEST(SimpleWavTest, ReadsTheMsAdpcmFormat)
{
    Qv::SimpleWav wav;
    // A stereo block of 512 bytes has a 14-byte header that already holds two frames. The other
    // 498 bytes hold one 4-bit value per channel for each frame, so 498 + 2 = 500 frames. The 1024
    // data bytes are two such blocks, hence 1000 frames.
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
    // A reader that skipped the list chunk by its odd size alone would look for the next chunk
    // header one byte too early and never find the data chunk.
    sound.oddListChunk = true;
    const Bytes file = WavTool::writeWav(sound);
    Qv::SimpleWav wav;
    audiotest::loadWav(wav, file);
    ASSERT_EQ(wav.m_frameCount, 6);
    EXPECT_EQ(wav.m_dataSize, 12);
    // The data chunk is the last one in the file, so the final 12 bytes are the six 16-bit
    // samples. Comparing them shows that the reader started at the right byte, which the size
    // alone would not.
    EXPECT_EQ(std::memcmp(wav.m_data, file.data() + file.size() - 12, 12), 0);
}

TEST(SimpleWavTest, TakesTheFirstOfTwoSampleLoops)
{
    WavTool::Sound sound;
    sound.samples.assign(100, 7);
    // The second loop starts and ends earlier than the first, so a reader that kept the last loop,
    // or the lowest start, would give 5 and 10.
    sound.loops = {{20, 80}, {5, 10}};
    Qv::SimpleWav wav;
    audiotest::loadWav(wav, WavTool::writeWav(sound));
    EXPECT_EQ(wav.m_loopStart, 20);
    EXPECT_EQ(wav.m_loopEnd, 80);
}

TEST(SimpleWavTest, ReadsExtensibleFormatAsPcmAndFollowsTheRiffSize)
{
    Bytes format = WavTool::pcmFormat(2, 48000, 16);
    // The tag is stored low byte first, so these two bytes make 0xFFFE, the extensible tag. The
    // PCM fields before and after it stay as they are.
    format[0] = 0xFE;
    format[1] = 0xFF;
    // The extra size of 22 counts what follows this field: 2 + 4 bytes written here and 16 bytes
    // of filler from the resize. With the 16 PCM bytes and the field itself that makes 16 + 2 + 22
    // = 40.
    WavTool::putU16(format, 22);
    WavTool::putU16(format, 16);
    WavTool::putU32(format, 3);
    format.resize(40, 0x11);
    // Bytes after the RIFF chunk are not read.
    Bytes file = WavTool::riff({WavTool::chunk("fmt ", format), WavTool::chunk("data", silence(8), false)});
    // The RIFF size is already set and does not count these four bytes. A reader that went on to
    // the end of the stream would take them for a chunk id and then run out of file.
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
    // The buffer is exactly as large as the data: a full fit is accepted, and only a larger chunk
    // is refused.
    EXPECT_TRUE(wav.load(stream, buffer, 4));
    EXPECT_EQ(wav.m_data, buffer);
    EXPECT_FALSE(wav.m_ownsData);
    EXPECT_EQ(buffer[3], 4);
    // The buffer lies on the stack, so destroy may only forget the pointer here. Releasing it as
    // owned data would be an invalid free.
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

// The default data is valid for the formats it is paired with below, so that the format chunk
// alone decides the refusal and the reason in the log.
Bytes withFormat(const Bytes& format, const Bytes& data = Bytes(8, 0))
{
    return WavTool::riff({WavTool::chunk("fmt ", format), WavTool::chunk("data", data, false)});
}

// Starts from a valid mono ADPCM format and overwrites one 16-bit field, low byte first, at a byte
// offset into the chunk: 14 is the bits per sample, 16 the extra size, 18 the frames per block and
// 20 the number of coefficient pairs.
Bytes adpcmFormatWith(size_t offset, std::uint16_t value)
{
    Bytes format = WavTool::adpcmFormat(1, 22050, 1024, 2036);
    format[offset] = std::uint8_t(value);
    format[offset + 1] = std::uint8_t(value >> 8);
    return format;
}

// A refused file leaves no data and one log line naming the file.
void expectRefused(const Bytes& file, const char* reason, void* buffer = nullptr, Qv::s32 bufferSize = 0)
{
    // The log capture has to exist before the load, since the refusal is logged during it.
    audiotest::AudioLogLines log;
    Qv::SimpleWav wav;
    Qv::MemoryInputStream stream(file.data(), Qv::s32(file.size()));
    EXPECT_FALSE(wav.load(stream, buffer, bufferSize, "sounds/bad.wav"));
    EXPECT_EQ(wav.m_data, nullptr);
    EXPECT_FALSE(wav.m_ownsData);
    EXPECT_EQ(wav.m_frameCount, 0);
    EXPECT_EQ(wav.m_dataSize, 0);
    const std::vector<std::string> lines = log.lines();
    // Stops here if the count is wrong, because the checks below index the first line. The return
    // leaves only this helper, so the caller goes on with its next case.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("WAV file sounds/bad.wav refused: "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(reason), std::string::npos) << lines[0];
}

TEST(SimpleWavTest, FilesTheReaderCannotTakeAreRefusedNamingTheFile)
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
    // The chunk header still promises 8 bytes, but only 6 are left in the file.
    shortData.resize(shortData.size() - 2);
    Bytes extensible = WavTool::pcmFormat(2, 48000, 16);
    extensible[0] = 0xFE;
    extensible[1] = 0xFF;
    // The chunk is still 40 bytes long, so only the extra size, 20 where 22 is needed, is at
    // fault.
    WavTool::putU16(extensible, 20);
    extensible.resize(40, 0);
    Bytes cutFormat = pcmFile(1, 16, silence(8));
    // The RIFF header takes 12 bytes and the chunk header 8, so 10 of the 16 format bytes remain.
    cutFormat.resize(30);
    Bytes bigList = WavTool::riff({WavTool::chunk("fmt ", WavTool::pcmFormat(1, 8000, 16)),
                                   WavTool::chunk("LIST", Bytes(4, 'x'))});
    // The list chunk ends the file with 8 header bytes and 4 of content, so this is the low byte
    // of its size, raised from 4 to 64.
    bigList[bigList.size() - 8] = 0x40;
    // Adds 0x1000 to the RIFF size, so that the 64 bytes fit inside the RIFF chunk and pass only
    // the real end of the file.
    bigList[5] = 0x10;
    struct Case {
        const char* what;
        Bytes file;
        const char* reason;
    };
    // Each file breaks one rule, and the reason must name the offending value where there is one.
    // The ADPCM block case is the closest: 1024 bytes of mono hold (1024 - 7) * 2 + 2 = 2036
    // frames, so 2037 is one too many.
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
        {"extensible extra size 20", withFormat(extensible), "extensible extra format size 20"},
        {"data before format",
         WavTool::riff({WavTool::chunk("data", silence(8), false), WavTool::chunk("fmt ", WavTool::pcmFormat(1, 8000, 16))}),
         "data chunk comes before the format chunk"},
        {"format after data",
         WavTool::riff({WavTool::chunk("fmt ", WavTool::pcmFormat(1, 8000, 16)), WavTool::chunk("data", silence(8), false),
                        WavTool::chunk("fmt ", WavTool::pcmFormat(2, 8000, 16))}),
         "a format chunk after the data chunk"},
        {"two data chunks",
         WavTool::riff({WavTool::chunk("fmt ", WavTool::pcmFormat(1, 8000, 16)), WavTool::chunk("data", silence(8), false),
                        WavTool::chunk("data", silence(8), false)}),
         "a second data chunk"},
        {"short data", shortData, "runs past the end of the file"},
        {"cut in the format chunk", cutFormat, "the file ends early"},
        {"a chunk past the end", bigList, "runs past the end of the file"},
        {"no data chunk", WavTool::riff({WavTool::chunk("fmt ", WavTool::pcmFormat(1, 8000, 16))}), "no data chunk"},
        {"empty", Bytes(), "the file ends early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectRefused(c.file, c.reason);
    }
    // A caller's buffer too small for the data, also once 8-bit data is widened.
    Qv::u8 buffer[8];
    {
        SCOPED_TRACE("buffer");
        expectRefused(pcmFile(1, 16, silence(10)), "a data chunk of 10 bytes does not fit the buffer of 8 bytes", buffer, 8);
        // The 5 bytes in the file would fit into 8, but widening doubles them to 10, and that is
        // the size the reader compares and reports.
        expectRefused(pcmFile(1, 8, silence(5)), "a data chunk of 10 bytes does not fit the buffer of 8 bytes", buffer, 8);
    }
}

TEST(SimpleWavTest, ALoadableThatIsRefusedLoadsAsSilenceAndTheNextLoadWorks)
{
    const Bytes floatFile = withFormat([] {
        Bytes f = WavTool::pcmFormat(1, 44100, 32);
        f[0] = 3;
        return f;
    }());
    audiotest::AudioLogLines log;
    Qv::LoadableSimpleWav wav;
    Qv::MemoryInputStream bad(floatFile.data(), Qv::s32(floatFile.size()));
    // Unlike load, which returns false for a refused file, loadableLoad reports success and leaves
    // the sound without data. Code that uses the sound must therefore cope with a null m_data.
    EXPECT_TRUE(wav.loadableLoad("sounds/float.wav", bad, nullptr));
    EXPECT_EQ(wav.m_data, nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("WAV file sounds/float.wav refused: format tag 3"), std::string::npos);
    // A voice given the silent sound stays stopped.
    Qv::Xbox360_::XAudio::SourceVoice voice;
    voice.initialize(wav);
    voice.submit(wav, false);
    voice.start();
    EXPECT_FALSE(voice.isPlaying());
    // The voice is done with the sound before the same object is loaded again with new data.
    voice.destroy();
    // The same object loads a good file afterwards.
    const Bytes good = pcmFile(2, 16, silence(40));
    Qv::MemoryInputStream stream(good.data(), Qv::s32(good.size()));
    EXPECT_TRUE(wav.loadableLoad("sounds/a.wav", stream, nullptr));
    EXPECT_EQ(wav.m_frameCount, 10);
}

TEST(SimpleWavTest, EightBitPcmIsWidenedToSixteenBits)
{
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const Bytes data = {0, 1, 127, 128, 129, 255};
        const Bytes file = pcmFile(channels, 8, data);
        for (bool ownBuffer : {false, true}) {
            alignas(2) Qv::u8 buffer[12] = {};
            Qv::SimpleWav wav;
            Qv::MemoryInputStream stream(file.data(), Qv::s32(file.size()));
            // The caller's buffer has 12 bytes, room for the 6 samples after widening. With a null
            // buffer the sound allocates its own, and both ways must give the same samples and
            // fields.
            ASSERT_TRUE(wav.load(stream, ownBuffer ? nullptr : buffer, ownBuffer ? 0 : 12));
            EXPECT_EQ(wav.m_bitsPerSample, 16);
            EXPECT_EQ(wav.m_blockAlign, 2 * channels);
            EXPECT_EQ(wav.m_dataSize, 12);
            EXPECT_EQ(wav.m_frameCount, 6 / channels);
            EXPECT_EQ(wav.m_ownsData, ownBuffer);
            // Unsigned 8-bit samples have their middle at 128, so each becomes (value - 128) *
            // 256: 0 gives -32768, 127 gives -256, 128 gives 0 and 255 gives 32512.
            const Qv::s16 expected[] = {-32768, -32512, -256, 0, 256, 32512};
            for (int i = 0; i < 6; ++i) {
                // Puts the sample together low byte first, the order of the data in memory,
                // without relying on the byte order of the machine.
                const Qv::s16 value = Qv::s16(wav.m_data[2 * i] | (wav.m_data[2 * i + 1] << 8));
                EXPECT_EQ(value, expected[i]) << i;
            }
        }
    }
}

TEST(SimpleWavTest, AnOddDataChunkWithItsPadByteLastLoads)
{
    // 5 bytes of 16-bit mono data (2 frames and a spare byte), then the pad
    // byte, counted in the RIFF size.
    const Bytes file = WavTool::riff({WavTool::chunk("fmt ", WavTool::pcmFormat(1, 8000, 16)),
                                      WavTool::chunk("data", Bytes{1, 2, 3, 4, 5}, true)});
    // Makes sure that the pad byte is really there: 12 + 8 + 16 + 8 + 5 bytes would be 49, and the
    // pad makes it 50.
    ASSERT_EQ(file.size() % 2, 0u);
    Qv::SimpleWav wav;
    Qv::MemoryInputStream stream(file.data(), Qv::s32(file.size()));
    EXPECT_TRUE(wav.load(stream, nullptr, 0));
    // The size is the chunk's own 5 bytes, without the pad byte, and 5 / 2 rounds down to 2
    // frames.
    EXPECT_EQ(wav.m_dataSize, 5);
    EXPECT_EQ(wav.m_frameCount, 2);
    // An odd 8-bit chunk with its pad byte: every sample widened.
    const Bytes eightBit = WavTool::riff({WavTool::chunk("fmt ", WavTool::pcmFormat(1, 8000, 8)),
                                          WavTool::chunk("data", Bytes{128, 129, 130}, true)});
    Qv::MemoryInputStream stream8(eightBit.data(), Qv::s32(eightBit.size()));
    // Loads over the data of the first file. Counting the pad byte as a sample would give 4 frames
    // instead of 3.
    EXPECT_TRUE(wav.load(stream8, nullptr, 0));
    EXPECT_EQ(wav.m_frameCount, 3);
}

} // namespace
