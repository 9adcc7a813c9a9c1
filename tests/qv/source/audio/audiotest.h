#pragma once
// Helpers of the audio tests: sounds from bytes, the built fixtures, Ogg
// Vorbis decoded straight by stb_vorbis, and the audio log channel's lines.
#include <mutex>
#include <string>
#include <vector>

#include "audio/oggvorbis.h"
#include "audio/simplewav.h"
#include "base/log.h"
#include "base/memoryinputstream.h"
#include "support/testsupport.h"
#include "wavwriter.h"
#include "xbox360/xaudio.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace audiotest {

inline void loadWav(Qv::SimpleWav& wav, const WavTool::Bytes& bytes)
{
    Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
    wav.load(stream, nullptr, 0);
}

inline bool loadOgg(Qv::OggVorbis& ogg, const std::string& bytes)
{
    Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
    return ogg.load(stream);
}

// A file built from the text sources in tests/data/audio (see tools/wavwriter).
inline std::string fixture(const std::string& name)
{
    return zztest::readFile(std::string(ZZ_AUDIO_FIXTURE_DIR) + "/" + name);
}

// Every frame of an Ogg Vorbis file as interleaved stereo.
inline std::vector<Qv::s16> decodeOgg(const std::string& bytes)
{
    std::vector<Qv::s16> samples;
    int error = 0;
    stb_vorbis* decoder = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                 int(bytes.size()), &error, nullptr);
    if (!decoder)
        return samples;
    Qv::s16 buffer[2048];
    for (;;) {
        const int frames = stb_vorbis_get_samples_short_interleaved(decoder, 2, buffer, 2048);
        if (frames <= 0)
            break;
        samples.insert(samples.end(), buffer, buffer + 2 * frames);
    }
    stb_vorbis_close(decoder);
    return samples;
}

// Renders frames through the mixer in calls of the given sizes (repeated).
inline std::vector<Qv::s16> render(int frames, const std::vector<int>& pieces = {512})
{
    static Qv::s16 channelBuffer[2 * Qv::Xbox360_::XAudio::channelBufferFrames];
    static Qv::s32 mixBuffer[2 * Qv::Xbox360_::XAudio::mixBufferFrames];
    std::vector<Qv::s16> out(size_t(frames) * 2);
    size_t piece = 0;
    for (int done = 0; done < frames;) {
        int n = pieces[piece++ % pieces.size()];
        n = n < frames - done ? n : frames - done;
        Qv::Xbox360_::XAudio::mixChannels(out.data() + 2 * done, n, channelBuffer, mixBuffer);
        done += n;
    }
    return out;
}

// The lines written to the "audio" channel while it lives.
class AudioLogLines : public Qv::LogSink {
public:
    AudioLogLines()
    {
        Qv::Log::update();
        m_savedLevel = Qv::log_audio.getLevel();
        Qv::log_audio.setLevel(Qv::LogDebug);
        Qv::log_audio.addSink(this);
    }
    ~AudioLogLines() override
    {
        Qv::log_audio.removeSink(this);
        Qv::log_audio.setLevel(m_savedLevel);
    }
    void write(const Qv::Log&, Qv::LogLevel, const Qv::PureString& text) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.emplace_back(text.chars(), size_t(text.length()));
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
    Qv::LogLevel m_savedLevel;
};

} // namespace audiotest
