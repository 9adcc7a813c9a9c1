/*
 * Reads a RIFF WAVE stream into a SimpleWav as 16-bit PCM or MS ADPCM data. load resets the fields
 * and hands a WavReader to readWav, which walks the chunks and passes each to the reader method
 * for its id. The format chunk has to come before the data chunk, because the sample width and
 * block layout decide how the data is stored and counted. The first check that fails ends the
 * walk, and its reason travels in the reader back to load, which drops the data and logs one line.
 */
#include "audio/simplewav.h"

#include <cstring>

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/log.h"
#include "base/syserror.h"
#include "xbox360/xaudio.h"

namespace Qv {

namespace {

constexpr u16 tagPcm = 1;
constexpr u16 tagMsAdpcm = 2;
constexpr u16 tagExtensible = 0xFFFE;

// Chunk ids are four characters without a terminating zero, so exactly four bytes are compared.
bool isId(const char (&id)[4], const char* text)
{
    return std::memcmp(id, text, 4) == 0;
}

// The reader's state while one file is read. Every read may fail: a file
// the reader cannot take is refused with the reason, never a stop.
struct WavReader {
    explicit WavReader(InputStream& source) : stream(source) {}

    InputStream& stream;
    // These two flags enforce the chunk order: a format before the data, no format after it, and
    // one data chunk only.
    bool haveFormat = false;
    bool haveData = false;
    u16 tag = 0;
    EmbeddedString<200> reason;

    // Keeps the reason for load to log and returns false, so a check can refuse the file in a
    // single return statement.
    bool fail(const char* what, u32 a = 0, u32 b = 0)
    {
        reason.format(PureString(what), a, b);
        return false;
    }

    bool get(void* destination, s32 count)
    {
        return stream.read(destination, count) == count || fail("the file ends early");
    }
    // The bytes are put together low byte first, as RIFF stores them, so the result does not
    // depend on the machine's byte order.
    bool get16(u16& value)
    {
        u8 b[2];
        if (!get(b, 2))
            return false;
        value = static_cast<u16>(b[0] | (b[1] << 8));
        return true;
    }
    bool get32(u32& value)
    {
        u8 b[4];
        if (!get(b, 4))
            return false;
        value = u32(b[0]) | (u32(b[1]) << 8) | (u32(b[2]) << 16) | (u32(b[3]) << 24);
        return true;
    }

    bool readFormat(SimpleWav& wav)
    {
        if (haveData)
            return fail("a format chunk after the data chunk");
        u32 size = 0;
        u16 channels = 0, blockAlign = 0, bits = 0;
        u32 rate = 0, average = 0;
        if (!get32(size) || !get16(tag))
            return false;
        // The exact chunk size for each tag, with the tag itself included: 16 bytes of common
        // fields, then for MS ADPCM 2 + 2 + 2 + 28 more (extra size, frames per block, pair count,
        // seven pairs), for extensible 2 + 22 more.
        const u32 required = tag == tagPcm ? 16 : (tag == tagMsAdpcm ? 50 : (tag == tagExtensible ? 40 : 0));
        if (required == 0)
            return fail("format tag %n is not supported", tag);
        if (size != required)
            return fail("a format chunk of %n bytes for format tag %n", size, tag);
        if (!get16(channels) || !get32(rate) || !get32(average) || !get16(blockAlign) || !get16(bits))
            return false;
        wav.m_sampleRate = static_cast<s32>(rate);
        wav.m_averageBytesPerSecond = static_cast<s32>(average);
        wav.m_blockAlign = blockAlign;
        wav.m_bitsPerSample = bits;
        // Stays 0 for everything but MS ADPCM; readData takes 0 together with 8 bits per sample as
        // the sign of PCM to be widened.
        wav.m_samplesPerBlock = 0;
        if (tag == tagMsAdpcm) {
            u16 extra = 0, samplesPerBlock = 0, pairs = 0;
            if (!get16(extra))
                return false;
            if (extra != 32)
                return fail("MS ADPCM extra format size %n (not 32)", extra);
            if (!get16(samplesPerBlock) || !get16(pairs))
                return false;
            if (pairs != 7)
                return fail("%n MS ADPCM coefficient pairs (not 7)", pairs);
            for (auto& pair : wav.m_coefficients) {
                u16 c1 = 0, c2 = 0;
                if (!get16(c1) || !get16(c2))
                    return false;
                pair[0] = static_cast<s16>(c1);
                pair[1] = static_cast<s16>(c2);
            }
            wav.m_samplesPerBlock = samplesPerBlock;
        } else if (tag == tagExtensible) {
            u16 extra = 0;
            if (!get16(extra))
                return false;
            if (extra != 22)
                return fail("extensible extra format size %n (not 22)", extra);
            // These bytes are read only to move past them; from here on the file is handled like
            // plain PCM.
            u8 rest[22];
            if (!get(rest, 22))
                return false;
        }
        if (channels != 1 && channels != 2)
            return fail("%n channels (only 1 or 2)", channels);
        wav.m_stereo = channels == 2;
        if (wav.m_blockAlign == 0)
            return fail("block align 0");
        if (tag == tagMsAdpcm) {
            // A block starts with 7 header bytes per channel; the rest holds two
            // codes per byte, and the header gives the first two frames.
            if (wav.m_bitsPerSample != 4)
                return fail("MS ADPCM with %n bits per sample (not 4)", u32(wav.m_bitsPerSample));
            const s32 headerBytes = 7 * channels;
            // The header test comes first, so the subtraction cannot go below 0. A stereo block of
            // 512 bytes has 14 header bytes and holds at most 498 * 2 / 2 + 2 = 500 frames.
            if (wav.m_blockAlign < headerBytes ||
                wav.m_samplesPerBlock > (wav.m_blockAlign - headerBytes) * 2 / channels + 2)
                return fail("MS ADPCM blocks of %n bytes cannot hold %n frames", u32(wav.m_blockAlign),
                            u32(wav.m_samplesPerBlock));
        } else if (wav.m_bitsPerSample != 8 && wav.m_bitsPerSample != 16) {
            return fail("PCM with %n bits per sample (only 8 or 16)", u32(wav.m_bitsPerSample));
        }
        haveFormat = true;
        return true;
    }

