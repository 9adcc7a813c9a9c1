// MS ADPCM decoding: hand-worked blocks, any range against the whole block,
// agreement with sox's decoder, and damaged blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio/msadpcm.h"
#include "audiotest.h"

namespace {

using WavTool::Bytes;

// The block size and frame count must agree. A mono block has 7 header bytes that already hold two
// samples, then two codes a byte: 9 bytes give 2 + 2 x 2 = 6 frames. A stereo header takes 14
// bytes and each further byte is one frame: 15 bytes give 3.
Bytes adpcmFile(int channels, int blockAlign, int samplesPerBlock, const Bytes& blocks)
{
    return WavTool::riff({WavTool::chunk("fmt ", WavTool::adpcmFormat(channels, 22050, blockAlign, samplesPerBlock)),
                          WavTool::chunk("data", blocks, false)});
}

std::vector<Qv::s16> decode(const Qv::SimpleWav& wav, int first, int count)
{
    Qv::MsAdpcmDecoder decoder;
    decoder.initialize(wav);
    // Filled with 0x5555 so that a sample the decoder fails to write cannot pass for silence.
    std::vector<Qv::s16> out(size_t(count) * (wav.m_stereo ? 2 : 1), 0x5555);
    decoder.decode(out.data(), first, count);
    return out;
}

TEST(MsAdpcmTest, DecodesAHandWorkedMonoBlock)
{
    // Predictor 0 (256, 0), delta 16, newest 100, older 50; codes 1, -1, 7, 0.
    const Bytes block = {0, 16, 0, 100, 0, 50, 0, 0x1F, 0x70};
    Qv::SimpleWav wav;
    audiotest::loadWav(wav, adpcmFile(1, 9, 6, block));
    ASSERT_EQ(wav.m_frameCount, 6);
    // 100 + 16; 116 - 16; 100 + 7 x 16 (the delta 16 x 230 >> 8 = 14 was raised to 16);
    // then code 0 keeps 212.
    EXPECT_EQ(decode(wav, 0, 6), (std::vector<Qv::s16>{50, 100, 116, 100, 212, 212}));
    EXPECT_EQ(decode(wav, 0, 1), (std::vector<Qv::s16>{50}));
    // A range that starts inside a block still depends on the codes before it, as each sample
    // builds on the last two.
    EXPECT_EQ(decode(wav, 4, 2), (std::vector<Qv::s16>{212, 212}));
}

TEST(MsAdpcmTest, DecodesAHandWorkedStereoBlock)
{
    // Left: predictor 0, delta 16, samples 0 and 0, code 0. Right: predictor 1
    // (512, -256), delta 16, newest 20, older 10, code 2:
    // (20 x 512 - 10 x 256) >> 8 = 30, plus 2 x 16.
    const Bytes block = {0, 1, 16, 0, 16, 0, 0, 0, 20, 0, 0, 0, 10, 0, 0x02};
    Qv::SimpleWav wav;
    audiotest::loadWav(wav, adpcmFile(2, 15, 3, block));
    // Each header field is stored for left, then right, and in the code byte 0x02 the high half is
    // left's. The older samples 0 and 10 form the first frame, then 0 and 20, then 0 and 30 + 32 =
    // 62.
    EXPECT_EQ(decode(wav, 0, 3), (std::vector<Qv::s16>{0, 10, 0, 20, 0, 62}));
}

TEST(MsAdpcmTest, AnyRangeEqualsTheSameFramesOfTheWholeSound)
{
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        WavTool::Sound sound;
        sound.channels = channels;
        sound.adpcm = true;
        sound.blockAlign = 256;
        for (int i = 0; i < 2000; ++i)
            for (int c = 0; c < channels; ++c)
                sound.samples.push_back(Qv::s16(12000 * std::sin(i * (0.05 + 0.03 * c) + 1.0)));
        Qv::SimpleWav wav;
        audiotest::loadWav(wav, WavTool::writeWav(sound));
        const int perBlock = wav.m_samplesPerBlock;
        const std::vector<Qv::s16> whole = decode(wav, 0, wav.m_frameCount);
        EXPECT_EQ(decode(wav, 0, 1), std::vector<Qv::s16>(whole.begin(), whole.begin() + channels));
        // Exact although the coding is lossy, because a block's first two samples are stored whole
        // in its header.
        EXPECT_EQ(whole[0], sound.samples[0]);
        // The ranges lie within a block, cross from the first into the second, start right on a
        // boundary, and run from the third block into the fourth.
        const int ranges[][2] = {{5, 5}, {perBlock - 3, 7}, {perBlock, 1}, {2 * perBlock + 1, perBlock + 10}};
        for (const auto& range : ranges) {
            SCOPED_TRACE(range[0]);
            const auto begin = whole.begin() + range[0] * channels;
            EXPECT_EQ(decode(wav, range[0], range[1]),
                      std::vector<Qv::s16>(begin, begin + range[1] * channels));
        }
        // The codes follow the tone closely.
        double error = 0;
        // Counted by the source's samples, since the decoded sound may be longer when the last
        // block is filled up.
        for (size_t i = 0; i < sound.samples.size(); ++i)
            error = std::max(error, std::fabs(double(whole[i]) - sound.samples[i]));
        EXPECT_LT(error, 1500.0);
    }
}

