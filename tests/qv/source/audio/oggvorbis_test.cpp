// Ogg Vorbis sounds: what a load takes from the stream and the decoder, the
// soft failures, the header check before the decoder, and damaged files.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <random>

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

// The offset of the comment header's packet type byte in an Ogg file.
size_t commentHeader(const std::string& bytes)
{
    const size_t at = bytes.find(std::string("\x03vorbis", 7));
    return at == std::string::npos ? 0 : at;
}

void putWord(std::string& bytes, size_t at, Qv::u32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

TEST(OggVorbisTest, CommentHeadersThatDoNotFitTheirPacketAreRefused)
{
    const std::string bytes = audiotest::fixture("tone_mono22.ogg");
    const size_t comment = commentHeader(bytes);
    ASSERT_GT(comment, 0u);
    const size_t vendor = comment + 7;
    Qv::u32 vendorLength = 0;
    std::memcpy(&vendorLength, bytes.data() + vendor, 4);
    const size_t count = vendor + 4 + vendorLength;
    struct Case {
        const char* what;
        size_t at;
        Qv::u32 value;
    };
    const Case cases[] = {
        {"vendor length -1", vendor, 0xFFFFFFFFu},
        {"vendor length 2^31 - 1", vendor, 0x7FFFFFFFu},
        {"comment count 2^31 - 1", count, 0x7FFFFFFFu},
        {"comment count -1", count, 0xFFFFFFFFu},
        {"comment count 2^28", count, 0x10000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = bytes;
        putWord(damaged, c.at, c.value);
        EXPECT_FALSE(Qv::checkVorbisHeaders(reinterpret_cast<const Qv::u8*>(damaged.data()), Qv::s32(damaged.size())));
        Qv::OggVorbis ogg;
        EXPECT_FALSE(audiotest::loadOgg(ogg, damaged));
        EXPECT_EQ(ogg.m_data, nullptr);
    }
    // A first comment whose length runs past the packet.
    std::string damaged = bytes;
    Qv::u32 comments = 0;
    std::memcpy(&comments, bytes.data() + count, 4);
    if (comments > 0) {
        putWord(damaged, count + 4, 0x00FFFFFFu);
        EXPECT_FALSE(audiotest::loadOgg(*std::make_unique<Qv::OggVorbis>(), damaged));
    }
    // Files cut inside the first two pages.
    for (size_t length : {size_t(0), size_t(10), size_t(27), size_t(40), comment, comment + 9}) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(Qv::checkVorbisHeaders(reinterpret_cast<const Qv::u8*>(bytes.data()), Qv::s32(length)));
    }
    EXPECT_TRUE(Qv::checkVorbisHeaders(reinterpret_cast<const Qv::u8*>(bytes.data()), Qv::s32(bytes.size())));
}

TEST(OggVorbisTest, ALoadableThatIsRefusedLoadsAsSilenceNamingTheFile)
{
    std::string bytes = audiotest::fixture("tone_mono22.ogg");
    putWord(bytes, commentHeader(bytes) + 7, 0xFFFFFFFFu);
    audiotest::AudioLogLines log;
    Qv::LoadableOggVorbis ogg;
    Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
    EXPECT_TRUE(ogg.loadableLoad("sounds/music.ogg", stream, nullptr));
    EXPECT_EQ(ogg.m_data, nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("Ogg Vorbis file sounds/music.ogg refused"), std::string::npos);
}

// Ogg Vorbis files built here: the identification and comment headers of a
// mono 22,050 Hz stream and a setup header of one codebook, each packet on a
// page of its own.
class VorbisBits {
public:
    void put(Qv::u32 value, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (m_used % 8 == 0)
                m_bytes.push_back('\0');
            if ((value >> i) & 1u)
                m_bytes.back() = char(m_bytes.back() | (1 << (m_used % 8)));
            ++m_used;
        }
    }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    int m_used = 0;
};