    // Stores the samples in the caller's buffer when one is given, else in a new array that the
    // SimpleWav then owns. The SimpleWav's data pointer is set only after the read has succeeded,
    // and a failed read frees the new array here.
    bool readData(SimpleWav& wav, void* buffer, s32 bufferSize)
    {
        u32 size = 0;
        if (!get32(size))
            return false;
        if (!haveFormat)
            return fail("the data chunk comes before the format chunk");
        if (haveData)
            return fail("a second data chunk");
        // 8-bit PCM (unsigned, 128 the zero line) is widened to 16 bits here:
        // the mixer plays 16-bit PCM only.
        const bool widen = wav.m_samplesPerBlock == 0 && wav.m_bitsPerSample == 8;
        // The room needed after widening, which is what the buffer must hold: 1000 bytes of 8-bit
        // samples need 2000. It is computed in 64 bits so that doubling a large size cannot wrap.
        const u64 stored = widen ? u64(size) * 2 : u64(size);
        if (buffer && stored > u64(bufferSize < 0 ? 0 : bufferSize))
            return fail("a data chunk of %n bytes does not fit the buffer of %n bytes", u32(stored > 0xFFFFFFFFu ? 0xFFFFFFFFu : stored),
                        u32(bufferSize));
        // Data the stream cannot hold is found before allocating.
        s64 total = 0;
        // The limit on stored makes the later casts to s32 fit. When the stream does not know its
        // size, the short read below catches the missing data instead.
        if (stored > 0x7FFFFFFFu || (stream.getSize(total) && s64(size) > total - stream.position()))
            return fail("the data chunk of %n bytes runs past the end of the file", size);
        const s32 dataSize = static_cast<s32>(size);
        u8* data = nullptr;
        if (buffer) {
            data = static_cast<u8*>(buffer);
        } else {
            data = new u8[static_cast<size_t>(stored)];
        }
        // Widened data is read into the upper half and spread forwards: sample
        // i is read before the two bytes at 2i and 2i + 1 are written.
        u8* raw = widen ? data + dataSize : data;
        if (stream.read(raw, dataSize) != dataSize) {
            if (!buffer)
                delete[] data;
            return fail("the data chunk of %n bytes runs past the end of the file", size);
        }
        if (widen) {
            for (s32 i = 0; i < dataSize; ++i) {
                // Moves the zero line from 128 to 0 and scales to 16 bits: 0 becomes -32768, 128
                // becomes 0 and 255 becomes 32512. With four samples, the last is read from byte 7
                // and then written to bytes 6 and 7.
                const s16 sample = static_cast<s16>((s32(raw[i]) - 128) * 256);
                data[2 * i] = static_cast<u8>(sample & 0xFF);
                data[2 * i + 1] = static_cast<u8>((sample >> 8) & 0xFF);
            }
            // From here on the fields describe the widened data, and the frame count below relies
            // on that.
            wav.m_bitsPerSample = 16;
            wav.m_blockAlign *= 2;
            wav.m_averageBytesPerSecond *= 2;
        }
        wav.m_data = data;
        // destroy frees the data only when this is set, so a caller's buffer stays the caller's
        // and must live as long as the sound uses it.
        wav.m_ownsData = buffer == nullptr;
        wav.m_dataSize = static_cast<s32>(stored);
        if (wav.m_bitsPerSample == 4) {
            // Only whole blocks count: 1100 bytes in blocks of 256 bytes and 500 frames give 4 *
            // 500 = 2000 frames, and the last 76 bytes give none.
            wav.m_frameCount = wav.m_samplesPerBlock * (dataSize / wav.m_blockAlign);
        } else {
            // Two bytes per sample, and two samples per frame in stereo: 400 bytes are 100 stereo
            // or 200 mono frames.
            s32 frames = wav.m_dataSize;
            if (wav.m_stereo)
                frames /= 2;
            frames /= 2;
            wav.m_frameCount = frames;
        }
        haveData = true;
        return true;
    }

