#pragma once
// Ogg Vorbis sounds held as the file's raw bytes; the mixer decodes them with
// stb_vorbis while it plays.
#include "base/loadable.h"
#include "base/qvtypes.h"

namespace Qv {

class InputStream;

class OggVorbis {
public:
    OggVorbis() = default;
    // Frees the file bytes.
    ~OggVorbis();
    OggVorbis(const OggVorbis&) = delete;
    OggVorbis& operator=(const OggVorbis&) = delete;

    // Reads the whole stream and takes channels, sample rate and length from
    // the decoder. False, with no bytes kept, when the stream's size is
    // unknown or above the signed 32-bit range, when the read comes short or
    // when the bytes are no Ogg Vorbis stream. A buffer of the stream's size is
    // reused.
    bool load(InputStream& stream);
    // The same, reading exactly size bytes.
    bool load(InputStream& stream, s64 size);
    // Frees the file bytes; data and size become 0.
    void destroy();

    u8* m_data = nullptr;
    s32 m_dataSize = 0;
    s32 m_channels = 0;
    s32 m_sampleRate = 0;
    // Samples per channel.
    s32 m_frameCount = 0;
};

// An Ogg Vorbis file loaded by name through a load repository.
class LoadableOggVorbis : public Loadable, public OggVorbis {
public:
    // OggVorbis::load of the stream.
    bool loadableLoad(const PureString& name, InputStream& stream, LoadEvents* events) override;
    // Frees the file bytes.
    void loadableDestroy() override;
};

} // namespace Qv