TEST(MsAdpcmTest, AgreesWithSox)
{
    for (const char* name : {"adpcm_stereo22", "adpcm_mono44"}) {
        SCOPED_TRACE(name);
        const std::string file = audiotest::fixture(std::string(name) + ".wav");
        const std::string raw = audiotest::fixture(std::string(name) + ".raw");
        ASSERT_FALSE(file.empty());
        Qv::SimpleWav wav;
        audiotest::loadWav(wav, Bytes(file.begin(), file.end()));
        const std::vector<Qv::s16> ours = decode(wav, 0, wav.m_frameCount);
        // The sizes are compared first, so memcmp cannot read past the shorter buffer.
        ASSERT_EQ(ours.size() * 2, raw.size());
        EXPECT_EQ(std::memcmp(ours.data(), raw.data(), raw.size()), 0);
    }
}

TEST(MsAdpcmTest, DamagedBlocksNeverReadOutside)
{
    // Predictor index 9 decodes as 6 (392, -232).
    Bytes damaged = {9, 16, 0, 100, 0, 50, 0, 0x1F, 0x70};
    Bytes six = damaged;
    six[0] = 6;
    Qv::SimpleWav a, b;
    audiotest::loadWav(a, adpcmFile(1, 9, 6, damaged));
    audiotest::loadWav(b, adpcmFile(1, 9, 6, six));
    EXPECT_EQ(decode(a, 0, 6), decode(b, 0, 6));
    // A delta that keeps tripling stays bounded, samples clip.
    Bytes loud = {0, 0xFF, 0x7F, 0, 0, 0, 0};
    // 500 bytes of 0x77 are 1000 codes of 7, and with the header's two samples that makes 1002
    // frames. The first code already asks for 7 x 32767 = 229369, far above the 16-bit limit.
    loud.resize(7 + 500, 0x77);
    Qv::SimpleWav c;
    audiotest::loadWav(c, adpcmFile(1, 507, 1002, loud));
    const std::vector<Qv::s16> clipped = decode(c, 0, 1002);
    EXPECT_EQ(clipped.back(), 32767);
    // Frames beyond the data are silence.
    Bytes plain = damaged;
    plain[0] = 0;
    Qv::SimpleWav d;
    audiotest::loadWav(d, adpcmFile(1, 9, 6, plain));
    EXPECT_EQ(decode(d, 6, 4), (std::vector<Qv::s16>{0, 0, 0, 0}));
    // The range starts with the last two real frames and runs two past the end; those must be
    // written as 0, not left at the 0x5555 filling.
    EXPECT_EQ(decode(d, 4, 4), (std::vector<Qv::s16>{212, 212, 0, 0}));
}

} // namespace
