#include "audio/simplewav.h"

#include <cstring>

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/syserror.h"

namespace Qv {

namespace {

constexpr u16 tagPcm = 1;
constexpr u16 tagMsAdpcm = 2;
constexpr u16 tagExtensible = 0xFFFE;

bool isId(const char (&id)[4], const char* text)
{
    return std::memcmp(id, text, 4) == 0;
}

// The reader's state while one file is read; every stop names the file.
struct WavReader {
    InputStream& stream;
    PureString name;
    bool haveFormat = false;
    bool haveData = false;
    u16 tag = 0;

    [[noreturn]] void stop(const char* what, u32 a = 0, u32 b = 0) const
    {
        EmbeddedString<300> text;
        EmbeddedString<200> detail;
        detail.format(PureString(what), a, b);
        if (name.length() > 0)
            text.format("WAV file %n: %n", name, detail.view());
        else
            text.format("WAV file: %n", detail.view());
        char message[301];
        std::memcpy(message, text.chars(), static_cast<size_t>(text.length()));
        message[text.length()] = '\0';
        fatalStop(message);
    }

    void readFormat(SimpleWav& wav)
    {
        if (haveData)
            stop("a format chunk after the data chunk");
        const u32 size = stream.fread_u32();
        tag = stream.fread_u16();
        const u32 required = tag == tagPcm ? 16 : (tag == tagMsAdpcm ? 50 : (tag == tagExtensible ? 40 : 0));
        if (required == 0)
            stop("format tag %n is not supported", tag);
        if (size != required)
            stop("a format chunk of %n bytes for format tag %n", size, tag);
        const u16 channels = stream.fread_u16();
        wav.m_sampleRate = static_cast<s32>(stream.fread_u32());
        wav.m_averageBytesPerSecond = static_cast<s32>(stream.fread_u32());
        wav.m_blockAlign = stream.fread_u16();
        wav.m_bitsPerSample = stream.fread_u16();
        wav.m_samplesPerBlock = 0;
        if (tag == tagMsAdpcm) {
            const u16 extra = stream.fread_u16();
            if (extra != 32)
                stop("MS ADPCM extra format size %n (not 32)", extra);
            const u16 samplesPerBlock = stream.fread_u16();
            const u16 pairs = stream.fread_u16();
            if (pairs != 7)
                stop("%n MS ADPCM coefficient pairs (not 7)", pairs);
            for (auto& pair : wav.m_coefficients) {
                pair[0] = static_cast<s16>(stream.fread_u16());
                pair[1] = static_cast<s16>(stream.fread_u16());
            }
            wav.m_samplesPerBlock = samplesPerBlock;
        } else if (tag == tagExtensible) {
            const u16 extra = stream.fread_u16();
            if (extra != 22)
                stop("extensible extra format size %n (not 22)", extra);
            u8 rest[22];
            stream.fread_(rest, 22);
        }
        if (channels != 1 && channels != 2)
            stop("%n channels (only 1 or 2)", channels);
        wav.m_stereo = channels == 2;
        if (wav.m_blockAlign == 0)
            stop("block align 0");
        if (tag == tagMsAdpcm) {
            // A block starts with 7 header bytes per channel; the rest holds two
            // codes per byte, and the header gives the first two frames.
            if (wav.m_bitsPerSample != 4)
                stop("MS ADPCM with %n bits per sample (not 4)", u32(wav.m_bitsPerSample));
            const s32 headerBytes = 7 * channels;
            if (wav.m_blockAlign < headerBytes ||
                wav.m_samplesPerBlock > (wav.m_blockAlign - headerBytes) * 2 / channels + 2)
                stop("MS ADPCM blocks of %n bytes cannot hold %n frames", u32(wav.m_blockAlign),
                     u32(wav.m_samplesPerBlock));
        } else if (wav.m_bitsPerSample != 8 && wav.m_bitsPerSample != 16) {
            stop("PCM with %n bits per sample (only 8 or 16)", u32(wav.m_bitsPerSample));
        }
        haveFormat = true;
    }

