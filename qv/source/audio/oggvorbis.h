#pragma once
// Ogg Vorbis sounds held as the file's raw bytes; the mixer decodes them with
// stb_vorbis while it plays.
//
// The decoder never sees bytes that were not checked first: the Ogg pages of
// the identification and comment headers are walked here, and a comment
// header whose vendor text, comment count or comment lengths do not fit its
// packet is refused (the decoder would trust them), and so is a setup header
// with a codebook whose lookup values the decoder cannot compute within its
// int range (a lookup-type-1 codebook of thousands of dimensions makes it
// convert an infinite power to an int). Every decoder works in an
// arena of a bounded size that the caller owns, so damaged setup data cannot
// make it allocate without limit, and its clean-up frees nothing.
#include "base/loadable.h"
#include "base/qvtypes.h"

struct stb_vorbis;

namespace Qv {

// The most memory one decoder may take (its setup tables, the decoder and
// its work space while decoding).
constexpr s32 vorbisDecoderMemoryLimit = 4 << 20;

// Whether the Ogg pages up to the end of the comment header are whole, the
// comment header's lengths fit its packet, a setup header follows and its
// codebooks' lookup values can be computed.
bool checkVorbisHeaders(const u8* data, s32 size);
// Checks the headers, clears the arena and opens a decoder in it; null when
// the bytes are refused or cannot be decoded within the arena (the decoder's
// error code in error when given, -1 for refused headers).
stb_vorbis* openVorbisDecoder(const u8* data, s32 size, u8* arena, s32 arenaSize, int* error);

class InputStream;

class OggVorbis {
public:
    OggVorbis() = default;
    // Frees the file bytes.
    ~OggVorbis();
    OggVorbis(const OggVorbis&) = delete;
    OggVorbis& operator=(const OggVorbis&) = delete;

    // Reads the whole stream and takes channels, sample rate, length and the
    // decoder memory from the decoder. False, with no bytes kept, when the
    // stream's size is unknown or above the signed 32-bit range, when the
    // read comes short or when the bytes are no Ogg Vorbis stream the
    // decoder can take within vorbisDecoderMemoryLimit. A buffer of the
    // stream's size is reused.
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
    // The arena a decoder of these bytes needs; 0 when nothing is loaded.
    s32 m_decoderMemory = 0;
};

// An Ogg Vorbis file loaded by name through a load repository.
class LoadableOggVorbis : public Loadable, public OggVorbis {
public:
    // OggVorbis::load of the stream; a refused file is logged (naming it) and
    // stays silent, and the load goes on: true.
    bool loadableLoad(const PureString& name, InputStream& stream, LoadEvents* events) override;
    // Frees the file bytes.
    void loadableDestroy() override;
};

} // namespace Qv
