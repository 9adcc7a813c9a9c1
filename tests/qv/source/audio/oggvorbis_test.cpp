// Ogg Vorbis sounds: what a load takes from the stream and the decoder, and
// the soft failures.
#include <gtest/gtest.h>

#include "audiotest.h"

namespace {

// A stream that knows no size, or claims more bytes than it gives.
class OddStream : public Qv::MemoryInputStream {
public:
    OddStream(const std::string& bytes, bool sizeKnown, Qv::s64 extra)
        : Qv::MemoryInputStream(bytes.data(), Qv::s32(bytes.size())), m_sizeKnown(sizeKnown), m_extra(extra)
    {
    }
    bool getSize(Qv::s64& size) override
    {
        if (!m_sizeKnown)
            return false;
        Qv::MemoryInputStream::getSize(size);
        size += m_extra;
        return true;
    }

private:
    bool m_sizeKnown;
    Qv::s64 m_extra;
};

TEST(OggVorbisTest, LoadTakesTheStreamsLayoutAndLength)
{
    struct Case {
        const char* name;
        Qv::s32 channels;
        Qv::s32 rate;
    };
    for (const Case& c : {Case{"tone_stereo44", 2, 44100}, Case{"tone_mono22", 1, 22050}}) {
        SCOPED_TRACE(c.name);
        const std::string bytes = audiotest::fixture(std::string(c.name) + ".ogg");
        const std::string wavBytes = audiotest::fixture(std::string(c.name) + ".wav");
        ASSERT_FALSE(bytes.empty());
        Qv::SimpleWav wav;
        audiotest::loadWav(wav, WavTool::Bytes(wavBytes.begin(), wavBytes.end()));
        Qv::OggVorbis ogg;
        ASSERT_TRUE(audiotest::loadOgg(ogg, bytes));
        EXPECT_EQ(ogg.m_dataSize, Qv::s32(bytes.size()));
        EXPECT_EQ(ogg.m_channels, c.channels);
        EXPECT_EQ(ogg.m_sampleRate, c.rate);
        EXPECT_EQ(ogg.m_frameCount, wav.m_frameCount);
        EXPECT_EQ(Qv::s32(audiotest::decodeOgg(bytes).size()), 2 * ogg.m_frameCount);
        // The same size again keeps the buffer.
        const Qv::u8* buffer = ogg.m_data;
        ASSERT_TRUE(audiotest::loadOgg(ogg, bytes));
        EXPECT_EQ(ogg.m_data, buffer);
    }
}

TEST(OggVorbisTest, FailuresKeepNoBytes)
{
    const std::string bytes = audiotest::fixture("tone_mono22.ogg");
    ASSERT_FALSE(bytes.empty());
    Qv::OggVorbis ogg;
    EXPECT_FALSE(audiotest::loadOgg(ogg, std::string(4000, 'x')));
    EXPECT_EQ(ogg.m_data, nullptr);
    EXPECT_EQ(ogg.m_dataSize, 0);
    OddStream unknownSize(bytes, false, 0);
    EXPECT_FALSE(ogg.load(unknownSize));
    OddStream shortRead(bytes, true, 100);
    EXPECT_FALSE(ogg.load(shortRead));
    EXPECT_EQ(ogg.m_data, nullptr);
    OddStream tooLarge(bytes, true, Qv::s64(1) << 31);
    EXPECT_FALSE(ogg.load(tooLarge));
    EXPECT_EQ(ogg.m_data, nullptr);
}

TEST(OggVorbisTest, LoadableLoadsAndDestroys)
{
    const std::string bytes = audiotest::fixture("tone_mono22.ogg");
    Qv::LoadableOggVorbis ogg;
    Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
    ASSERT_TRUE(ogg.loadableLoad("music.ogg", stream, nullptr));
    EXPECT_NE(ogg.m_data, nullptr);
    ogg.loadableDestroy();
    EXPECT_EQ(ogg.m_data, nullptr);
    EXPECT_EQ(ogg.m_dataSize, 0);
}

} // namespace