    void readData(SimpleWav& wav, void* buffer, s32 bufferSize)
    {
        const u32 size = stream.fread_u32();
        if (!haveFormat)
            stop("the data chunk comes before the format chunk");
        if (haveData)
            stop("a second data chunk");
        if (buffer && size > static_cast<u32>(bufferSize < 0 ? 0 : bufferSize))
            stop("a data chunk of %n bytes does not fit the buffer of %n bytes", size, u32(bufferSize));
        // Data the stream cannot hold is a short read; found before allocating.
        s64 total = 0;
        if (size > 0x7FFFFFFFu || (stream.getSize(total) && s64(size) > total - stream.position()))
            stream.failMustSucceed("WAV file: the data chunk runs past the end of the file");
        const s32 dataSize = static_cast<s32>(size);
        wav.m_dataSize = dataSize;
        if (wav.m_bitsPerSample == 4) {
            wav.m_frameCount = wav.m_samplesPerBlock * (dataSize / wav.m_blockAlign);
        } else {
            s32 frames = dataSize;
            if (wav.m_stereo)
                frames /= 2;
            if (wav.m_bitsPerSample == 16)
                frames /= 2;
            wav.m_frameCount = frames;
        }
        if (buffer) {
            wav.m_data = static_cast<u8*>(buffer);
            wav.m_ownsData = false;
        } else {
            wav.m_data = new u8[static_cast<size_t>(dataSize)];
            wav.m_ownsData = true;
        }
        stream.fread_(wav.m_data, dataSize);
        haveData = true;
    }

    void readLoops(SimpleWav& wav)
    {
        stream.fread_u32(); // the chunk size; the loop count decides
        u32 header[9];
        for (u32& word : header)
            word = stream.fread_u32();
        const u32 loops = header[7];
        for (u32 i = 0; i < loops; ++i) {
            u32 loop[6];
            for (u32& word : loop)
                word = stream.fread_u32();
            if (i == 0) {
                wav.m_loopStart = static_cast<s32>(loop[2]);
                wav.m_loopEnd = static_cast<s32>(loop[3]);
            }
        }
    }

    void skipChunk(s64 end)
    {
        const u32 size = stream.fread_u32();
        s64 n = s64(size) + (size & 1);
        const s64 left = end - stream.position();
        if (n > left)
            n = left;
        if (n > 0 && !stream.skip(n))
            stream.failMustSucceed("WAV file: a chunk runs past the end of the file");
    }
};

} // namespace

SimpleWav::~SimpleWav()
{
    destroy();
}

bool SimpleWav::load(InputStream& stream, void* buffer, s32 bufferSize)
{
    return load(stream, buffer, bufferSize, PureString());
}

bool SimpleWav::load(InputStream& stream, void* buffer, s32 bufferSize, const PureString& name)
{
    destroy();
    m_stereo = false;
    m_sampleRate = 0;
    m_bitsPerSample = 0;
    m_dataSize = 0;
    m_averageBytesPerSecond = 0;
    m_blockAlign = 0;
    m_frameCount = 0;
    m_loopStart = -1;
    m_loopEnd = -1;
    m_samplesPerBlock = 0;

    WavReader reader{stream, name};
    const s64 start = stream.position();
    char id[4];
    stream.fread_(id, 4);
    if (!isId(id, "RIFF"))
        reader.stop("no RIFF header");
    const u32 riffSize = stream.fread_u32();
    stream.fread_(id, 4);
    if (!isId(id, "WAVE"))
        reader.stop("no WAVE form");
    const s64 end = start + 8 + s64(riffSize);
    while (stream.position() < end) {
        stream.fread_(id, 4);
        if (isId(id, "fmt "))
            reader.readFormat(*this);
        else if (isId(id, "data"))
            reader.readData(*this, buffer, bufferSize);
        else if (isId(id, "smpl"))
            reader.readLoops(*this);
        else
            reader.skipChunk(end);
    }
    return true;
}

void SimpleWav::destroy()
{
    if (m_ownsData)
        delete[] m_data;
    m_data = nullptr;
    m_ownsData = false;
}

bool LoadableSimpleWav::loadableLoad(const PureString& name, InputStream& stream, LoadEvents*)
{
    return load(stream, nullptr, 0, name);
}

void LoadableSimpleWav::loadableDestroy()
{
    fatalStop("LoadableSimpleWav: loadableDestroy is not supported");
}

} // namespace Qv
