#pragma once
// Sounds held whole in memory for the software mixer (xbox360/xaudio.h).
//
// Qv::SimpleWav reads a RIFF WAVE file: 16-bit PCM, or MS ADPCM that the mixer
// decodes block by block while it plays (Qv::MsAdpcmDecoder). 8-bit PCM is
// widened to 16-bit PCM as it is read. The format chunk must come before the
// data chunk; a data chunk of odd size is followed directly by the next chunk
// (a pad byte that ends the file is passed over), and a sample-loop chunk ends
// right after its loop records.
//
// Sounds are table data and never stop the program: a file the reader cannot
// take (no "RIFF" or "WAVE", an unknown format, a format chunk of the wrong
// size, channels other than 1 or 2, no data chunk, a short read...) is
// refused with one line on the audio log naming the file, and the sound has
// no data (it stays silent).
#include "base/loadable.h"
#include "base/qvtypes.h"

namespace Qv {

class InputStream;
class PureString;

class SimpleWav {
public:
    SimpleWav() = default;
    // Frees the data when owned.
    ~SimpleWav();
    SimpleWav(const SimpleWav&) = delete;
    SimpleWav& operator=(const SimpleWav&) = delete;

    // Reads a WAV file from the stream. With a buffer the data chunk is read
    // into it (bufferSize bytes; a data chunk that does not fit is refused)
    // and stays the caller's; without one it is read into a buffer of its
    // own. Data an earlier load owned is freed first. False when the file is
    // refused (no data afterwards, one log line).
    bool load(InputStream& stream, void* buffer, s32 bufferSize);
    // The same; the log line of a refusal names the file.
    bool load(InputStream& stream, void* buffer, s32 bufferSize, const PureString& name);
    // Frees the data when owned; no data afterwards.
    void destroy();

    // A sample-loop chunk's first loop sets loop start and end; the mixer uses
    // only the start. Samples per block is 0 for PCM.
    bool m_stereo = false;
    s32 m_sampleRate = 0;
    s32 m_bitsPerSample = 0;
    s32 m_dataSize = 0;
    s32 m_averageBytesPerSecond = 0;
    s32 m_blockAlign = 0;
    s32 m_frameCount = 0;
    u8* m_data = nullptr;
    s32 m_loopStart = -1;
    s32 m_loopEnd = -1;
    s32 m_samplesPerBlock = 0;
    s16 m_coefficients[7][2] = {};
    bool m_ownsData = false;
};

// A WAV file loaded by name through a load repository.
class LoadableSimpleWav : public Loadable, public SimpleWav {
public:
    // Loads into a buffer of its own; true, also for a refused file, which
    // stays silent: a sound never fails the load it belongs to.
    bool loadableLoad(const PureString& name, InputStream& stream, LoadEvents* events) override;
    // Not supported: the fatal stop. The destructor frees the data.
    void loadableDestroy() override;
};

} // namespace Qv
