#include "audio/oggvorbis.h"

#include <climits>

#include "base/filesystem.h"
#include "base/inputstream.h"

// The declarations only: the decoder's implementation lives in a translation
// unit of its own (stbvorbis.c), since its macros break other stb headers.
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace Qv {

OggVorbis::~OggVorbis()
{
    destroy();
}

bool OggVorbis::load(InputStream& stream)
{
    s64 size = 0;
    if (!stream.getSize(size))
        return false;
    return load(stream, size);
}

bool OggVorbis::load(InputStream& stream, s64 size)
{
    if (size < 0 || size > INT_MAX)
        return false;
    if (!m_data || m_dataSize != size) {
        destroy();
        m_data = new u8[static_cast<size_t>(size)];
        m_dataSize = static_cast<s32>(size);
    }
    if (stream.read(m_data, m_dataSize) != m_dataSize) {
        destroy();
        return false;
    }
    int error = 0;
    stb_vorbis* decoder = stb_vorbis_open_memory(m_data, m_dataSize, &error, nullptr);
    if (!decoder) {
        destroy();
        return false;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(decoder);
    m_channels = info.channels;
    m_sampleRate = info.sample_rate > unsigned(INT_MAX) ? INT_MAX : static_cast<s32>(info.sample_rate);
    const unsigned frames = stb_vorbis_stream_length_in_samples(decoder);
    m_frameCount = frames > unsigned(INT_MAX) ? INT_MAX : static_cast<s32>(frames);
    stb_vorbis_close(decoder);
    return true;
}

void OggVorbis::destroy()
{
    delete[] m_data;
    m_data = nullptr;
    m_dataSize = 0;
}

bool LoadableOggVorbis::loadableLoad(const PureString&, InputStream& stream, LoadEvents*)
{
    return load(stream);
}

void LoadableOggVorbis::loadableDestroy()
{
    destroy();
}

} // namespace Qv
