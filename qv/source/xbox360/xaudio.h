#pragma once
// The engine's software mixer. Every sound that plays is a voice registered in
// a table of 96 slots; mixChannels renders the playing voices into 16-bit
// interleaved stereo at 44100 Hz, resampling each voice from its own rate by
// linear interpolation in 12-bit fixed point, and clips the sum.
//
// The mixer runs on the audio output's callback thread; voice control runs on
// the main thread. One recursive mutex guards the table and the voices' play
// state: every voice operation but initialize, destroy and the destructor
// takes it, and the mixer holds it while it walks the table. initialize and
// the field writes at the head of submit run on a voice that is not playing.
#include "audio/msadpcm.h"
#include "base/mutex.h"
#include "base/qvtypes.h"

struct stb_vorbis;

namespace Qv {

class Log;
class OggVorbis;
class SimpleWav;

// The channel "audio" below the engine's channel: voices that cannot play,
// sounds the mixer cannot decode, the audio output.
extern Log log_audio;

namespace Xbox360_ {
namespace XAudio {

constexpr s32 voiceSlots = 96;
// The two work buffers of one mix: decoded frames of the current voice
// (stereo 16-bit) and the accumulators of the output frames (stereo s32).
constexpr s32 channelBufferFrames = 2048;
constexpr s32 mixBufferFrames = 512;
// The largest step (1/4096 frames per output frame) whose window fits the
// channel buffer: about four times 44100 Hz.
constexpr s32 maximumStep = 16400;

// A run of decoded frames in the channel buffer.
struct Area {
    s32 first;
    s32 count;
    const s16* frames; // stereo
};

class SourceVoice {
public:
    enum Kind : s32 { None = 0, Pcm8 = 1, Pcm16 = 2, MsAdpcm = 3, Vorbis = 4 };

    SourceVoice() = default;
    // As destroy; a voice object that goes away also leaves the table.
    ~SourceVoice();
    SourceVoice(const SourceVoice&) = delete;
    SourceVoice& operator=(const SourceVoice&) = delete;

    // Kind, channels and rate from the sound; stopped, volume 1.0, identity
    // matrix, pitch 1.0, no frames consumed.
    void initialize(SimpleWav& wav);
    void initialize(OggVorbis& ogg);
    // Takes the sound's data from the first frame, with the loop flag, and
    // registers the voice in the first free slot (one slot however often it
    // is submitted). A full table is the fatal stop. Returns true. An Ogg
    // Vorbis sound gets its decoder's arena here (the mixer allocates
    // nothing).
    bool submit(SimpleWav& wav, bool loop);
    bool submit(OggVorbis& ogg, bool loop);

    // Plays a voice that has data. A sample rate that the mixer cannot
    // resample (step outside 1 to maximumStep) leaves it stopped, with a log line.
    void start();
    void pause();
    // Plays again (when it has data); no longer paused in any case.
    void resume();
    // Position and slot stay; submit resets them.
    void stop();
    bool isPlaying() const;
    // Neither playing nor paused.
    bool isReusable() const;
    // The gain times 1024, rounded to the nearest (half to even). A gain
    // below 0 or not a number is 0, one above maximumGain is maximumGain, so
    // the mixer's integer gains never overflow.
    void setVolume(float gain);
    static constexpr float maximumGain = 4.0f;
    // For a voice that does not play: closes its Vorbis decoder, forgets the
    // sound. The voice keeps its slot.
    void destroy();

    // The resampling step of the voice: 4096 at 44100 Hz.
    s32 getStep() const;
    // Closes the Vorbis decoder when one is open (the mixer, a voice that ends).
    void closeVorbis();

    s32 m_kind = None;
    u8 m_stereo = 0;
    s32 m_sampleRate = 0;
    u8 m_playing = 0;
    u8 m_paused = 0;
    const u8* m_data = nullptr;
    s32 m_dataSize = 0;
    s32 m_position = 0;
    s32 m_frameCount = 0;
    s32 m_fraction = 0;
    s32 m_volume = 1024;
    s32 m_matrix[4] = {1024, 0, 0, 1024};
    s32 m_loopStart = -1;
    u8 m_loop = 0;
    float m_pitch = 1.0f;
    u32 m_framesConsumed = 0;
    MsAdpcmDecoder m_adpcm;
    stb_vorbis* m_vorbis = nullptr;
    // The arena the Vorbis decoder works in (owned; kept for the voice's
    // next sound) and the part of it the current sound needs.
    u8* m_vorbisArena = nullptr;
    s32 m_vorbisArenaSize = 0;
    s32 m_vorbisMemory = 0;
    s32 m_decodedPosition = 0;
    s16 m_lastFrames[4] = {};

private:
    void initializeCommon();
    void registerInTable();
    bool canPlay() const;
};

// The voice table (null: a free slot) and its mutex.
extern SourceVoice* sourceVoices[voiceSlots];
extern Mutex mutex;

// Renders n stereo frames (1 to 512) into the output, with the channel buffer
// (channelBufferFrames stereo frames) and the mix buffer (mixBufferFrames
// stereo accumulators) as work space. A voice without loop that ends is
// stopped, forgets its data and leaves the table; so does a voice that cannot
// be mixed (8-bit PCM, Ogg Vorbis data the decoder refuses), with a log line.
void mixChannels(s16* output, s32 n, s16* channelBuffer, s32* mixBuffer);

// Mixes one voice's decoded areas into the accumulators of n output frames.
// loopStart is -1 for a voice that does not loop. True when such a voice
// reached its end (the rest of the accumulators untouched; position, fraction
// and the consumed count as before the call); else position, fraction and the
// count of whole frames stepped over are updated.
bool mix(s32* accumulators, s32 n, const Area* areas, s32 areaCount, const s32* gains, u32& consumed,
         s32& position, s32 frameCount, s32 loopStart, s32& fraction, s32 step);

} // namespace XAudio
} // namespace Xbox360_
} // namespace Qv
