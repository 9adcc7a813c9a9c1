/*
 * Mixes the voices of a fixed table into 16-bit stereo with integer arithmetic. A voice is
 * initialized for a sound's format, given the sound by submit, which also enters it in the table,
 * and then started; submit relies on the kind that initialize set. On each call mixChannels walks
 * the table: mixVoice works out which source frames the window needs and decodes them as stereo
 * into a scratch buffer, and mix resamples them into 32-bit sums that are clamped last. One mutex
 * is held for the whole pass over the voices, so start, pause and stop wait while sounds are
 * decoded.
 */
#include "xbox360/xaudio.h"

#include <cmath>
#include <cstring>

#include "audio/oggvorbis.h"
#include "audio/simplewav.h"
#include "base/format.h"
#include "base/log.h"
#include "base/syserror.h"

// The declarations only; the implementation is audio/stbvorbis.c.
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace Qv {

Log log_audio(log_qv, PureString("audio"), LogNotice);

namespace Xbox360_ {
namespace XAudio {

// The slots borrow their voices and own none. A voice enters on submit and leaves when the mixer
// finds it ended or when it is destructed; pause and stop leave it in place.
SourceVoice* sourceVoices[voiceSlots] = {};
Mutex mutex;

namespace {

// 4096 / 44100 in single precision: the step of a voice per hertz.
constexpr float stepPerHertz = 0.09287982f;

const s16 silentFrame[2] = {0, 0};

// The frame at an index, from the area that holds it.
inline const s16* frameAt(const Area* areas, s32 areaCount, s32 index)
{
    // The unsigned subtraction tests both bounds at once: with first 100 and count 50, index 90
    // gives a huge offset and fails just as index 150 does, while 120 gives 20.
    for (s32 i = 0; i < areaCount; ++i) {
        const u32 offset = static_cast<u32>(index - areas[i].first);
        if (offset < static_cast<u32>(areas[i].count))
            return areas[i].frames + 2 * offset;
    }
    return silentFrame;
}

s16 readSample(const u8* p)
{
    // The sound's bytes need not be aligned for 16-bit reads, so the sample is copied out.
    s16 sample;
    std::memcpy(&sample, p, sizeof sample);
    return sample;
}

void copyPcm16(const SourceVoice& voice, const Area& area, s16* out)
{
    if (voice.m_stereo) {
        std::memcpy(out, voice.m_data + size_t(area.first) * 4, size_t(area.count) * 4);
        return;
    }
    const u8* in = voice.m_data + size_t(area.first) * 2;
    for (s32 i = 0; i < area.count; ++i) {
        const s16 sample = readSample(in + 2 * i);
        out[2 * i] = sample;
        out[2 * i + 1] = sample;
    }
}

void decodeMsAdpcm(const SourceVoice& voice, const Area& area, s16* out)
{
    voice.m_adpcm.decode(out, area.first, area.count);
    // Mono samples fill the front half of the buffer and are spread in place from the end. Going
    // forward, frame 0 would overwrite sample 1 before it was read.
    if (!voice.m_stereo) {
        for (s32 i = area.count - 1; i >= 0; --i) {
            const s16 sample = out[i];
            out[2 * i] = sample;
            out[2 * i + 1] = sample;
        }
    }
}

// Decodes up to count stereo frames where the decoder stands; what the
// stream no longer holds is silence. The frames decoded.
s32 decodeVorbisFrames(stb_vorbis* decoder, s16* out, s32 count)
{
    if (count <= 0)
        return 0;
    // Two channels are asked for whatever the sound has, so mono needs no widening here. The
    // length passed counts shorts, the result counts frames.
    s32 got = stb_vorbis_get_samples_short_interleaved(decoder, 2, out, 2 * count);
    if (got < 0)
        got = 0;
    if (got < count)
        std::memset(out + 2 * got, 0, size_t(count - got) * 4);
    return got;
}

// The first area continues where the decoder stands: the one or two frames
// the last window ended with are taken from the kept frames.
void decodeVorbisFirst(SourceVoice& voice, const Area& area, s16* out)
{
    // Windows can overlap because interpolation reads one frame ahead. With step 2048, 4 output
    // frames from position 0 need frames 0 to 2 and leave the decoder at 3; the next window starts
    // at 2, so decoded equals first + 1 and one kept frame is reused. The forms with - frames
    // cover a window that had already wrapped: of 1000 frames it ended with 999 and 0, the decoder
    // stands at 1, and first is 999.
    const s32 decoded = voice.m_decodedPosition;
    const s32 first = area.first;
    const s32 frames = voice.m_frameCount;
    s32 kept = 0;
    if (decoded == first + 2 || decoded == first + 2 - frames) {
        kept = area.count < 2 ? area.count : 2;
        std::memcpy(out, voice.m_lastFrames, size_t(kept) * 4);
    } else if (decoded == first + 1 || decoded == first + 1 - frames) {
        kept = 1;
        std::memcpy(out, voice.m_lastFrames + 2, 4);
    }
    voice.m_decodedPosition += decodeVorbisFrames(voice.m_vorbis, out + 2 * kept, area.count - kept);
}

// A second area starts the stream again.
void decodeVorbisSecond(SourceVoice& voice, const Area& area, s16* out)
{
    // Seeking to the start fits because a looping Ogg Vorbis sound gets loop start 0 in submit.
    stb_vorbis_seek_start(voice.m_vorbis);
    voice.m_decodedPosition = decodeVorbisFrames(voice.m_vorbis, out, area.count);
}

void keepLastVorbisFrames(SourceVoice& voice, const s16* frames, s32 total)
{
    // A window of one frame moves the newer kept frame down, so the pair still holds the last two
    // frames in order; an empty window changes nothing.
    if (total >= 2) {
        std::memcpy(voice.m_lastFrames, frames + 2 * (total - 2), 8);
    } else if (total == 1) {
        std::memcpy(voice.m_lastFrames, voice.m_lastFrames + 2, 4);
        std::memcpy(voice.m_lastFrames + 2, frames, 4);
    }
}

// The frames the voice needs for n output frames: one area, or two when a
// loop wraps inside the window.
s32 windowAreas(const SourceVoice& voice, s32 n, s32 step, Area* areas)
{
    const s32 position = voice.m_position;
    // The 2 adds the last output frame's own source frame and the neighbour it is blended with.
    // Fraction 0, step 2048 and n 512 give 255 + 2 = 257 frames.
    const s32 need = ((voice.m_fraction + step * (n - 1)) >> 12) + 2;
    const s32 available = voice.m_frameCount - position;
    const s32 loopStart = voice.m_loop ? voice.m_loopStart : -1;
    if (need <= available) {
        areas[0] = {position, need, nullptr};
        return 1;
    }
    if (loopStart < 0) {
        areas[0] = {position, available, nullptr};
        return 1;
    }
    // Two areas serve as long as the wrapped part stops short of the position. With 1000 frames,
    // loop start 0, position 900 and 257 needed, they are 900 to 999 and 0 to 156.
    if (loopStart + (need - available) < position) {
        areas[0] = {position, available, nullptr};
        areas[1] = {loopStart, need - available, nullptr};
        return 2;
    }
    // The window would reach round to its own start, so the frames are laid out once and mix finds
    // repeated ones by index. The area never exceeds need frames, which bounds the use of the
    // channel buffer.
    if (loopStart < position)
        areas[0] = {loopStart, voice.m_frameCount - loopStart, nullptr};
    else
        areas[0] = {position, available, nullptr};
    return 1;
}

// Mixes one playing voice; true when it ended (or cannot be mixed) and is to
// be freed.
bool mixVoice(SourceVoice& voice, s32 n, s16* channelBuffer, s32* accumulators)
{
    const s32 step = voice.getStep();
    if (!voice.m_data || voice.m_frameCount <= 0 || voice.m_position < 0 ||
        voice.m_position >= voice.m_frameCount || step < 1 || step > maximumStep)
        return true;
    // Loading widens 8-bit PCM; only a sound made by hand arrives so.
    if (voice.m_kind == SourceVoice::Pcm8) {
        if (log_audio.isLogging(LogWarning))
            log_audio.log_(LogWarning, "mixer: 8-bit PCM cannot be played");
        return true;
    }
    if (voice.m_kind == SourceVoice::Vorbis && !voice.m_vorbis) {
        int error = 0;
        voice.m_vorbis = openVorbisDecoder(voice.m_data, voice.m_dataSize, voice.m_vorbisArena,
                                           voice.m_vorbisArenaSize < voice.m_vorbisMemory ? 0 : voice.m_vorbisMemory,
                                           &error);
        if (!voice.m_vorbis) {
            if (log_audio.isLogging(LogWarning))
                log_audio.log_(LogWarning, "mixer: Ogg Vorbis data cannot be decoded (error %n)", error);
            return true;
        }
        voice.m_decodedPosition = 0;
        std::memset(voice.m_lastFrames, 0, sizeof voice.m_lastFrames);
    }

    Area areas[2];
    const s32 areaCount = windowAreas(voice, n, step, areas);
    s16* out = channelBuffer;
    for (s32 i = 0; i < areaCount; ++i) {
        Area& area = areas[i];
        area.frames = out;
        switch (voice.m_kind) {
        case SourceVoice::Pcm16:
            copyPcm16(voice, area, out);
            break;
        case SourceVoice::MsAdpcm:
            decodeMsAdpcm(voice, area, out);
            break;
        case SourceVoice::Vorbis:
            if (i == 0)
                decodeVorbisFirst(voice, area, out);
            else
                decodeVorbisSecond(voice, area, out);
            break;
        default:
            return true;
        }
        out += 2 * area.count;
    }
    if (voice.m_kind == SourceVoice::Vorbis)
        keepLastVorbisFrames(voice, channelBuffer, s32(out - channelBuffer) / 2);

    // Matrix and volume are fixed point with 1024 as 1.0: matrix 1024 at volume 512 gives gain
    // 512. Entries 0 and 1 feed the left output from the left and right input, 2 and 3 the right
    // output.
    s32 gains[4];
    for (s32 k = 0; k < 4; ++k)
        gains[k] = (voice.m_matrix[k] * voice.m_volume + 512) >> 10;
    // m_loopStart can hold a wave file's own loop point even when looping was not asked for, so
    // m_loop decides.
    const s32 loopStart = voice.m_loop ? voice.m_loopStart : -1;
    return mix(accumulators, n, areas, areaCount, gains, voice.m_framesConsumed, voice.m_position,
               voice.m_frameCount, loopStart, voice.m_fraction, step);
}

} // namespace

// --- voices

SourceVoice::~SourceVoice()
{
    // destroy closes the decoder before the arena it was opened with is deleted below.
    destroy();
    // A voice that goes away must not stay where the mixer would find it.
    MutexLock lock(mutex);
    for (SourceVoice*& slot : sourceVoices) {
        if (slot == this)
            slot = nullptr;
    }
    delete[] m_vorbisArena;
    m_vorbisArena = nullptr;
}

// Sound and position are left to submit. The consumed count restarts here and not in submit, so it
// runs on across sounds submitted without a new initialize.
void SourceVoice::initializeCommon()
{
    closeVorbis();
    m_playing = 0;
    m_paused = 0;
    m_volume = 1024;
    m_matrix[0] = 1024;
    m_matrix[1] = 0;
    m_matrix[2] = 0;
    m_matrix[3] = 1024;
    m_pitch = 1.0f;
    m_framesConsumed = 0;
}

void SourceVoice::initialize(SimpleWav& wav)
{
    if (wav.m_samplesPerBlock != 0)
        m_kind = MsAdpcm;
    else
        m_kind = wav.m_bitsPerSample == 8 ? Pcm8 : Pcm16;
    m_stereo = wav.m_stereo ? 1 : 0;
    m_sampleRate = wav.m_sampleRate;
    initializeCommon();
}

void SourceVoice::initialize(OggVorbis& ogg)
{
    m_kind = Vorbis;
    m_stereo = ogg.m_channels == 2 ? 1 : 0;
    m_sampleRate = ogg.m_sampleRate;
    initializeCommon();
}

bool SourceVoice::submit(SimpleWav& wav, bool loop)
{
    // The bytes are borrowed, not copied, so they must stay valid while the voice uses them.
    m_data = wav.m_data;
    m_dataSize = wav.m_dataSize;
    if (m_kind == MsAdpcm)
        m_adpcm.initialize(wav);
    m_position = 0;
    m_fraction = 0;
    m_frameCount = wav.m_frameCount;
    m_loop = loop ? 1 : 0;
    // The file's loop point wins; without one (-1) a looping sound repeats from frame 0.
    m_loopStart = wav.m_loopStart != -1 ? wav.m_loopStart : (loop ? 0 : -1);
    // A loop point outside the sound plays the whole sound again.
    if (m_loopStart != -1 && (m_loopStart < 0 || m_loopStart >= m_frameCount))
        m_loopStart = 0;
    registerInTable();
    return true;
}

bool SourceVoice::submit(OggVorbis& ogg, bool loop)
{
    // A decoder left open stands somewhere in the old sound.
    closeVorbis();
    // The arena only grows, so a voice can take further sounds of equal or smaller need without
    // allocating.
    if (ogg.m_decoderMemory > m_vorbisArenaSize) {
        delete[] m_vorbisArena;
        m_vorbisArena = new u8[static_cast<size_t>(ogg.m_decoderMemory)];
        m_vorbisArenaSize = ogg.m_decoderMemory;
    }
    m_vorbisMemory = ogg.m_decoderMemory;
    m_data = ogg.m_data;
    m_dataSize = ogg.m_dataSize;
    m_position = 0;
    m_fraction = 0;
    m_frameCount = ogg.m_frameCount;
    m_loop = loop ? 1 : 0;
    m_loopStart = loop ? 0 : -1;
    registerInTable();
    return true;
}

void SourceVoice::registerInTable()
{
    MutexLock lock(mutex);
    // A second entry would have the voice mixed twice per pass.
    for (SourceVoice* slot : sourceVoices) {
        if (slot == this)
            return;
    }
    for (SourceVoice*& slot : sourceVoices) {
        if (!slot) {
            slot = this;
            return;
        }
    }
    fatalStop("mixer: all 96 voice slots are taken");
}

// The step is in 1/4096 source frame per output frame: at pitch 1, 44100 Hz gives 4096, 22050 Hz
// 2048 and 48000 Hz 4458.
s32 SourceVoice::getStep() const
{
    return static_cast<s32>(std::nearbyint(m_pitch * stepPerHertz * static_cast<float>(m_sampleRate)));
}

// start and resume call this with the mutex held. It fails once the mixer has ended a sound,
// because that clears m_data; a new submit is then needed.
bool SourceVoice::canPlay() const
{
    if (!m_data)
        return false;
    const s32 step = getStep();
    if (step < 1 || step > maximumStep) {
        if (log_audio.isLogging(LogWarning))
            log_audio.log_(LogWarning, "voice: a sound of %n Hz cannot be played", m_sampleRate);
        return false;
    }
    return true;
}

void SourceVoice::start()
{
    MutexLock lock(mutex);
    if (canPlay()) {
        m_playing = 1;
        m_paused = 0;
    }
}

void SourceVoice::pause()
{
    MutexLock lock(mutex);
    m_playing = 0;
    m_paused = 1;
}

// Playing goes on from the kept position, which neither pause nor stop moves. A paused voice that
// cannot play still loses its paused mark and so becomes reusable.
void SourceVoice::resume()
{
    MutexLock lock(mutex);
    if (canPlay())
        m_playing = 1;
    m_paused = 0;
}

void SourceVoice::stop()
{
    MutexLock lock(mutex);
    m_playing = 0;
    m_paused = 0;
}

bool SourceVoice::isPlaying() const
{
    MutexLock lock(mutex);
    return m_playing != 0;
}

bool SourceVoice::isReusable() const
{
    MutexLock lock(mutex);
    return m_playing == 0 && m_paused == 0;
}

void SourceVoice::setVolume(float gain)
{
    // The negated test also turns NaN into 0.
    if (!(gain > 0.0f))
        gain = 0.0f;
    else if (gain > maximumGain)
        gain = maximumGain;
    MutexLock lock(mutex);
    m_volume = static_cast<s32>(std::lrint(gain * 1024.0f));
}

void SourceVoice::closeVorbis()
{
    if (m_vorbis) {
        stb_vorbis_close(m_vorbis);
        m_vorbis = nullptr;
    }
}

// The slot is not cleared here. If the voice was playing, the next mixing pass finds no data and
// frees the slot.
void SourceVoice::destroy()
{
    // The mixer reads the decoder and the sound on the audio thread.
    MutexLock lock(mutex);
    if (m_kind != None) {
        closeVorbis();
        m_kind = None;
        m_data = nullptr;
    }
}

// --- the mixer

void mixChannels(s16* output, s32 n, s16* channelBuffer, s32* mixBuffer)
{
    if (n <= 0)
        return;
    if (n > mixBufferFrames)
        fatalStop("mixer: more than 512 frames in one call");
    std::memset(mixBuffer, 0, sizeof(s32) * 2 * size_t(n));
    mutex.lock();
    for (SourceVoice*& slot : sourceVoices) {
        SourceVoice* voice = slot;
        if (!voice || !voice->m_playing)
            continue;
        if (mixVoice(*voice, n, channelBuffer, mixBuffer)) {
            voice->m_data = nullptr;
            voice->m_playing = 0;
            voice->closeVorbis();
            slot = nullptr;
        }
    }
    mutex.unlock();
    // Clamping waits until all voices are summed: 20000 + 20000 - 10000 gives 30000, where
    // clamping after each voice would give 22767.
    for (s32 i = 0; i < 2 * n; ++i) {
        const s32 sum = mixBuffer[i];
        output[i] = static_cast<s16>(sum < -32768 ? -32768 : (sum > 32767 ? 32767 : sum));
    }
}

// Blends each frame linearly with its successor by the 12-bit fraction: 1000 and 2000 at fraction
// 1024 give 1250. When a sound without a loop runs out, it returns true with position, fraction
// and consumed unwritten; what was already added to the accumulators stays.
bool mix(s32* accumulators, s32 n, const Area* areas, s32 areaCount, const s32* gains, u32& consumed,
         s32& position, s32 frameCount, s32 loopStart, s32& fraction, s32 step)
{
    s32 at = position;
    s32 f = fraction;
    u32 stepped = consumed;
    for (s32 i = 0; i < n; ++i) {
        const s16* a = frameAt(areas, areaCount, at);
        s32 next = at + 1;
        // The last frame blends into the loop start, which avoids a jump at the seam; without a
        // loop it is held.
        if (next >= frameCount)
            next = loopStart >= 0 ? loopStart : at;
        const s16* b = frameAt(areas, areaCount, next);
        const s32 l = (a[0] * (4096 - f) + b[0] * f + 2048) >> 12;
        const s32 r = (a[1] * (4096 - f) + b[1] * f + 2048) >> 12;
        accumulators[2 * i] += (gains[0] * l + gains[1] * r + 512) >> 10;
        accumulators[2 * i + 1] += (gains[2] * l + gains[3] * r + 512) >> 10;
        f += step;
        // Advancing one frame at a time lets a step above 4096 cross the end and wrap correctly,
        // even several times in a short loop.
        while (f >= 4096) {
            ++at;
            if (at >= frameCount) {
                if (loopStart < 0)
                    return true;
                at = loopStart;
            }
            f -= 4096;
            ++stepped;
        }
    }
    position = at;
    fraction = f;
    consumed = stepped;
    return false;
}

} // namespace XAudio
} // namespace Xbox360_
} // namespace Qv