Qv::u32 oggCrc(const std::string& page)
{
    Qv::u32 crc = 0;
    for (unsigned char c : page) {
        crc ^= Qv::u32(c) << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

std::string oggPage(const std::string& packet, Qv::u32 sequence, Qv::u8 flags)
{
    std::string page("OggS\0", 5);
    page += char(flags);
    page += std::string(8, '\0'); // granule position
    page += std::string("\x51\x0A\x00\x00", 4); // stream serial number
    for (int i = 0; i < 4; ++i)
        page += char((sequence >> (8 * i)) & 0xFF);
    page += std::string(4, '\0'); // check sum, set below
    std::string segments;
    size_t left = packet.size();
    for (; left >= 255; left -= 255)
        segments += char(0xFF);
    segments += char(left);
    page += char(segments.size());
    page += segments + packet;
    putWord(page, 22, oggCrc(page));
    return page;
}

struct Codebook {
    Qv::u32 dimensions;
    Qv::u32 entries;
    int lookupType;
    int multiplicands = 0; // as many as the lookup has values
};

// The setup header holds the one codebook; zero bits follow it (a floor of
// type 0, which the decoder does not take), so the decoder refuses the file
// later in any case: the header check is what is tested.
std::string vorbisWithCodebook(const Codebook& book)
{
    std::string id("\x01vorbis", 7);
    id += std::string(4, '\0'); // version
    id += char(1);              // channels
    id += std::string("\x22\x56\x00\x00", 4); // 22,050 Hz
    id += std::string(12, '\0'); // bit rates
    id += char(0xB8);           // block sizes 256 and 2048
    id += char(1);              // framing
    std::string comment("\x03vorbis", 7);
    comment += std::string("\x04\0\0\0test", 8);
    comment += std::string(4, '\0');
    comment += char(1);

    VorbisBits bits;
    bits.put(0, 8); // one codebook
    bits.put(0x42, 8);
    bits.put(0x43, 8);
    bits.put(0x56, 8);
    bits.put(book.dimensions, 16);
    bits.put(book.entries, 24);
    if (book.entries > 64) {
        bits.put(1, 1); // ordered: every entry of length 1 in one run
        bits.put(0, 5);
        bits.put(book.entries, Qv::s32(std::bit_width(book.entries)));
    } else {
        bits.put(0, 1); // unordered
        bits.put(0, 1); // not sparse
        for (Qv::u32 i = 0; i < book.entries; ++i)
            bits.put(0, 5); // length 1
    }
    bits.put(Qv::u32(book.lookupType), 4);
    if (book.lookupType > 0) {
        bits.put(0, 32); // minimum
        bits.put(0x60000000u, 32); // delta
        bits.put(3, 4);  // four bits a value
        bits.put(0, 1);
        for (int i = 0; i < book.multiplicands; ++i)
            bits.put(Qv::u32(i % 16), 4);
    }
    const std::string setup = std::string("\x05vorbis", 7) + bits.bytes();
    return oggPage(id, 0, 2) + oggPage(comment, 1, 0) + oggPage(setup, 2, 0);
}

// A codebook of lookup type 1 has floor(entries^(1/dimensions)) values; the
// decoder computes it through powers it converts to int, so a long
// dimension overflows them (2^5231 in a damaged file found by fuzzing). The
// header check refuses such codebooks, and type-2 ones whose entries times
// dimensions leave the int range, before the decoder sees them.
TEST(OggVorbisTest, CodebooksWhoseLookupValuesCannotBeComputedAreRefused)
{
    struct Case {
        Codebook book;
        bool accepted;
    };
    const Case cases[] = {
        {{2, 16, 1, 4}, true},         // 4 values a dimension
        {{30, 2, 1, 1}, true},         // 2^30 still fits
        {{31, 2, 1}, false},           // 2^31 does not
        {{5231, 2, 1}, false},         // the damaged file's codebook
        {{40, 1, 1}, false},
        {{3, 20, 2, 60}, true},        // 60 values
        {{65535, 0xFFFFFF, 2}, false}, // entries x dimensions past 2^31
        {{65535, 0xFFFFFF, 0}, true},  // no lookup: nothing computed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.book.dimensions << " dimensions, " << c.book.entries << " entries, type "
                                        << c.book.lookupType);
        const std::string bytes = vorbisWithCodebook(c.book);
        EXPECT_EQ(Qv::checkVorbisHeaders(reinterpret_cast<const Qv::u8*>(bytes.data()), Qv::s32(bytes.size())),
                  c.accepted);
        Qv::OggVorbis ogg;
        EXPECT_FALSE(audiotest::loadOgg(ogg, bytes)) << "the file ends after its codebook";
        EXPECT_EQ(ogg.m_data, nullptr);
    }

    const std::string damaged = vorbisWithCodebook({5231, 2, 1});
    audiotest::AudioLogLines log;
    Qv::LoadableOggVorbis loadable;
    Qv::MemoryInputStream stream(damaged.data(), Qv::s32(damaged.size()));
    EXPECT_TRUE(loadable.loadableLoad("sounds/codebook.ogg", stream, nullptr));
    EXPECT_EQ(loadable.m_data, nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("Ogg Vorbis file sounds/codebook.ogg refused"), std::string::npos);
    int error = 0;
    std::vector<Qv::u8> arena(1 << 16);
    EXPECT_EQ(Qv::openVorbisDecoder(reinterpret_cast<const Qv::u8*>(damaged.data()), Qv::s32(damaged.size()),
                                    arena.data(), Qv::s32(arena.size()), &error),
              nullptr);
    EXPECT_EQ(error, -1) << "refused before the decoder";
}

TEST(OggVorbisTest, TheDecoderNeedsNoMoreThanTheMeasuredArena)
{
    for (const char* name : {"tone_stereo44.ogg", "tone_mono22.ogg"}) {
        SCOPED_TRACE(name);
        const std::string bytes = audiotest::fixture(name);
        Qv::OggVorbis ogg;
        ASSERT_TRUE(audiotest::loadOgg(ogg, bytes));
        EXPECT_GT(ogg.m_decoderMemory, 0);
        EXPECT_LT(ogg.m_decoderMemory, Qv::vorbisDecoderMemoryLimit);
        // Decoding every frame in exactly that arena gives what the decoder
        // gives on its own.
        std::vector<Qv::u8> arena(size_t(ogg.m_decoderMemory));
        stb_vorbis* decoder = Qv::openVorbisDecoder(ogg.m_data, ogg.m_dataSize, arena.data(), ogg.m_decoderMemory, nullptr);
        ASSERT_NE(decoder, nullptr);
        std::vector<Qv::s16> samples;
        Qv::s16 buffer[2048];
        for (int frames; (frames = stb_vorbis_get_samples_short_interleaved(decoder, 2, buffer, 2048)) > 0;)
            samples.insert(samples.end(), buffer, buffer + 2 * frames);
        stb_vorbis_close(decoder);
        EXPECT_EQ(samples, audiotest::decodeOgg(bytes));
        // A smaller arena is refused, not overrun.
        EXPECT_EQ(Qv::openVorbisDecoder(ogg.m_data, ogg.m_dataSize, arena.data(), 4096, nullptr), nullptr);
    }
}

// Seeded damage of a whole file, most of it in the headers: each damaged file
// is refused at load or loads and decodes to its end, within the arena, and
// plays through the mixer; nothing crashes, hangs or trips the sanitizers.
TEST(OggVorbisTest, DamagedFilesAreRefusedOrDecodeWithinTheirArena)
{
    // ZZ_OGG_FUZZ_ROUNDS and ZZ_OGG_FUZZ_SEED widen a run by hand.
    const char* roundsText = std::getenv("ZZ_OGG_FUZZ_ROUNDS");
    const char* seedText = std::getenv("ZZ_OGG_FUZZ_SEED");
    const int rounds = roundsText ? std::atoi(roundsText) : 150;
    std::mt19937 random(seedText ? unsigned(std::atoi(seedText)) : 88u);
    int loads = 0;
    int refusals = 0;
    for (const char* name : {"tone_stereo44.ogg", "tone_mono22.ogg"}) {
        const std::string bytes = audiotest::fixture(name);
        ASSERT_FALSE(bytes.empty());
        for (int round = 0; round < rounds; ++round) {
            std::string damaged = bytes;
            const int changes = 1 + int(random() % 4);
            for (int k = 0; k < changes; ++k) {
                // Three in four changes fall in the first 4000 bytes (the headers).
                const size_t span = random() % 4 != 0 ? std::min<size_t>(4000, damaged.size()) : damaged.size();
                const size_t at = random() % span;
                switch (random() % 3) {
                case 0:
                    damaged[at] = char(random());
                    break;
                case 1:
                    damaged[at] = char(damaged[at] ^ (1 << (random() % 8)));
                    break;
                default:
                    damaged[at] = char(0xFF);
                    break;
                }
            }
            if (random() % 5 == 0)
                damaged.resize(random() % damaged.size());
            SCOPED_TRACE(round);
            Qv::OggVorbis ogg;
            if (!audiotest::loadOgg(ogg, damaged)) {
                ++refusals;
                EXPECT_EQ(ogg.m_data, nullptr);
                continue;
            }
            ++loads;
            EXPECT_LE(ogg.m_decoderMemory, Qv::vorbisDecoderMemoryLimit);
            Qv::Xbox360_::XAudio::SourceVoice voice;
            voice.initialize(ogg);
            voice.submit(ogg, false);
            voice.start();
            const int frames = ogg.m_frameCount < 40000 ? ogg.m_frameCount + 512 : 40000;
            audiotest::render(frames);
            voice.stop();
            voice.destroy();
        }
    }
    EXPECT_GT(loads, 20);
    EXPECT_GT(refusals, 20);
}

} // namespace