    // Takes the start and end of the first loop. Later loops are read only to move the stream past
    // them, and a loop count larger than the file can hold ends in a failed read.
    bool readLoops(SimpleWav& wav)
    {
        u32 size = 0; // the loop count decides
        u32 header[9];
        if (!get32(size))
            return false;
        for (u32& word : header)
            if (!get32(word))
                return false;
        const u32 loops = header[7];
        for (u32 i = 0; i < loops; ++i) {
            u32 loop[6];
            for (u32& word : loop)
                if (!get32(word))
                    return false;
            if (i == 0) {
                wav.m_loopStart = static_cast<s32>(loop[2]);
                wav.m_loopEnd = static_cast<s32>(loop[3]);
            }
        }
        return true;
    }

    bool skipChunk(s64 end)
    {
        u32 size = 0;
        if (!get32(size))
            return false;
        // An odd-sized chunk is followed by a pad byte, so 5 bytes take up 6. The skip is then cut
        // to what the RIFF form has left.
        s64 n = s64(size) + (size & 1);
        const s64 left = end - stream.position();
        if (n > left)
            n = left;
        s64 total = 0;
        if (n > 0 && ((stream.getSize(total) && n > total - stream.position()) || !stream.skip(n)))
            return fail("a chunk of %n bytes runs past the end of the file", size);
        return true;
    }
};

// The chunks of one file; false with the reason in the reader.
bool readWav(SimpleWav& wav, WavReader& reader, void* buffer, s32 bufferSize)
{
    InputStream& stream = reader.stream;
    // Positions are counted from where the stream stands now, so a WAV need not begin at the
    // stream's position 0.
    const s64 start = stream.position();
    char id[4];
    u32 riffSize = 0;
    if (!reader.get(id, 4))
        return false;
    if (!isId(id, "RIFF"))
        return reader.fail("no RIFF header");
    if (!reader.get32(riffSize) || !reader.get(id, 4))
        return false;
    if (!isId(id, "WAVE"))
        return reader.fail("no WAVE form");
    // The RIFF size leaves out the id and the size field itself, hence the 8: a size of 136 puts
    // the end 144 bytes after the start.
    const s64 end = start + 8 + s64(riffSize);
    while (stream.position() < end) {
        // After an odd-sized data chunk its pad byte may end the file; too
        // few bytes for another chunk header after the data end the chunks.
        if (reader.haveData && end - stream.position() < 8)
            break;
        if (!reader.get(id, 4))
            return false;
        // Only the id has been consumed here. Each handler reads the chunk's size field itself,
        // and a new handler must do the same.
        bool ok;
        if (isId(id, "fmt "))
            ok = reader.readFormat(wav);
        else if (isId(id, "data"))
            ok = reader.readData(wav, buffer, bufferSize);
        else if (isId(id, "smpl"))
            ok = reader.readLoops(wav);
        else
            ok = reader.skipChunk(end);
        if (!ok)
            return false;
    }
    // Having data also means having a format, since readData refuses data that comes first; no
    // separate check is needed.
    if (!reader.haveData)
        return reader.fail("no data chunk");
    return true;
}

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
    // Releases the earlier sound before its fields are reset, as destroy clears only the pointer
    // and the ownership flag. A loop start and end of -1 mean that the file named no loop.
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

    WavReader reader(stream);
    if (readWav(*this, reader, buffer, bufferSize))
        return true;
    // Refused: nothing to play, and one line that names the file.
    destroy();
    // The failure may come after the data chunk was taken, for example in a smpl chunk that is cut
    // short, so the length and the loop are withdrawn along with the data.
    m_dataSize = 0;
    m_frameCount = 0;
    m_loopStart = -1;
    m_loopEnd = -1;
    if (log_audio.isLogging(LogWarning)) {
        if (name.length() > 0)
            log_audio.log_(LogWarning, "WAV file %n refused: %n; the sound stays silent", name, reader.reason.view());
        else
            log_audio.log_(LogWarning, "WAV file refused: %n; the sound stays silent", reader.reason.view());
    }
    return false;
}

// Can be called repeatedly: the pointer and the flag are cleared, so a second call frees nothing.
// The sizes and format fields keep their values.
void SimpleWav::destroy()
{
    if (m_ownsData)
        delete[] m_data;
    m_data = nullptr;
    m_ownsData = false;
}

bool LoadableSimpleWav::loadableLoad(const PureString& name, InputStream& stream, LoadEvents*)
{
    // A refused file is a silent sound (logged by load); the load goes on.
    load(stream, nullptr, 0, name);
    return true;
}

// The bytes are freed through destroy, which the destructor and the next load call; a call to this
// method ends in fatalStop.
void LoadableSimpleWav::loadableDestroy()
{
    fatalStop("LoadableSimpleWav: loadableDestroy is not supported");
}

} // namespace Qv
